// The few file operations the core makes itself, on UTF-8 paths. Each platform carries them out
// in one file (platform/glib/files.cpp with POSIX calls, platform/win32/files.cpp with the wide
// Win32 ones). A failure returns -1 and sets errno.
#pragma once

#include <cstdint>
#include <string>

namespace nakhlora {

// Makes `path` and every folder above it that is missing, each with `mode` (less the umask) where
// the system has modes. ENOTDIR when a part of it is a file.
int make_folders(const std::string& path, unsigned mode);

// Creates `path` when it does not exist, never through a symbolic link, and leaves it readable and
// writable by its owner only.
int create_private_file(const std::string& path);

// Whether there is a file (or anything else) at `path`.
bool file_exists(const std::string& path);

// The file's size in bytes; 0 when there is no such file.
std::uint64_t file_size(const std::string& path);

// Renames `from` to `to`, replacing a file that has that name.
int rename_file(const std::string& from, const std::string& to);

int remove_file(const std::string& path);

// Whether a system error number (errno here, GetLastError() on Windows; what SQLite reports as
// its system error) says that the disk refused a write for want of room or quota.
bool is_disk_full_error(int system_error);

}  // namespace nakhlora
