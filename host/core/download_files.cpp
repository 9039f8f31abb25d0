/*
 * Chooses the folder and name for a download and claims the file by creating it.
 * download_file_name cuts the suggestion down to a single path component; reserve_download_file
 * relies on that when it joins name and folder, then tries numbered names until one can be
 * created. The descriptor it returns is the caller's to close.
 */
#include "core/download_files.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

namespace nakhlora {

namespace {

// "/home/u//" becomes "/home/u", so a home folder written with a slash at the end still compares
// equal; "/" alone stays.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == G_DIR_SEPARATOR) path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> download_file_name(std::string_view suggested) {
  if (suggested.empty()) return "download";
  gchar* base = g_path_get_basename(std::string(suggested).c_str());
  std::string name = base;
  g_free(base);
  // The test for a leading dot also catches "." and "..", which are folders.
  if (name.empty() || name.front() == '.' || name == G_DIR_SEPARATOR_S) return std::nullopt;
  return name;
}

std::string download_folder(const char* configured, const std::string& home) {
  if (configured != nullptr && *configured != '\0' &&
      without_trailing_slashes(configured) != without_trailing_slashes(home)) {
    return configured;
  }
  gchar* path = g_build_filename(home.c_str(), "Downloads", nullptr);
  std::string folder = path;
  g_free(path);
  return folder;
}

std::variant<ReservedFile, std::string> reserve_download_file(const std::string& folder, const std::string& name) {
  // "setup.exe" -> "setup" + ".exe".
  auto dot = name.rfind('.');
  // Only the last dot counts: "a.tar.gz" is followed by "a.tar (1).gz".
  bool has_extension = dot != std::string::npos && dot != 0;
  std::string stem = has_extension ? name.substr(0, dot) : name;
  std::string extension = has_extension ? name.substr(dot) : "";
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    return "cannot create the folder " + folder + ": " + g_strerror(errno);
  }
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension;
    gchar* path = g_build_filename(folder.c_str(), candidate.c_str(), nullptr);
    std::string full = path;
    g_free(path);
    // O_EXCL makes the test for an existing name and the creation a single step, so two downloads
    // cannot get the same file. A symbolic link of that name also gives EEXIST and leads to the
    // next number.
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return ReservedFile{fd, full};
    if (errno != EEXIST) return "cannot create " + full + ": " + g_strerror(errno);
  }
  return "every name from " + name + " to " + stem + " (9999)" + extension + " is taken in " + folder;
}

}  // namespace nakhlora
