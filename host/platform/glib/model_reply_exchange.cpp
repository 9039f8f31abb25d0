#include "platform/glib/model_reply_exchange.hpp"

#include "core/json_text.hpp"
#include "core/model_server_url.hpp"

namespace nakhlora {

namespace {

bool is_done_marker(std::string_view data) {
  while (!data.empty() && (data.front() == ' ' || data.front() == '\n')) data.remove_prefix(1);
  while (!data.empty() && (data.back() == ' ' || data.back() == '\n')) data.remove_suffix(1);
  return data == "[DONE]";
}

}  // namespace

ReplyExchange::ReplyExchange(std::shared_ptr<ExchangeShared> shared, std::string request_id, std::string base_url,
                             std::string api_key, std::string model, std::vector<ChatMessage> messages,
                             ReplySink sink, std::function<void()> forget)
    : Exchange(std::move(shared), chat_completions_url(base_url), std::move(api_key)),
      id_(std::move(request_id)),
      model_(std::move(model)),
      messages_(std::move(messages)),
      sink_(std::move(sink)),
      forget_(std::move(forget)) {}

void ReplyExchange::start() { send_request(); }

void ReplyExchange::send_request(std::chrono::milliseconds delay) {
  sse_ = SseParser();
  chat_ = ChatStream();
  send("POST", chat_request_body(model_, messages_, include_usage_), "text/event-stream", delay);
}

void ReplyExchange::on_body(std::string_view bytes) { take(sse_.feed(bytes), false); }

void ReplyExchange::on_body_end(bool clean) {
  // After a broken connection the last unfinished record is not trusted.
  if (clean) take(sse_.finish(), true);
  if (ended()) return;
  ChatStreamEnd rest = chat_.finish();
  for (ChatEvent& event : rest.events) {
    if (!pass(std::move(event))) return;
  }
  if (rest.complete || finished_) return end(ReplyCompleted{});
  end(ReplyInterrupted{});
}

void ReplyExchange::on_http_error(unsigned status, std::string message, std::optional<std::chrono::seconds> retry_after) {
  // A status comes before any text, so a retry can never repeat text the user has seen.
  if (status == 400 && include_usage_ && !retried_without_usage_ && refuses_stream_options(message)) {
    retried_without_usage_ = true;
    include_usage_ = false;
    return send_request();
  }
  if (status == 429 && !retried_after_wait_ && retry_after && *retry_after <= options().max_retry_wait) {
    retried_after_wait_ = true;
    return send_request(*retry_after);
  }
  ReplyError error = reply_error(error_kind_for_status(status), std::move(message), status);
  if (status == 429) error.retry_after = retry_after;
  end(std::move(error));
}

void ReplyExchange::take(const SseBatch& batch, bool last) {
  for (const SseEvent& event : batch.events) {
    // A stream cut inside a record leaves half a chunk: that is an interruption, not an error.
    if (last && !is_done_marker(event.data) && !parse_json(event.data)) continue;
    for (ChatEvent& chat_event : chat_.feed(event.data)) {
      if (!pass(std::move(chat_event))) return;
    }
  }
  if (batch.error) end(reply_error(ReplyErrorKind::stream_error, "the server sent a line longer than a reply may hold", 200));
}

bool ReplyExchange::pass(ChatEvent event) {
  if (ended()) return false;
  if (auto* error = std::get_if<StreamError>(&event)) {
    end(reply_error(ReplyErrorKind::stream_error, std::move(error->message), 200));
    return false;
  }
  if (std::holds_alternative<Done>(event)) {
    ChatStreamEnd rest = chat_.finish();
    for (ChatEvent& held : rest.events) {
      if (!pass(std::move(held))) return false;
    }
    end(ReplyCompleted{});
    return false;
  }
  if (std::holds_alternative<Finish>(event)) finished_ = true;
  if (sink_.on_event) sink_.on_event(id_, event);
  return !ended();
}

void ReplyExchange::end(ReplyOutcome outcome) {
  auto self = shared_from_this();  // forget_ drops the client's reference
  if (!stop()) return;
  if (forget_) forget_();
  if (sink_.on_end) sink_.on_end(id_, outcome);
}

}  // namespace nakhlora
