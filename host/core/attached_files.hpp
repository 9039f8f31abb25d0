// Text files the user attaches to a message, put into the message itself: each as a fenced block
// under its name, after what the user typed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/limits.hpp"

namespace nakhlora {

struct AttachedFile {
  std::string name;
  std::string content;
};

struct AttachmentError {
  enum class Reason { not_utf8, too_large };
  std::string name;  // the file's
  Reason reason;
  bool operator==(const AttachmentError&) const = default;
};

// A model reads a few hundred kilobytes at most; a larger file is better summarised first.
inline constexpr std::size_t max_attached_file_bytes = limits::attached_file_bytes;

// The content of the user's message: `typed`, then every file as
//
//   name
//   ```
//   content
//   ```
//
// with a fence longer than any run of backticks in the file, so that no file can end its block
// early and pass its own text off as the user's. Refused, naming the first such file, when a file
// is not UTF-8 text or is larger than max_attached_file_bytes.
std::variant<std::string, AttachmentError> message_with_files(std::string_view typed,
                                                              std::span<const AttachedFile> files);

}  // namespace nakhlora
