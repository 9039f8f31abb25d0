/*
 * Carries one HTTP request through libsoup to its end, hands a successful body to the subclass
 * piece by piece, and turns time-outs, redirects, TLS trouble and HTTP errors into reported
 * errors. send() starts an attempt, sent() takes the response, then read_more() and got()
 * alternate until the body ends. A further send() replaces the attempt, and the serial in each
 * Hold lets late answers of the old one be recognised and ignored. Once stop() has set ended_,
 * nothing more is reported. Timers and callbacks run on the shared main context, without locks.
 */
#include "platform/glib/model_exchange.hpp"

#include <algorithm>

#include "core/model_server_replies.hpp"
#include "core/model_server_url.hpp"
#include "core/model_service.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"
#include "platform/glib/contained.hpp"

namespace nakhlora {

namespace {

constexpr gsize read_size = 16 * 1024;

// Keeps the exchange alive until a callback libsoup or GIO owes it has run, and names the
// attempt the callback belongs to: one of an attempt since replaced only lets go.
struct Hold {
  std::shared_ptr<Exchange> self;
  unsigned attempt;
};

// Refuses control characters, line breaks among them, since they would end or split the header
// line. Reading the bytes as unsigned lets those from 0x80 up pass instead of comparing as
// negative.
bool fits_in_header(std::string_view value) {
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// A negative duration would wrap to a huge guint; it becomes 0, which is due at once.
guint milliseconds(std::chrono::milliseconds value) {
  return static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, value.count()));
}

// Destroying detaches the source from its context, and the unref gives up the reference kept since
// it was made. The pointer is null afterwards, so a second call does nothing.
void drop_source(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

// The certificate's first problem, named for the page to explain.
const char* certificate_problem(GTlsCertificateFlags flags) {
  // Several flags can be set together and the order decides: an expired certificate from an
  // unknown issuer is named unknown-ca.
  if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) return "unknown-ca";
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return "bad-identity";
  if (flags & G_TLS_CERTIFICATE_EXPIRED) return "expired";
  if (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) return "not-activated";
  if (flags & G_TLS_CERTIFICATE_REVOKED) return "revoked";
  if (flags & G_TLS_CERTIFICATE_INSECURE) return "insecure";
  return "unreadable";
}

}  // namespace

// A null proxy-resolver makes `direct` go past any proxy, while `proxied` keeps libsoup's default
// resolver.
ExchangeShared::ExchangeShared(ModelClientOptions options_)
    : options(options_),
      context(g_main_context_ref_thread_default()),
      // Time limits are the exchanges' own: libsoup's I/O time-out would cut a model's long
      // first token.
      direct(soup_session_new_with_options("timeout", 0u, "proxy-resolver", nullptr, nullptr)),
      proxied(soup_session_new_with_options("timeout", 0u, nullptr)) {}

ExchangeShared::~ExchangeShared() {
  soup_session_abort(direct);
  soup_session_abort(proxied);
  g_object_unref(direct);
  g_object_unref(proxied);
  g_main_context_unref(context);
}

// What one send owns; a retry starts a new one.
struct Exchange::Attempt {
  SoupMessage* message = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  // Owned, and null until the response headers have come.
  GInputStream* stream = nullptr;
  unsigned serial = 0;
  unsigned status = 0;
  // True for a 2xx status, whose body goes to the subclass; any other body is gathered in
  // error_body.
  bool success = false;
  std::string error_body;

  ~Attempt() {
    // A send or read still pending then finishes with an error, and its callback frees the Hold.
    g_cancellable_cancel(cancellable);
    if (message != nullptr) {
      // Both handlers were connected with a bare pointer to the exchange, and libsoup may keep the
      // message longer than the exchange lives.
      g_signal_handlers_disconnect_matched(message, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                           reinterpret_cast<gpointer>(&Exchange::on_network_event), nullptr);
      g_signal_handlers_disconnect_matched(message, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                           reinterpret_cast<gpointer>(&Exchange::on_wrote_headers), nullptr);
    }
    // Dropping a body stream before its end makes libsoup close the connection: the server sees
    // the hang-up.
    if (stream != nullptr) g_object_unref(stream);
    if (message != nullptr) g_object_unref(message);
    g_object_unref(cancellable);
  }
};

Exchange::Exchange(std::shared_ptr<ExchangeShared> shared, std::string url, std::string api_key)
    : shared_(std::move(shared)), url_(std::move(url)), api_key_(std::move(api_key)) {}

// The timer sources carry a bare pointer to this object, so they must be destroyed with it.
Exchange::~Exchange() { stop(); }

