// The system's generator through getrandom(2), which waits until it has been seeded.
#include "core/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace nakhlora {

bool fill_random(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace nakhlora
