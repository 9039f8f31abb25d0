// Arithmetic on "/"-separated paths, with the meaning script authors know from Node's POSIX path
// functions. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nakhlora::commands {

bool is_absolute(std::string_view path);
// "." and ".." resolved, repeated slashes folded, a trailing slash kept; "." for nothing.
std::string normalize(std::string_view path);
// The last component, without `ext` when it ends with it (and is more than it).
std::string basename(std::string_view path, std::string_view ext);
std::string dirname(std::string_view path);
// "a.tar.gz" -> ".gz", "a." -> ".", ".profile" and "a" -> "".
std::string extname(std::string_view path);
// The non-empty paths joined with "/" and normalised.
std::string join(const std::vector<std::string>& paths);
// Against the current directory when no argument is absolute; never ends with a slash.
std::string resolve(const std::vector<std::string>& paths);

}  // namespace nakhlora::commands
