// The system's preferred generator through BCryptGenRandom.
#include "core/random_bytes.hpp"

#include <windows.h>
#include <bcrypt.h>

namespace nakhlora {

bool fill_random(std::span<unsigned char> bytes) {
  // The call takes at most ULONG bytes; the host asks for a few dozen.
  if (bytes.size() > 0xFFFFFFFFu) return false;
  return BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

}  // namespace nakhlora
