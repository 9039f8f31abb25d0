#include "core/chat_stream.hpp"

#include <algorithm>

#include "core/json_text.hpp"
#include "core/text.hpp"

namespace nakhlora {

namespace {

using nlohmann::json;

constexpr std::string_view think_open = "<think>";
constexpr std::string_view think_close = "</think>";
// Chunks nest three or four levels; anything far deeper is not a chunk.
constexpr int max_chunk_depth = 64;

std::optional<std::int64_t> integer_member(const json& object, const char* name) {
  const json* value = json_member(object, name);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

// A code is a number on some servers ("code": 400) and a name on others ("code": "rate_limited").
std::string code_text(const json& error) {
  const json* code = json_member(error, "code");
  if (code == nullptr) return {};
  if (code->is_string()) return code->get<std::string>();
  if (code->is_number()) return code->dump();
  return {};
}

StreamError error_from(const json& error) {
  StreamError result{json_string_member(error, "message"), json_string_member(error, "type"), code_text(error)};
  if (result.message.empty()) result.message = "the server reported an error without a message";
  return result;
}

// {"error": {...}}, {"error": "text"}, or vLLM's {"object": "error", "message": ...}.
std::optional<StreamError> chunk_error(const json& chunk) {
  if (const json* error = json_member(chunk, "error")) {
    if (error->is_object()) return error_from(*error);
    if (error->is_string()) {
      std::string text = error->get<std::string>();
      if (text.empty()) text = "the server reported an error without a message";
      return StreamError{std::move(text), {}, {}};
    }
  }
  if (json_string_member(chunk, "object") == "error") return error_from(chunk);
  return std::nullopt;
}

std::optional<Usage> usage_of(const json& chunk) {
  Usage usage;
  if (const json* counts = json_member(chunk, "usage")) {
    usage.prompt_tokens = integer_member(*counts, "prompt_tokens");
    usage.completion_tokens = integer_member(*counts, "completion_tokens");
  }
  if (const json* timings = json_member(chunk, "timings")) {
    usage.predicted_tokens = integer_member(*timings, "predicted_n");
    if (const json* speed = json_member(*timings, "predicted_per_second"); speed != nullptr && speed->is_number()) {
      usage.tokens_per_second = speed->get<double>();
    }
  }
  if (usage == Usage{}) return std::nullopt;
  return usage;
}

// How many bytes at the end of `text` could begin `tag`, the whole tag not included.
std::size_t partial_tag_at_end(std::string_view text, std::string_view tag) {
  for (std::size_t length = std::min(text.size(), tag.size() - 1); length > 0; --length) {
    if (tag.starts_with(text.substr(text.size() - length))) return length;
  }
  return 0;
}

// Blanks before the answer are held while a <think> may still follow them; past this many the
// answer has begun, blank as it is, so that a server sending only line ends is not held forever.
constexpr std::size_t max_opening_blanks = 4096;

}  // namespace

bool is_done_marker(std::string_view data) { return trim_space(data) == "[DONE]"; }

std::vector<ChatEvent> ChatStream::feed(std::string_view data) {
  std::vector<ChatEvent> events;
  if (done_) return events;
  const std::string_view text = trim_space(data);
  if (is_done_marker(text)) {
    flush(events);
    done_ = true;
    events.emplace_back(Done{});
    return events;
  }
  if (text.empty()) return events;  // an empty event, as some servers send to keep the line open
  const std::optional<json> chunk = parse_json(text, max_chunk_depth);
  if (!chunk) {
    events.emplace_back(StreamError{"the server sent a stream chunk that is not valid JSON", {}, {}});
    return events;
  }
  if (!chunk->is_object()) {
    events.emplace_back(StreamError{"the server sent a stream chunk that is not a JSON object", {}, {}});
    return events;
  }
  if (std::optional<StreamError> error = chunk_error(*chunk)) {
    flush(events);
    events.emplace_back(std::move(*error));
    return events;
  }
  // Only the first choice: the request never asks for more than one.
  const json* choices = json_member(*chunk, "choices");
  if (choices != nullptr && choices->is_array() && !choices->empty()) {
    const json& choice = choices->front();
    if (const json* delta = json_member(choice, "delta")) {
      // Some servers send the same text under both names; one of them is enough.
      std::string reasoning = json_string_member(*delta, "reasoning_content");
      if (reasoning.empty()) reasoning = json_string_member(*delta, "reasoning");
      if (!reasoning.empty()) events.emplace_back(ReasoningDelta{std::move(reasoning)});
      // `content` is null in chunks that carry only reasoning or the role.
      take_content(json_string_member(*delta, "content"), events);
    }
    if (std::string reason = json_string_member(choice, "finish_reason"); !reason.empty()) {
      flush(events);
      events.emplace_back(Finish{std::move(reason)});
    }
  }
  if (std::optional<Usage> usage = usage_of(*chunk)) events.emplace_back(*usage);
  return events;
}

ChatStreamEnd ChatStream::finish() {
  ChatStreamEnd end{{}, done_};
  flush(end.events);
  return end;
}

// A <think> block counts only at the very start of the answer: models that think in tags open
// with one, while an answer that merely mentions the tag (explaining such models, or in code)
// must stay visible as text.
void ChatStream::take_content(std::string_view content, std::vector<ChatEvent>& events) {
  if (content.empty()) return;
  switch (state_) {
    case State::opening: {
      held_.append(content);
      const std::size_t start = held_.find_first_not_of(" \t\r\n");
      if (start == std::string::npos) {
        if (held_.size() > max_opening_blanks) flush(events);
        return;
      }
      const std::string_view rest = std::string_view(held_).substr(start);
      if (rest.starts_with(think_open)) {
        const std::string after(rest.substr(think_open.size()));
        held_.clear();
        state_ = State::thinking;
        return take_content(after, events);
      }
      if (think_open.starts_with(rest)) return;
      state_ = State::answer;
      events.emplace_back(TextDelta{std::move(held_)});
      held_.clear();
      return;
    }
    case State::thinking: {
      held_.append(content);
      const std::size_t close = held_.find(think_close);
      if (close != std::string::npos) {
        std::string after = held_.substr(close + think_close.size());
        held_.resize(close);
        flush(events);
        state_ = State::answer;
        if (!after.empty()) events.emplace_back(TextDelta{std::move(after)});
        return;
      }
      const std::size_t keep = partial_tag_at_end(held_, think_close);
      if (held_.size() > keep) {
        events.emplace_back(ReasoningDelta{held_.substr(0, held_.size() - keep)});
        held_.erase(0, held_.size() - keep);
      }
      return;
    }
    case State::answer:
      events.emplace_back(TextDelta{std::string(content)});
      return;
  }
}

// What was held back is what it looked like: the start of a tag that never came to be.
void ChatStream::flush(std::vector<ChatEvent>& events) {
  if (held_.empty()) return;
  if (state_ == State::thinking) {
    events.emplace_back(ReasoningDelta{std::move(held_)});
  } else {
    events.emplace_back(TextDelta{std::move(held_)});
    state_ = State::answer;
  }
  held_.clear();
}

namespace {

// Appends `event` to `into` when both are deltas of kind `Delta`.
template <typename Delta>
bool joined(ChatEvent& into, const ChatEvent& event) {
  auto* before = std::get_if<Delta>(&into);
  const auto* after = std::get_if<Delta>(&event);
  if (before == nullptr || after == nullptr) return false;
  before->text += after->text;
  return true;
}

}  // namespace

void join_deltas(std::vector<ChatEvent>& events) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (kept > 0 && (joined<TextDelta>(events[kept - 1], events[i]) || joined<ReasoningDelta>(events[kept - 1], events[i]))) {
      continue;
    }
    if (kept != i) events[kept] = std::move(events[i]);
    ++kept;
  }
  events.resize(kept);
}

}  // namespace nakhlora
