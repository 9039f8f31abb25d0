/*
 * Makes the bridge key as hex text from random bytes, and compares candidates with it in full.
 */
#include "core/bridge_key.hpp"

#include <array>

#include "core/random_bytes.hpp"

namespace nakhlora {

namespace {
constexpr std::size_t key_bytes = 32;
}  // namespace

std::optional<BridgeKey> BridgeKey::generate() {
  std::array<unsigned char, key_bytes> bytes{};
  // Without random bytes there is no key at all, rather than one made from the zeroed buffer.
  if (!fill_random(bytes)) return std::nullopt;
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // High half first: 0xA7 becomes "a7".
    text += digits[b >> 4];
    text += digits[b & 0xf];
  }
  return BridgeKey(std::move(text));
}

// An empty key matches nothing, not even an empty candidate.
bool BridgeKey::matches(std::string_view candidate) const {
  // The length is no secret; the contents are compared without stopping at the first difference.
  if (text_.empty() || candidate.size() != text_.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // OR keeps every differing bit, so the result is zero only when all bytes are equal.
    difference |= static_cast<unsigned char>(text_[i]) ^ static_cast<unsigned char>(candidate[i]);
  }
  return difference == 0;
}

}  // namespace nakhlora