// Drops the previous attempt first, so at most one is current. With a positive delay the request
// is copied into members and begun when wait_ fires. The connect limit starts only then, but a
// deadline already running counts the delay too.
void Exchange::send(const char* method, std::string body, const char* accept, std::chrono::milliseconds delay) {
  if (ended_) return;
  release_attempt();
  if (delay.count() <= 0) {
    begin(method, body, accept);
    return;
  }
  pending_method_ = method;
  pending_body_ = std::move(body);
  pending_accept_ = accept;
  wait_ = g_timeout_source_new(milliseconds(delay));
  g_source_set_callback(wait_, on_wait_over, this, nullptr);
  g_source_attach(wait_, shared_->context);
}

void Exchange::begin(const char* method, const std::string& body, const char* accept) {
  if (!fits_in_header(api_key_)) {
    return fail_soon(reply_error(ReplyErrorKind::invalid_input, "the API key holds characters a request header cannot carry"));
  }
  SoupMessage* message = soup_message_new(method, url_.c_str());
  if (message == nullptr) return fail_soon(reply_error(ReplyErrorKind::invalid_input, "the server address is not a valid URL"));
  // A redirect is shown, never followed: following one would carry the key to another address,
  // past the proxy choice made for this one, and libsoup turns a redirected POST into a GET.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  attempt_ = std::make_unique<Attempt>();
  // Serials do not repeat within an exchange, so a Hold from attempt 1 cannot pass for attempt 2.
  attempt_->serial = ++attempts_;
  attempt_->message = message;
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  soup_message_headers_replace(headers, "Accept", accept);
  if (!api_key_.empty()) soup_message_headers_replace(headers, "Authorization", ("Bearer " + api_key_).c_str());
  if (!body.empty()) {
    // g_bytes_new copies, so the caller's string may go while the request is still being written.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  // A reused connection brings no connection events, so the written headers count as a sign of
  // being connected too.
  g_signal_connect(message, "network-event", G_CALLBACK(on_network_event), this);
  g_signal_connect(message, "wrote-headers", G_CALLBACK(on_wrote_headers), this);
  arm(TimeoutKind::connect);
  // Started by the first attempt and left running by release_attempt(), so a retry gets no fresh
  // limit while it runs. A limit of zero means none.
  if (deadline_ == nullptr && deadline_limit_.count() > 0) {
    deadline_ = g_timeout_source_new(milliseconds(deadline_limit_));
    g_source_set_callback(deadline_, on_deadline, this, nullptr);
    g_source_attach(deadline_, shared_->context);
  }
  // A loopback address names this machine, but a proxy would take it for its own.
  SoupSession* session = is_loopback_url(url_) ? shared_->direct : shared_->proxied;
  // Taken back in on_sent; ModelClient's destructor waits until this count is zero.
  ++shared_->in_flight;
  soup_session_send_async(session, message, G_PRIORITY_DEFAULT, attempt_->cancellable, on_sent,
                          new Hold{shared_from_this(), attempt_->serial});
}

// True for the first caller only, which is what lets a subclass report a single result. ended_ is
// set before the attempt goes, so callbacks brought on by the cancelling find the exchange ended.
bool Exchange::stop() {
  if (ended_) return false;
  ended_ = true;
  release_attempt();
  drop_deadline();
  return true;
}

// Gives the bare type: "Text/Event-Stream; charset=utf-8" comes back as "text/event-stream", as
// libsoup leaves the parameters off. Empty when there is no attempt or no such header.
std::string Exchange::content_type() const {
  if (attempt_ == nullptr || attempt_->message == nullptr) return {};
  const char* type = soup_message_headers_get_content_type(soup_message_get_response_headers(attempt_->message), nullptr);
  if (type == nullptr) return {};
  // Media types are compared without regard to case.
  return ascii_lower(type);
}

// Only records the limit; begin() starts it, so this has to be called before send().
void Exchange::set_deadline(TimeoutKind kind, std::chrono::milliseconds limit, bool until_answer) {
  deadline_kind_ = kind;
  deadline_limit_ = limit;
  deadline_until_answer_ = until_answer;
}

void Exchange::drop_deadline() { drop_source(deadline_); }

// The deadline is left alone because it may span several attempts.
void Exchange::release_attempt() {
  drop_source(timer_);
  drop_source(wait_);
  attempt_.reset();
}

void Exchange::fail(ReplyError error) {
  if (!ended_) on_failure(std::move(error));
}

// Reported from the main loop, never from inside the call that started the exchange.
void Exchange::fail_soon(ReplyError error) {
  release_attempt();
  // wait_ serves both a delayed send and a reported failure; a value here tells on_wait_over which
  // of them it is.
  pending_failure_ = std::move(error);
  wait_ = g_idle_source_new();
  g_source_set_callback(wait_, on_wait_over, this, nullptr);
  g_source_attach(wait_, shared_->context);
}

// Replaces the running timer, so one limit applies at a time: connect, then first byte, then
// silence.
void Exchange::arm(TimeoutKind kind) {
  drop_source(timer_);
  const ModelClientOptions& o = shared_->options;
  const auto limit = kind == TimeoutKind::connect      ? o.connect_timeout
                     : kind == TimeoutKind::first_byte ? o.first_byte_timeout
                                                       : o.silence_timeout;
  timer_kind_ = kind;
  timer_ = g_timeout_source_new(milliseconds(limit));
  g_source_set_callback(timer_, on_timer, this, nullptr);
  g_source_attach(timer_, shared_->context);
}

void Exchange::connected() {
  // Several signs of a connection may come for one attempt. Only the first moves the timer on;
  // without the check a later one would restart the first-byte limit.
  if (timer_kind_ == TimeoutKind::connect) arm(TimeoutKind::first_byte);
}

void Exchange::read_more() {
  ++shared_->in_flight;
  g_input_stream_read_bytes_async(attempt_->stream, read_size, G_PRIORITY_DEFAULT, attempt_->cancellable, on_read,
                                  new Hold{shared_from_this(), attempt_->serial});
}

void Exchange::sent(unsigned serial, GInputStream* stream, GError* error) {
  // The stream belongs to this call even when its attempt has been replaced, so it is released
  // here.
  if (ended_ || attempt_ == nullptr || attempt_->serial != serial) {
    if (stream != nullptr) g_object_unref(stream);
    return;
  }
  if (stream == nullptr) {
    // The message is gone with the failure; its text names the host at most, never the key.
    ReplyError failure = reply_error(ReplyErrorKind::connection, error != nullptr ? error->message : "the request failed");
    // An error of the TLS domain without any certificate flag set is still reported as a
    // certificate problem, named "unreadable".
    if (error != nullptr && error->domain == G_TLS_ERROR) {
      failure.kind = ReplyErrorKind::certificate;
      failure.certificate = certificate_problem(soup_message_get_tls_peer_certificate_errors(attempt_->message));
    }
    return fail(std::move(failure));
  }
  attempt_->stream = stream;
  attempt_->status = soup_message_get_status(attempt_->message);
  attempt_->success = attempt_->status >= 200 && attempt_->status <= 299;
  // The headers are here, so a deadline meant only for the wait ends; one meant for the whole
  // reply runs on through the body.
  if (deadline_until_answer_) drop_deadline();
  if (attempt_->status >= 300 && attempt_->status <= 399) {
    SoupMessageHeaders* headers = soup_message_get_response_headers(attempt_->message);
    // A 3xx without a Location, as a 304 may be, goes on below and ends as an ordinary HTTP error.
    if (const char* location = soup_message_headers_get_one(headers, "Location")) {
      return redirected(attempt_->status, location);
    }
  }
  // Does nothing when a signal has moved the timer on already. The first-byte limit keeps running
  // until the first piece of body, not just the headers.
  connected();
  read_more();
}

void Exchange::got(unsigned serial, GBytes* bytes, GError* error) {
  if (ended_ || attempt_ == nullptr || attempt_->serial != serial) return;
  gsize size = 0;
  const char* data = bytes != nullptr ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  if (attempt_->success) {
    // Zero bytes without an error mark the proper end of the body; an error means that it broke
    // off, and the subclass is told so.
    if (error != nullptr || size == 0) return on_body_end(error == nullptr);
    arm(TimeoutKind::silence);
    // The view points into `bytes`, which on_read releases after this call, so a subclass has to
    // copy what it keeps.
    on_body(std::string_view(data, size));
    // on_body may have ended the exchange, as ListExchange does for an oversized list, and the
    // attempt is then gone.
    if (!ended_ && attempt_ != nullptr) read_more();
    return;
  }
  // An error body that breaks off still says what it said so far.
  if (error != nullptr || size == 0) return error_body_done();
  arm(TimeoutKind::silence);
  // Takes only what still fits: with 100 bytes left, a 16 KiB piece adds 100. The subtraction
  // cannot wrap, because a full body stops the reading just below.
  attempt_->error_body.append(data, std::min(size, max_error_body - attempt_->error_body.size()));
  if (attempt_->error_body.size() >= max_error_body) return error_body_done();
  read_more();
}

void Exchange::redirected(unsigned status, const char* location) {
  // Named resolved against this request's address, so that the user sees where it would go.
  std::string target = location;
  // A relative Location such as /v2/models gains this request's scheme and host. If either address
  // does not parse, the text stays as the server sent it.
  if (GUri* base = g_uri_parse(url_.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    if (GUri* resolved = g_uri_parse_relative(base, location, G_URI_FLAGS_NONE, nullptr)) {
      char* text = g_uri_to_string(resolved);
      target = text;
      g_free(text);
      g_uri_unref(resolved);
    }
    g_uri_unref(base);
  }
  ReplyError error = reply_error(ReplyErrorKind::redirect, std::to_string(status) + " → " + target, status);
  error.message = shown_server_text(error.message, api_key_);
  // Offered as the address to use instead: masked, but never cut as a shown text is.
  error.location = make_valid_utf8(without_key(target, api_key_));
  fail(std::move(error));
}

void Exchange::error_body_done() {
  const unsigned status = attempt_->status;
  // A server that echoes the request back must not put the key into what the user is shown.
  std::string message = server_error_message(attempt_->error_body, api_key_);
  // A body that yields no message falls back to the status's standard phrase, such as Not Found
  // for 404.
  if (message.empty()) message = soup_status_get_phrase(status) != nullptr ? soup_status_get_phrase(status) : "";
  std::optional<std::chrono::seconds> retry_after;
  if (const char* header = soup_message_headers_get_one(soup_message_get_response_headers(attempt_->message), "Retry-After")) {
    retry_after = parse_retry_after(header);
  }
  // This frees the message, so status, text and Retry-After are taken out before it. The handler
  // then starts without an attempt and may call send() again.
  release_attempt();
  on_http_error(status, std::move(message), retry_after);
}

void Exchange::on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the Hold made in begin(). It may be the last reference to the exchange, so it must
  // last until the end of this function.
  std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
  Exchange& self = *hold->self;
  // Counted down before anything else, so that answers to a replaced attempt are counted as well.
  --self.shared_->in_flight;
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  contained("model server request", [&] { self.sent(hold->attempt, stream, error); });
  if (error != nullptr) g_error_free(error);
}

void Exchange::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
  Exchange& self = *hold->self;
  --self.shared_->in_flight;
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  // `bytes` and `error` are only lent to got(); they are freed below even when an exception was
  // stopped here.
  contained("model server response", [&] { self.got(hold->attempt, bytes, error); });
  if (bytes != nullptr) g_bytes_unref(bytes);
  if (error != nullptr) g_error_free(error);
}

