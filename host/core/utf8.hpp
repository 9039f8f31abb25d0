// UTF-8 as the host reads it from pages, servers and files: a NUL byte, an overlong form, a
// surrogate or anything past U+10FFFF is not valid, as in the desktop's own text libraries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nakhlora {

// How many bytes at the start of `text` are valid UTF-8, whole characters only.
std::size_t valid_utf8_length(std::string_view text);

inline bool is_valid_utf8(std::string_view text) { return valid_utf8_length(text) == text.size(); }

// The length of valid UTF-8 `text` in UTF-16 code units, as a page's string counts it.
std::size_t utf16_length(std::string_view text);

// `text` with every byte that does not begin a valid character replaced by U+FFFD.
std::string make_valid_utf8(std::string_view text);

}  // namespace nakhlora
