// How a request to the user's model server ended, in terms the chat can show: the kinds of
// failure the user can act on differently (check the address, the key, the model name, wait),
// with the HTTP status and the server's own words. No libsoup here: the bridge reports these.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nakhlora {

enum class ReplyErrorKind {
  connection,     // refused, name not found, TLS, reset before an answer
  unauthorized,   // 401, 403
  not_found,      // 404: usually a model the server does not have
  rate_limited,   // 429
  server,         // 5xx
  http,           // any other status that is not a success
  stream_error,   // the server reported an error inside the stream, or the stream was unreadable
  timeout,
  invalid_input,  // an address or key that cannot be sent at all
  redirect,       // the server sent the request elsewhere; never followed
  certificate,    // the server's TLS certificate was refused
  cancelled,      // the user stopped a request that has no reply of its own (a model list)
};

enum class TimeoutKind {
  connect,     // no connection
  first_byte,  // connected, but no answer began
  silence,     // the answer began and then stopped
  overall,     // the whole reply took longer than any reply may
};

struct ReplyError {
  ReplyErrorKind kind;
  std::string message;                          // the server's own words when it gave some
  unsigned status = 0;                          // HTTP status; 0 when none came
  std::optional<TimeoutKind> timeout;           // set for ReplyErrorKind::timeout
  std::optional<std::chrono::seconds> retry_after;  // a 429's Retry-After, when it had one
  std::string location;     // a redirect's new address, resolved; empty otherwise
  std::string certificate;  // what is wrong with a refused certificate ("unknown-ca", ...)
  bool operator==(const ReplyError&) const = default;
};

struct ReplyCompleted {
  bool operator==(const ReplyCompleted&) const = default;
};
struct ReplyInterrupted {  // the stream ended without the server saying it was done
  bool operator==(const ReplyInterrupted&) const = default;
};
struct ReplyCancelled {
  bool operator==(const ReplyCancelled&) const = default;
};

using ReplyOutcome = std::variant<ReplyCompleted, ReplyInterrupted, ReplyCancelled, ReplyError>;

inline ReplyError reply_error(ReplyErrorKind kind, std::string message, unsigned status = 0) {
  return ReplyError{kind, std::move(message), status, std::nullopt, std::nullopt, {}, {}};
}

std::string_view reply_error_kind_name(ReplyErrorKind kind);
std::string_view timeout_kind_name(TimeoutKind kind);

// The kind an unsuccessful HTTP status is reported as.
ReplyErrorKind error_kind_for_status(unsigned status);

// A Retry-After header in its delay-seconds form. Nothing for the date form, which model servers
// do not send, and for anything that is not a plain non-negative number.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value);

// Whether a 400's message says the server refused the usage option, so that asking again
// without it can succeed.
bool refuses_stream_options(std::string_view message);

}  // namespace nakhlora
