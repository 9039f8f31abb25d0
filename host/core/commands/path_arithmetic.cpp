/*
 * Computes results on "/"-separated path strings by taking them apart and putting them together
 * again. The central step is normalize: join and resolve first build one string from their
 * arguments and leave dots and repeated slashes to it. extname works on what basename returns. No
 * state is kept between calls, and only resolve looks at the process, for its working folder.
 */
#include "core/commands/path_arithmetic.hpp"

#include <algorithm>
#include <filesystem>

namespace nakhlora::commands {

namespace {

// The process's working folder; the root when it has none (it was removed meanwhile).
std::string current_folder() {
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).generic_string();
  return error || folder.empty() ? "/" : folder;
}

// A lone "/" stays, so the root never becomes an empty path.
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = is_absolute(path);
  bool trailing = path.back() == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    auto part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." takes back the component before it. With none to take back it is dropped at the
      // root ("/../a" gives "/a") and kept in a relative path ("../../a" stays).
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '/';
    result += parts[i];
  }
  // Reached only by a relative path whose components cancel out: "a/.." gives "." and "a/../"
  // gives "./".
  if (result.empty()) return trailing ? "./" : ".";
  if (trailing && result != "/") result += '/';
  return result;
}

std::string basename(std::string_view path, std::string_view ext) {
  path = strip_trailing_slashes(path);
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!ext.empty() && name != ext && name.ends_with(ext)) name.remove_suffix(ext.size());
  return std::string(name);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = strip_trailing_slashes(path);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(strip_trailing_slashes(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)));
}

std::string extname(std::string_view path) {
  auto name = basename(path, {});
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  auto before = std::string_view(name).substr(0, dot);
  // Only dots, or nothing, before the last dot means no extension: ".profile" and ".." both give
  // "".
  if (std::all_of(before.begin(), before.end(), [](char c) { return c == '.'; })) return "";
  return name.substr(dot);
}

std::string join(const std::vector<std::string>& paths) {
  std::string joined;
  for (const auto& p : paths) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& paths) {
  std::string resolved;
  // Goes from the last argument back and stops at the first absolute one: {"/x", "/b", "c"} gives
  // "/b/c", and "/x" is never looked at.
  for (auto it = paths.rbegin(); it != paths.rend() && !is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  if (!is_absolute(resolved)) {
    const std::string cwd = current_folder();
    resolved = resolved.empty() ? cwd : cwd + "/" + resolved;
  }
  auto normal = normalize(resolved);
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace nakhlora::commands
