#include "platform/glib/model_reply_exchange.hpp"

#include "core/json_text.hpp"
#include "core/model_server_url.hpp"
#include "platform/glib/contained.hpp"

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
  hold(std::move(event));
  return !ended();
}

// Every piece passed to the page is a script run in the web view, and a fast server sends a
// chunk each half millisecond or quicker, often one per read: pieces are gathered, with
// neighbouring text joined, and passed on at most once per `delivery_interval` (the page draws
// no more often than once a frame anyway). After a pause the first piece goes at once, once the
// reads already waiting have been taken: at the reads' own priority, since a lower one would
// also wait for the window to finish drawing, a frame's time or more while a reply is shown.
void ReplyExchange::hold(ChatEvent event) {
  held_.push_back(std::move(event));
  if (delivery_ != nullptr) return;
  const gint64 since = g_get_monotonic_time() - delivered_at_;
  const gint64 wait_us = since >= delivery_interval_us ? 0 : delivery_interval_us - since;
  delivery_ = g_timeout_source_new(static_cast<guint>((wait_us + 999) / 1000));
  g_source_set_priority(delivery_, wait_us == 0 ? G_PRIORITY_DEFAULT : G_PRIORITY_DEFAULT_IDLE);
  g_source_set_callback(delivery_, on_delivery, this, nullptr);
  g_source_attach(delivery_, context());
}

void ReplyExchange::deliver() {
  drop_delivery();
  if (held_.empty()) return;
  delivered_at_ = g_get_monotonic_time();
  std::vector<ChatEvent> events = std::move(held_);
  held_.clear();
  join_deltas(events);
  if (!sink_.on_event) return;
  for (const ChatEvent& event : events) sink_.on_event(id_, event);
}

void ReplyExchange::drop_delivery() {
  if (delivery_ == nullptr) return;
  g_source_destroy(delivery_);
  g_source_unref(delivery_);
  delivery_ = nullptr;
}

gboolean ReplyExchange::on_delivery(gpointer data) {
  auto& self = *static_cast<ReplyExchange*>(data);
  auto keep = self.shared_from_this();  // the sink may end the exchange
  contained("model reply", [&] { self.deliver(); });
  return G_SOURCE_REMOVE;  // deliver() has destroyed the source already
}

ReplyExchange::~ReplyExchange() { drop_delivery(); }

void ReplyExchange::end(ReplyOutcome outcome) {
  auto self = shared_from_this();  // forget_ drops the client's reference
  if (!stop()) return;
  // What came before the end reaches the page before it.
  deliver();
  if (forget_) forget_();
  if (sink_.on_end) sink_.on_end(id_, outcome);
}

}  // namespace nakhlora
