// Server-sent events out of a byte stream that arrives in pieces of any size, after the HTML
// event-stream rules: lines end in LF, CR or CRLF, `data:` lines of one event are joined with
// LF, a blank line ends an event. Works on bytes and splits only at CR and LF, so a piece may
// end anywhere, even inside a UTF-8 sequence.
//
// Comment lines (":ping") produce nothing; a caller that watches for a silent server counts
// bytes fed, not events.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nakhlora {

struct SseEvent {
  std::string type = "message";
  std::string data;
  std::string id;  // the last `id:` the stream set, as the event-stream rules carry it over
  bool operator==(const SseEvent&) const = default;
};

enum class SseError {
  too_large,  // a line or an event outgrew the parser's limit
};

struct SseBatch {
  std::vector<SseEvent> events;
  std::optional<SseError> error;  // once set, every later call reports it again and adds nothing
};

class SseParser {
 public:
  // Real chunks carry a few kilobytes; 4 MiB leaves room for one huge tool call or a pasted file
  // echoed back, and still stops a server that never ends its line.
  static constexpr std::size_t default_limit = 4 * 1024 * 1024;

  explicit SseParser(std::size_t limit = default_limit) : limit_(limit) {}

  // The events these bytes complete.
  SseBatch feed(std::string_view bytes);

  // The end of the stream. Lenient on purpose: an unterminated last line counts as a line, and
  // a record without its closing blank line is still delivered, because real servers end with
  // "data: [DONE]\n" (or without even the LF) and close. The parser is spent afterwards.
  SseBatch finish();

 private:
  void scan(std::string_view bytes, SseBatch& batch);
  void take_line(std::string_view line, SseBatch& batch);
  void dispatch(SseBatch& batch);
  void fail(SseBatch& batch);
  // Failed (reported again in `batch`) or finished: nothing more is read.
  bool spent(SseBatch& batch) const;

  std::size_t limit_;
  std::string line_;         // the unterminated end of what came so far
  std::string data_;         // the `data:` values of the event under way, each followed by LF
  std::string type_;         // its `event:` value
  std::string last_id_;
  bool after_cr_ = false;    // the last byte was a CR: an LF right after it ends no further line
  std::string bom_prefix_;   // the stream's first bytes while they may still be a byte order mark
  bool bom_checked_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace nakhlora
