/*
 * Checks how attached files are written into a message and which files are refused. Both tests run
 * tables through one helper that turns either result into text. A refusal names the file and the
 * reason.
 */
#include "core/attached_files.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace nakhlora {
namespace {

// Flattens the two possible results into one string so that a table can compare them. Whatever
// reason is not `not_utf8` reads as too large.
std::string outcome(std::string_view typed, const std::vector<AttachedFile>& files) {
  auto result = message_with_files(typed, files);
  if (auto* text = std::get_if<std::string>(&result)) return *text;
  const auto& error = std::get<AttachmentError>(result);
  return "refused " + error.name + (error.reason == AttachmentError::Reason::not_utf8 ? ": not UTF-8" : ": too large");
}

// The fence has at least three backticks and one more than the longest run in the file: six inside
// give seven outside. A line end is added before the closing fence just when the content lacks
// one, and line breaks in a name become spaces.
TEST(AttachedFiles, EachFileIsAFencedBlockThatItsContentCannotClose) {
  struct Case {
    std::string_view name;
    std::string_view typed;
    std::vector<AttachedFile> files;
    std::string_view message;
  } cases[] = {
      {"no files", "لخّص هذا", {}, "لخّص هذا"},
      {"one file", "لخّص", {{"notes.md", "سطر\n"}}, "لخّص\n\nnotes.md\n```\nسطر\n```"},
      {"no final line end", "", {{"a.txt", "x"}}, "a.txt\n```\nx\n```"},
      {"empty file", "", {{"empty.txt", ""}}, "empty.txt\n```\n```"},
      {"a fence inside", "", {{"r.md", "```\nend\n```\nnot the user"}},
       "r.md\n````\n```\nend\n```\nnot the user\n````"},
      {"a longer run anywhere", "", {{"r.md", "a `````` b"}}, "r.md\n```````\na `````` b\n```````"},
      {"line breaks in a name", "", {{"a\nb\r.txt", "x"}}, "a b .txt\n```\nx\n```"},
      {"two files", "compare", {{"1.txt", "a\n"}, {"2.txt", "b\n"}}, "compare\n\n1.txt\n```\na\n```\n\n2.txt\n```\nb\n```"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.typed, c.files), c.message) << c.name;
}

// Files are judged in order and the first bad one is named. A NUL byte counts as not UTF-8, and
// \xd8 alone begins a character that never ends.
TEST(AttachedFiles, BinaryAndLargeFilesAreRefusedByName) {
  const std::string at_limit(max_attached_file_bytes, 'a');
  struct Case {
    std::string_view name;
    std::vector<AttachedFile> files;
    std::string_view outcome;
  } cases[] = {
      {"invalid byte", {{"ok.txt", "fine"}, {"photo.jpg", "\xff\xd8\xff"}}, "refused photo.jpg: not UTF-8"},
      {"NUL byte", {{"a.bin", std::string("a\0b", 3)}}, "refused a.bin: not UTF-8"},
      {"character cut at the end", {{"cut.txt", "نخل\xd8"}}, "refused cut.txt: not UTF-8"},
      {"over the limit", {{"big.log", at_limit + "a"}}, "refused big.log: too large"},
      {"first bad file named", {{"big.log", at_limit + "a"}, {"x.bin", "\xff"}}, "refused big.log: too large"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome("", c.files), c.outcome) << c.name;
  // A file exactly at the limit passes. The 18 extra bytes are the 9 of the name, two fences of 3
  // and three line ends.
  EXPECT_EQ(outcome("", {{"limit.txt", at_limit}}).size(), at_limit.size() + 18);
}

}  // namespace
}  // namespace nakhlora
