// The connected mode's readers of what a model server sends, on any bytes.
//
// Input: one mode byte. An even mode is a stream: four bytes of piece sizes (cycled, each byte
// plus one), then the stream's bytes. It is read whole and in those pieces, through the event
// parser and the chunk reader; both readings must agree. An odd mode is up to four fields
// separated by NUL bytes: a server address, a model list, an error body, and an attached file.
#include <glib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/attached_files.hpp"
#include "core/chat_request.hpp"
#include "core/chat_stream.hpp"
#include "core/model_server_replies.hpp"
#include "core/model_server_url.hpp"
#include "core/sse_parser.hpp"

namespace {

using namespace nakhlora;

// Small, so that inputs reach the limit too.
constexpr std::size_t parser_limit = 4096;

void check(bool condition) {
  if (!condition) std::abort();
}

bool valid_utf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

std::string_view next_field(std::string_view& rest) {
  auto end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return field;
}

struct Reading {
  std::vector<SseEvent> sse;
  bool too_large = false;
  std::vector<ChatEvent> chat;
  bool complete = false;
};

// Adjacent deltas of one kind as one: how they are cut depends on the pieces.
void append_merged(std::vector<ChatEvent>& into, ChatEvent event) {
  if (!into.empty() && into.back().index() == event.index()) {
    if (auto* text = std::get_if<TextDelta>(&event)) {
      std::get<TextDelta>(into.back()).text += text->text;
      return;
    }
    if (auto* reasoning = std::get_if<ReasoningDelta>(&event)) {
      std::get<ReasoningDelta>(into.back()).text += reasoning->text;
      return;
    }
  }
  into.push_back(std::move(event));
}

Reading read(std::string_view stream, const std::array<std::uint8_t, 4>& sizes) {
  SseParser parser(parser_limit);
  ChatStream chat;
  Reading reading;
  auto take = [&](SseBatch batch) {
    reading.too_large = reading.too_large || batch.error.has_value();
    for (SseEvent& event : batch.events) {
      for (ChatEvent& chat_event : chat.feed(event.data)) {
        if (auto* text = std::get_if<TextDelta>(&chat_event)) check(valid_utf8(text->text));
        if (auto* reasoning = std::get_if<ReasoningDelta>(&chat_event)) check(valid_utf8(reasoning->text));
        if (auto* error = std::get_if<StreamError>(&chat_event)) check(valid_utf8(error->message) && !error->message.empty());
        append_merged(reading.chat, std::move(chat_event));
      }
      reading.sse.push_back(std::move(event));
    }
  };
  for (std::size_t i = 0; !stream.empty(); ++i) {
    const std::size_t size = std::min<std::size_t>(stream.size(), sizes[i % sizes.size()] + 1u);
    take(parser.feed(stream.substr(0, size)));
    stream.remove_prefix(size);
  }
  take(parser.finish());
  ChatStreamEnd end = chat.finish();
  for (ChatEvent& event : end.events) append_merged(reading.chat, std::move(event));
  reading.complete = end.complete;
  return reading;
}

void fuzz_stream(std::string_view input) {
  if (input.size() < 4) return;
  std::array<std::uint8_t, 4> sizes{};
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = static_cast<std::uint8_t>(input[i]);
  const std::string_view stream = input.substr(sizes.size());
  const Reading pieces = read(stream, sizes);
  const Reading whole = read(stream, {255, 255, 255, 255});
  check(pieces.sse == whole.sse);
  check(pieces.too_large == whole.too_large);
  check(pieces.chat == whole.chat);
  check(pieces.complete == whole.complete);
}

void fuzz_replies(std::string_view rest) {
  const std::string_view address = next_field(rest);
  const std::string_view list_body = next_field(rest);
  const std::string_view error_body = next_field(rest);
  const std::string_view file = next_field(rest);

  // A base is an http(s) address without blanks, query or fragment, and normal already.
  const auto base = normalise_base_url(address);
  if (const auto* url = std::get_if<std::string>(&base)) {
    check(url->starts_with("http://") || url->starts_with("https://"));
    check(url->find_first_of("?# \t\r\n") == std::string::npos && !url->ends_with('/') && valid_utf8(*url));
    check(normalise_base_url(*url) == base);
    check(chat_completions_url(*url).ends_with("/chat/completions"));
    (void)is_loopback_url(*url);
  }
  (void)is_loopback_url(address);

  // Model ids: sorted, each once, bounded.
  const auto list = parse_model_list(list_body);
  if (const auto* ids = std::get_if<std::vector<std::string>>(&list)) {
    check(ids->size() <= max_listed_models);
    for (std::size_t i = 0; i < ids->size(); ++i) {
      check(!(*ids)[i].empty() && valid_utf8((*ids)[i]));
      if (i > 0) check((*ids)[i - 1] < (*ids)[i]);
    }
  }

  // Whatever the body, the key (here the file's text) does not show in the message, whole or by
  // its first eight characters. Not for keys the message's own marks could spell: the letters of
  // the mask, and the character that stands for a broken byte.
  const std::string message = server_error_message(error_body, file);
  check(message.size() <= max_error_message_bytes && valid_utf8(message));
  if (!file.empty() && valid_utf8(file) && file.find_first_of("[key]") == std::string_view::npos &&
      file.find("\xEF\xBF\xBD") == std::string_view::npos) {
    check(message.find(file.substr(0, std::min<std::size_t>(file.size(), 8))) == std::string::npos);
  }

  // No file can hold the fence its block is closed with.
  const std::array files{AttachedFile{std::string(address), std::string(file)}};
  const auto content = message_with_files(list_body, files);
  if (const auto* text = std::get_if<std::string>(&content)) {
    const std::string fence = text->substr(text->find_last_not_of('`') + 1);
    check(fence.size() >= 3 && file.find(fence) == std::string_view::npos);
    const std::array messages{ChatMessage{Role::user, *text}};
    const auto body = nlohmann::json::parse(chat_request_body(address, messages, true), nullptr, false);
    check(body.is_object() && body["messages"].size() == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    fuzz_stream(input);
  } else {
    fuzz_replies(input);
  }
  return 0;
}
