// One streamed reply: the chat request sent, its server-sent events read into chat events for
// the sink, the retries a server's refusal allows, and exactly one outcome at the end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/sse_parser.hpp"
#include "platform/glib/model_exchange.hpp"

namespace nakhlora {

class ReplyExchange final : public Exchange {
 public:
  // `forget` is called once, when the reply ends, before the sink hears of it.
  ReplyExchange(std::shared_ptr<ExchangeShared> shared, std::string request_id, std::string base_url,
                std::string api_key, std::string model, std::vector<ChatMessage> messages, ReplySink sink,
                std::function<void()> forget);

  ~ReplyExchange() override;

  void start();
  void cancel() { end(ReplyCancelled{}); }

 private:
  void send_request(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  void on_body(std::string_view bytes) override;
  void on_body_end(bool clean) override;
  void on_http_error(unsigned status, std::string message, std::optional<std::chrono::seconds> retry_after) override;
  void on_failure(ReplyError error) override { end(std::move(error)); }

  void take(const SseBatch& batch, bool last);
  // An answer that is not a stream: a whole chat completion as JSON, or something else.
  void take_whole(bool clean);
  bool pass(ChatEvent event);  // false once the reply has ended
  void hold(ChatEvent event);
  void deliver();
  void drop_delivery();
  static gboolean on_delivery(gpointer data);
  void end(ReplyOutcome outcome);

  static constexpr gint64 delivery_interval_us = 16000;

  // How the body under way is read, decided by its type when it begins.
  enum class Body { unknown, stream, whole_json, other };

  std::string id_;
  std::string model_;
  std::vector<ChatMessage> messages_;
  ReplySink sink_;
  std::function<void()> forget_;
  SseParser sse_;
  ChatStream chat_;
  bool include_usage_ = true;
  bool retried_without_usage_ = false;
  bool retried_after_wait_ = false;
  bool finished_ = false;  // a finish reason came: the answer is whole even without [DONE]
  Body body_ = Body::unknown;
  std::string whole_;          // a non-streamed answer, bounded
  std::size_t reply_bytes_ = 0;  // text and reasoning passed so far
  std::vector<ChatEvent> held_;  // passed, not yet delivered to the sink
  gint64 delivered_at_ = 0;
  GSource* delivery_ = nullptr;
};

}  // namespace nakhlora
