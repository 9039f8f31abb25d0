// %-escapes in addresses (RFC 3986): "%41" is "A".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nakhlora {

// `text` with every %-escape decoded, NUL bytes among them; nothing when a '%' is not followed by
// two hexadecimal digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace nakhlora
