/*
 * Decodes %-escapes in a single left-to-right pass, so decoded output is not decoded again:
 * "%2541" gives "%41".
 */
#include "core/percent.hpp"

#include "core/text.hpp"

namespace nakhlora {

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // "%4" at the end leaves two characters, one short, and fails.
    if (text.size() - i < 3) return std::nullopt;
    const int high = hex_digit_value(text[i + 1]);
    const int low = hex_digit_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace nakhlora
