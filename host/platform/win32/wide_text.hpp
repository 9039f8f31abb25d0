// UTF-8, the host's text, to and from UTF-16, Windows' own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nakhlora {

// Nothing when `text` is not valid UTF-8.
std::optional<std::wstring> utf8_to_wide(std::string_view text);

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view text);

std::string to_utf8(std::wstring_view text);

}  // namespace nakhlora
