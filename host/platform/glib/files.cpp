// The core's file operations with POSIX calls.
#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace nakhlora {

int make_folders(const std::string& path, unsigned mode) {
  if (path.empty()) {
    errno = EINVAL;
    return -1;
  }
  // Each prefix that ends before a '/', then the whole path.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    struct stat info {};
    if (!folder.empty() && folder.back() != '/') {
      if (::stat(folder.c_str(), &info) != 0) {
        if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return -1;
      } else if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return -1;
      }
    }
    if (end == std::string::npos) return 0;
  }
}

int create_private_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // An existing file too: the mode given to open applies to a new one only.
  ::fchmod(fd, 0600);
  ::close(fd);
  return 0;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::uint64_t file_size(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

int rename_file(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

int remove_file(const std::string& path) { return ::unlink(path.c_str()); }

bool is_disk_full_error(int system_error) {
  return system_error == ENOSPC || system_error == EFBIG || system_error == EDQUOT;
}

}  // namespace nakhlora
