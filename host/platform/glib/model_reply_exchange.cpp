#include "platform/glib/model_reply_exchange.hpp"

#include "core/json_text.hpp"
#include "core/limits.hpp"
#include "core/model_server_replies.hpp"
#include "core/model_server_url.hpp"
#include "platform/glib/contained.hpp"

namespace nakhlora {

namespace {

using nlohmann::json;

// The text of `delta`, when it is one of the answer's or the reasoning's.
std::string* delta_text(ChatEvent& event) {
  if (auto* text = std::get_if<TextDelta>(&event)) return &text->text;
  if (auto* text = std::get_if<ReasoningDelta>(&event)) return &text->text;
  return nullptr;
}

// The length of the longest start of `text` no longer than `limit` that ends between characters.
std::size_t cut_between_characters(std::string_view text, std::size_t limit) {
  std::size_t cut = std::min(limit, text.size());
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// A chat completion sent whole, as a server does that ignores `stream`: the events its stream
// would have carried, or nothing when it is not one.
std::optional<std::vector<ChatEvent>> whole_completion(std::string_view body) {
  const std::optional<json> parsed = parse_json(body, 64);
  if (!parsed) return std::nullopt;
  const json* choices = json_member(*parsed, "choices");
  if (choices == nullptr || !choices->is_array() || choices->empty()) return std::nullopt;
  const json* message = json_member(choices->front(), "message");
  if (message == nullptr) return std::nullopt;
  // Fed to the stream reader as the one chunk of a stream, so that reasoning, <think> and usage
  // come out as they would have streamed.
  json chunk = {{"choices", json::array({{{"delta", *message}, {"finish_reason", choices->front().value("finish_reason", json())}}})}};
  if (const json* usage = json_member(*parsed, "usage")) chunk["usage"] = *usage;
  if (const json* timings = json_member(*parsed, "timings")) chunk["timings"] = *timings;
  ChatStream stream;
  std::vector<ChatEvent> events = stream.feed(chunk.dump());
  for (ChatEvent& event : stream.finish().events) events.push_back(std::move(event));
  return events;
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
      forget_(std::move(forget)) {
  set_deadline(TimeoutKind::overall, options().overall_timeout, false);
}

void ReplyExchange::start() { send_request(); }

void ReplyExchange::send_request(std::chrono::milliseconds delay) {
  sse_ = SseParser();
  chat_ = ChatStream();
  body_ = Body::unknown;
  whole_.clear();
  send("POST", chat_request_body(model_, messages_, include_usage_), "text/event-stream", delay);
}

void ReplyExchange::on_body(std::string_view bytes) {
  if (body_ == Body::unknown) {
    const std::string type = content_type();
    // A server that names no type is taken at its word that it streams.
    body_ = type.empty() || type == "text/event-stream" ? Body::stream
            : type == "application/json"                ? Body::whole_json
                                                        : Body::other;
    if (body_ == Body::other) {
      return end(reply_error(ReplyErrorKind::http, shown_server_text("the server answered with " + type + " rather than a stream", api_key()), 200));
    }
  }
  if (body_ == Body::stream) return take(sse_.feed(bytes), false);
  if (whole_.size() + bytes.size() > limits::message_bytes + 64 * 1024) {
    return end(reply_error(ReplyErrorKind::http, "the server answered with JSON larger than a reply may be", 200));
  }
  whole_.append(bytes);
}

void ReplyExchange::take_whole(bool clean) {
  if (!clean) return end(ReplyInterrupted{});
  if (auto events = whole_completion(whole_)) {
    for (ChatEvent& event : *events) {
      if (!pass(std::move(event))) return;
    }
    return end(ReplyCompleted{});
  }
  std::string message = server_error_message(whole_, api_key());
  if (message.empty()) message = "the server answered with JSON that holds no reply";
  end(reply_error(ReplyErrorKind::http, std::move(message), 200));
}

void ReplyExchange::on_body_end(bool clean) {
  if (body_ == Body::whole_json) return take_whole(clean);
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
    // The page says why nothing comes meanwhile.
    hold(RetryWait{retry_after->count()});
    return send_request(*retry_after);
  }
  ReplyError error = reply_error(error_kind_for_status(status), std::move(message), status);
  if (status == 429) error.retry_after = retry_after;
  end(std::move(error));
}

void ReplyExchange::take(const SseBatch& batch, bool last) {
  for (const SseEvent& event : batch.events) {
    if (event.type == "error") {
      std::string message = server_error_message(event.data, api_key());
      if (message.empty()) message = "the server reported an error without a message";
      return end(reply_error(ReplyErrorKind::stream_error, std::move(message), 200));
    }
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
    end(reply_error(ReplyErrorKind::stream_error, shown_server_text(error->message, api_key()), 200));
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
  if (std::string* text = delta_text(event)) {
    // The host cuts a reply at the largest message there may be, before the page sees more: a
    // server that never stops cannot fill the page.
    const std::size_t room = limits::message_bytes - reply_bytes_;
    if (text->size() >= room) {
      text->resize(cut_between_characters(*text, room));
      if (!text->empty()) hold(std::move(event));
      hold(Finish{"length"});
      end(ReplyCompleted{});
      return false;
    }
    reply_bytes_ += text->size();
  }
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
