#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nakhlora {
namespace {

TEST(Utf8, ValidTextIsWholeCharactersAndNoNul) {
  struct Case {
    std::string text;
    std::size_t valid;  // bytes
  } cases[] = {
      {"", 0},
      {"plain", 5},
      {"é 中 🌙", 11},
      {"\x7f", 1},
      {"\xdf\xbf", 2},                    // U+07FF
      {"\xef\xbf\xbf", 3},                // U+FFFF
      {"\xf4\x8f\xbf\xbf", 4},            // U+10FFFF, the last one
      {std::string("a\0b", 3), 1},        // NUL marks binary text
      {"a\xc0\x80", 1},                   // NUL written long
      {"a\xc1\xbf", 1},                   // overlong two bytes
      {"a\xe0\x9f\xbf", 1},               // overlong three bytes
      {"a\xf0\x8f\xbf\xbf", 1},           // overlong four bytes
      {"a\xed\xa0\x80", 1},               // a surrogate
      {"a\xf4\x90\x80\x80", 1},           // past U+10FFFF
      {"a\xf5\x80\x80\x80", 1},
      {"ab\xe4\xb8", 2},                  // cut inside a character
      {"a\x80", 1},                       // a lone continuation byte
      {"a\xc3\x28", 1},                   // a lead byte without its continuation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valid_utf8_length(c.text), c.valid) << ::testing::PrintToString(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid == c.text.size()) << ::testing::PrintToString(c.text);
  }
}

TEST(Utf8, MakingValidReplacesEachBadByteAndKeepsTheRest) {
  const std::string fffd = "\xef\xbf\xbd";
  EXPECT_EQ(make_valid_utf8("é 🌙"), "é 🌙");
  EXPECT_EQ(make_valid_utf8(std::string("a\0b", 3)), "a" + fffd + "b");
  EXPECT_EQ(make_valid_utf8("a\xed\xa0\x80z"), "a" + fffd + fffd + fffd + "z");
  EXPECT_EQ(make_valid_utf8("ab\xe4\xb8"), "ab" + fffd + fffd);
  EXPECT_EQ(make_valid_utf8("\xff\xc3\xa9"), fffd + "é");
  EXPECT_TRUE(is_valid_utf8(make_valid_utf8("\xf0\x9f\x8c\x99\xf0\x9f\x8c")));
}

}  // namespace
}  // namespace nakhlora
