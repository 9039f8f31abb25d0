// One request to the model server on the main loop, under the client's time limits: sending,
// reading the body as it comes, the bounded read of an error body, and turning libsoup's
// failures into ReplyErrors. What the body means is left to the subclass.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/model_reply.hpp"
#include "platform/glib/model_client.hpp"

namespace nakhlora {

// What the client's requests share; outlives the client while libsoup still holds a request.
struct ExchangeShared {
  explicit ExchangeShared(ModelClientOptions options);
  ~ExchangeShared();
  ExchangeShared(const ExchangeShared&) = delete;
  ExchangeShared& operator=(const ExchangeShared&) = delete;

  ModelClientOptions options;
  GMainContext* context;
  SoupSession* direct;   // this machine's servers: never through a proxy
  SoupSession* proxied;  // everything else: the system's proxy settings
  std::size_t in_flight = 0;  // libsoup and GIO operations whose callback has not run yet
};

class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::shared_ptr<ExchangeShared> shared, std::string url, std::string api_key);
  virtual ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Stops without telling anyone: the client is going away.
  void abandon() { stop(); }
  bool ended() const { return ended_; }

  // Error bodies are read up to this much: enough for any message, and bounded.
  static constexpr std::size_t max_error_body = 64 * 1024;

 protected:
  // Sends `method` with `body` as JSON when not empty; now, or after `delay`.
  void send(const char* method, std::string body, const char* accept,
            std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  const ModelClientOptions& options() const { return shared_->options; }
  const std::string& api_key() const { return api_key_; }
  // The current answer's media type ("text/event-stream"), empty when it named none.
  std::string content_type() const;

  // A limit on the exchange as a whole, across its retries, reported as a time-out of `kind`:
  // until the first answer's headers when `until_answer`, otherwise until the exchange ends.
  void set_deadline(TimeoutKind kind, std::chrono::milliseconds limit, bool until_answer);
  GMainContext* context() const { return shared_->context; }

  // Ends the exchange: timers go, the connection is dropped mid-body. False when it had ended.
  bool stop();

  // A success's body, piece by piece; stop() in here ends the reading.
  virtual void on_body(std::string_view bytes) = 0;
  // The body ended: `clean` at its end, otherwise the connection broke.
  virtual void on_body_end(bool clean) = 0;
  // An unsuccessful status, with the server's message and the Retry-After it asked for. The
  // exchange is still open: send() again to retry, or stop() and report.
  virtual void on_http_error(unsigned status, std::string message, std::optional<std::chrono::seconds> retry_after) = 0;
  // No answer: a connection failure, a time-out, or input that cannot be sent. The subclass
  // stops the exchange and reports.
  virtual void on_failure(ReplyError error) = 0;

 private:
  struct Attempt;

  void begin(const char* method, const std::string& body, const char* accept);
  void fail(ReplyError error);
  void fail_soon(ReplyError error);
  void arm(TimeoutKind kind);
  void drop_deadline();
  void redirected(unsigned status, const char* location);
  void connected();
  void read_more();
  void sent(unsigned attempt, GInputStream* stream, GError* error);
  void got(unsigned attempt, GBytes* bytes, GError* error);
  void error_body_done();
  void release_attempt();

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data);
  static void on_read(GObject* source, GAsyncResult* result, gpointer data);
  static void on_network_event(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer data);
  static void on_wrote_headers(SoupMessage*, gpointer data);
  static gboolean on_timer(gpointer data);
  static gboolean on_deadline(gpointer data);
  void time_out(TimeoutKind kind);
  static gboolean on_wait_over(gpointer data);

  std::shared_ptr<ExchangeShared> shared_;
  std::string url_;
  std::string api_key_;
  std::unique_ptr<Attempt> attempt_;
  GSource* timer_ = nullptr;
  TimeoutKind timer_kind_ = TimeoutKind::connect;
  GSource* deadline_ = nullptr;
  TimeoutKind deadline_kind_ = TimeoutKind::overall;
  std::chrono::milliseconds deadline_limit_{0};
  bool deadline_until_answer_ = false;
  GSource* wait_ = nullptr;  // a retry's delay, or a failure reported from the main loop
  std::optional<ReplyError> pending_failure_;
  std::string pending_method_, pending_body_, pending_accept_;
  unsigned attempts_ = 0;
  bool ended_ = false;
};

}  // namespace nakhlora
