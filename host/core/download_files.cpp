/*
 * Chooses the folder and name for a download and takes the name by creating the file. The
 * suggested text is first cut to one plain component, and that name is then tried in the folder
 * with rising numbers until a file can be created. The open descriptor goes to the caller, who has
 * to close it.
 */
#include "core/download_files.hpp"

#include <cerrno>
#include <cstring>

#include "core/commands/path_arithmetic.hpp"
#include "core/files.hpp"

namespace nakhlora {

namespace {

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// `folder`/`name`, with one '/' between them however many either brings.
std::string joined(std::string folder, std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  folder = without_trailing_slashes(std::move(folder));
  if (folder.empty()) return std::string(name);
  // After the stripping above, only the root still ends with a slash.
  return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

}  // namespace

std::optional<std::string> download_file_name(std::string_view suggested) {
  if (suggested.empty()) return "download";
  // Only slashes leave no name at all.
  std::string name = commands::basename(suggested, {});
  if (name.empty() || name.front() == '.') return std::nullopt;
  return name;
}

std::string download_folder(const char* configured, const std::string& home) {
  // Compared as text without trailing slashes, so "/home/u/" counts as the home folder "/home/u".
  if (configured != nullptr && *configured != '\0' &&
      without_trailing_slashes(configured) != without_trailing_slashes(home)) {
    return configured;
  }
  return joined(home, "Downloads");
}

std::variant<ReservedFile, std::string> reserve_download_file(const std::string& folder, const std::string& name) {
  // "setup.exe" -> "setup" + ".exe".
  auto dot = name.rfind('.');
  // Only the last dot counts, so "a.tar.gz" becomes "a.tar (1).gz".
  bool has_extension = dot != std::string::npos && dot != 0;
  std::string stem = has_extension ? name.substr(0, dot) : name;
  std::string extension = has_extension ? name.substr(dot) : "";
  if (make_folders(folder, 0755) != 0) {
    return "cannot create the folder " + folder + ": " + std::strerror(errno);
  }
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension;
    const std::string full = joined(folder, candidate);
    int fd = create_new_file(full);
    if (fd >= 0) return ReservedFile{fd, full};
    // Only a taken name leads to the next number; another error would most likely meet every
    // candidate, so it ends the search.
    if (errno != EEXIST) return "cannot create " + full + ": " + std::strerror(errno);
  }
  return "every name from " + name + " to " + stem + " (9999)" + extension + " is taken in " + folder;
}

}  // namespace nakhlora
