// Where the web view's downloads are saved and under which name: in the user's download folder,
// under the name the page or the address suggests, as "name (1).ext", "name (2).ext", ... rather
// than over an existing file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nakhlora {

// The name a download is saved under: the last component of `suggested`, "download" when it is
// empty. Nothing for a name that names no file ("/") or starts with a dot: such a file would be
// hidden from the user, and ".profile" or ".bashrc" are the shell's.
std::optional<std::string> download_file_name(std::string_view suggested);

// The desktop's download folder when it names one; otherwise `home`/Downloads. A download folder
// set to the home folder itself counts as none: downloads do not land among the user's dot files.
std::string download_folder(const char* configured, const std::string& home);

struct ReservedFile {
  int fd;  // open for writing
  std::string path;
};

// Creates `folder` if needed and in it the first of "name", "name (1).ext", ... that does not
// exist yet, so that nothing else can take it meanwhile. `name` comes from download_file_name.
// Otherwise why not, naming the folder or file that failed and the system's reason.
std::variant<ReservedFile, std::string> reserve_download_file(const std::string& folder, const std::string& name);

}  // namespace nakhlora
