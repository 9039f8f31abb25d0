// Unpredictable bytes from the system's generator, for secrets such as the bridge key. Each
// platform draws them in one file (platform/glib/random_bytes.cpp, platform/win32/random_bytes.cpp).
#pragma once

#include <span>

namespace nakhlora {

// Whether `bytes` could be filled; there is no weaker fallback.
bool fill_random(std::span<unsigned char> bytes);

}  // namespace nakhlora
