// Small checks and cuts of text that several modules make the same way.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace nakhlora {

// `text` without the ASCII white space (space, tab, line ends, form feed, vertical tab) at its ends.
constexpr std::string_view trim_space(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const std::size_t start = text.find_first_not_of(space);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(space) - start + 1);
}

// Whether `text` holds a C0 control character or DEL.
constexpr bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

constexpr bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

// Whether `a` and `b` are the same text but for the case of ASCII letters.
constexpr bool ascii_equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return ascii_lower(x) == ascii_lower(y);
  });
}

// Whether `id` is 1 to `max` ASCII letters, digits, `-` and `_`: an identifier a page made,
// safe in any message and file.
constexpr bool is_plain_id(std::string_view id, std::size_t max) {
  return !id.empty() && id.size() <= max &&
         std::all_of(id.begin(), id.end(), [](char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; });
}

}  // namespace nakhlora
