// The start-up benchmark watches the Linux program only: on Windows the marks are nothing.
#pragma once

namespace nakhlora {

inline void startup_mark(const char*, const char* = "") {}

}  // namespace nakhlora
