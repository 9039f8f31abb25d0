// The chunks of an OpenAI-style streamed chat completion ("chat.completion.chunk" objects, one
// per server-sent event) turned into what the chat shows: answer text, reasoning text, why the
// answer ended, token counts, the server's errors, and whether the stream was complete.
//
// Servers disagree on where reasoning goes: `reasoning_content` (DeepSeek, vLLM, llama.cpp),
// `reasoning` (Ollama, OpenRouter), or the answer itself between <think> and </think> (models
// served raw). All three come out as reasoning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nakhlora {

struct TextDelta {
  std::string text;
  bool operator==(const TextDelta&) const = default;
};

struct ReasoningDelta {
  std::string text;
  bool operator==(const ReasoningDelta&) const = default;
};

struct Finish {
  std::string reason;  // "stop", "length", "tool_calls", ... as the server names it
  bool operator==(const Finish&) const = default;
};

// Whatever the server counted; llama.cpp reports its speed in `timings` besides or instead of
// `usage`.
struct Usage {
  std::optional<std::int64_t> prompt_tokens;
  std::optional<std::int64_t> completion_tokens;
  std::optional<std::int64_t> predicted_tokens;
  std::optional<double> tokens_per_second;
  bool operator==(const Usage&) const = default;
};

struct StreamError {
  std::string message;
  std::string type;  // empty when the server gave none
  std::string code;  // a numeric code as its decimal text; empty when none
  bool operator==(const StreamError&) const = default;
};

struct Done {
  bool operator==(const Done&) const = default;
};

// Not from the stream: the host waits before asking again, as a 429's Retry-After asked.
struct RetryWait {
  std::int64_t seconds;
  bool operator==(const RetryWait&) const = default;
};

using ChatEvent = std::variant<TextDelta, ReasoningDelta, Finish, Usage, StreamError, Done, RetryWait>;

struct ChatStreamEnd {
  std::vector<ChatEvent> events;  // what was held back, waiting for the rest of a tag
  bool complete;                  // the server sent [DONE]; a stream without it was interrupted
};

// Whether a server-sent event's data is the stream's end marker, [DONE], blanks around it aside.
bool is_done_marker(std::string_view data);

// Joins each run of neighbouring text deltas, and of reasoning deltas, into one, keeping the
// order of everything: what one read of the network brought reaches the page as one piece per
// run rather than one per server chunk.
void join_deltas(std::vector<ChatEvent>& events);

// One per streamed answer: a <think> tag may arrive split over several chunks.
class ChatStream {
 public:
  // The events one server-sent event's data makes. Malformed data gives a StreamError rather
  // than ending the stream: the caller decides whether to go on. Nothing after [DONE] counts.
  std::vector<ChatEvent> feed(std::string_view data);

  // The end of the stream.
  ChatStreamEnd finish();

 private:
  enum class State {
    opening,   // nothing but blanks in the answer yet: a <think> may still open it
    thinking,  // inside <think>, up to its </think>
    answer,    // everything further is text
  };

  void take_content(std::string_view content, std::vector<ChatEvent>& events);
  void flush(std::vector<ChatEvent>& events);

  State state_ = State::opening;
  std::string held_;  // the bytes that may be the start of the tag the state waits for
  bool done_ = false;
};

}  // namespace nakhlora