void Exchange::on_network_event(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer data) {
  // Earlier events, such as resolving the name, leave the connect limit running.
  if (event == G_SOCKET_CLIENT_COMPLETE) static_cast<Exchange*>(data)->connected();
}

void Exchange::on_wrote_headers(SoupMessage*, gpointer data) { static_cast<Exchange*>(data)->connected(); }

void Exchange::time_out(TimeoutKind kind) {
  auto hold = shared_from_this();  // reporting may drop the client's reference
  contained("model server time-out", [&] {
    ReplyError error = reply_error(ReplyErrorKind::timeout, "the model server did not answer in time");
    if (kind == TimeoutKind::connect) error.message = "no connection to the model server in time";
    if (kind == TimeoutKind::silence) error.message = "the model server stopped sending";
    if (kind == TimeoutKind::overall) error.message = "the reply took longer than any reply may";
    error.timeout = kind;
    fail(std::move(error));
  });
}

gboolean Exchange::on_timer(gpointer data) {
  auto& self = *static_cast<Exchange*>(data);
  self.time_out(self.timer_kind_);
  return G_SOURCE_REMOVE;  // stop() has destroyed the source already
}

gboolean Exchange::on_deadline(gpointer data) {
  auto& self = *static_cast<Exchange*>(data);
  self.time_out(self.deadline_kind_);
  return G_SOURCE_REMOVE;
}

gboolean Exchange::on_wait_over(gpointer data) {
  auto& self = *static_cast<Exchange*>(data);
  // Reporting a failure may drop the client's reference while this function still uses the
  // exchange.
  auto hold = self.shared_from_this();
  // Returning G_SOURCE_REMOVE detaches the source, so only the reference is given up here. wait_
  // must be null before the calls below, since begin() can fail and set a new one.
  g_source_unref(self.wait_);
  self.wait_ = nullptr;
  contained("model server request", [&] {
    if (self.pending_failure_) {
      ReplyError error = std::move(*self.pending_failure_);
      // Cleared before reporting, so that a later delayed send is not taken for this failure.
      self.pending_failure_.reset();
      return self.fail(std::move(error));
    }
    self.begin(self.pending_method_.c_str(), self.pending_body_, self.pending_accept_.c_str());
  });
  return G_SOURCE_REMOVE;
}

}  // namespace nakhlora
