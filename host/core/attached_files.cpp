#include "core/attached_files.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace nakhlora {

namespace {

std::size_t longest_backtick_run(std::string_view text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A name is one line of text: line breaks in it would make its own lines in the message.
std::string name_line(std::string_view name) {
  if (name.empty()) return {};
  std::string line = make_valid_utf8(name);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

}  // namespace

std::variant<std::string, AttachmentError> message_with_files(std::string_view typed,
                                                              std::span<const AttachedFile> files) {
  std::string message(typed);
  for (const AttachedFile& file : files) {
    if (file.content.size() > max_attached_file_bytes) {
      return AttachmentError{file.name, AttachmentError::Reason::too_large};
    }
    // NUL bytes fail as well: they mark a binary file.
    if (!is_valid_utf8(file.content)) {
      return AttachmentError{file.name, AttachmentError::Reason::not_utf8};
    }
    const std::string fence(std::max<std::size_t>(3, longest_backtick_run(file.content) + 1), '`');
    if (!message.empty()) message += "\n\n";
    message += name_line(file.name) + "\n" + fence + "\n" + file.content;
    if (!file.content.empty() && !file.content.ends_with('\n')) message += '\n';
    message += fence;
  }
  return message;
}

}  // namespace nakhlora
