// The core's file operations with the wide Win32 calls, so that any folder name works.
#include "core/files.hpp"

#include <windows.h>

#include <cerrno>

#include "platform/win32/wide_text.hpp"

namespace nakhlora {

namespace {

int fail_with_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EACCES; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: errno = EINVAL; break;
    default: errno = EIO; break;
  }
  return -1;
}

}  // namespace

int make_folders(const std::string& path, unsigned) {
  if (path.empty()) {
    errno = EINVAL;
    return -1;
  }
  const std::wstring wide = to_wide(path);
  // Each prefix that ends before a separator, then the whole path; "C:" and "\\server\share"
  // are there already or not at all.
  for (std::size_t end = wide.find_first_of(L"\\/", 1);; end = wide.find_first_of(L"\\/", end + 1)) {
    const std::wstring folder = wide.substr(0, end);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/' && folder.back() != L':') {
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
          return fail_with_last_error();
        }
      } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return -1;
      }
    }
    if (end == std::wstring::npos) return 0;
  }
}

int create_private_file(const std::string& path) {
  // The file takes the folder's permissions, which in the user's own application-data folder are
  // the user's (and the system's) only. A reparse point is opened as itself, not followed.
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail_with_last_error();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool link = GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  CloseHandle(file);
  if (link) {
    errno = ELOOP;
    return -1;
  }
  return 0;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::uint64_t file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int rename_file(const std::string& from, const std::string& to) {
  if (!MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return fail_with_last_error();
  return 0;
}

int remove_file(const std::string& path) {
  if (!DeleteFileW(to_wide(path).c_str())) return fail_with_last_error();
  return 0;
}

bool is_disk_full_error(int system_error) {
  return system_error == ERROR_DISK_FULL || system_error == ERROR_HANDLE_DISK_FULL;
}

}  // namespace nakhlora
