/*
 * Turns the outcome of a model request into fixed names and kinds, and reads two hints from the
 * server's answer: how long to wait, and whether the usage option was refused. The functions are
 * pure and share no state.
 */
#include "core/model_reply.hpp"

#include <cstdint>

namespace nakhlora {

std::string_view reply_error_kind_name(ReplyErrorKind kind) {
  switch (kind) {
    case ReplyErrorKind::connection: return "connection";
    case ReplyErrorKind::unauthorized: return "unauthorized";
    case ReplyErrorKind::not_found: return "not_found";
    case ReplyErrorKind::rate_limited: return "rate_limited";
    case ReplyErrorKind::server: return "server";
    case ReplyErrorKind::http: return "http";
    case ReplyErrorKind::stream_error: return "stream_error";
    case ReplyErrorKind::timeout: return "timeout";
    case ReplyErrorKind::invalid_input: return "invalid_input";
    case ReplyErrorKind::redirect: return "redirect";
    case ReplyErrorKind::certificate: return "certificate";
    case ReplyErrorKind::cancelled: return "cancelled";
  }
  // Reached only by a value outside the enumerators, since each of those returns above.
  return "http";
}

std::string_view timeout_kind_name(TimeoutKind kind) {
  switch (kind) {
    case TimeoutKind::connect: return "connect";
    case TimeoutKind::first_byte: return "first_byte";
    case TimeoutKind::silence: return "silence";
    case TimeoutKind::overall: return "overall";
  }
  return "silence";
}

// Statuses without a case of their own, such as 400 or 302, end as `http`.
ReplyErrorKind error_kind_for_status(unsigned status) {
  if (status == 401 || status == 403) return ReplyErrorKind::unauthorized;
  if (status == 404) return ReplyErrorKind::not_found;
  if (status == 429) return ReplyErrorKind::rate_limited;
  if (status >= 500 && status <= 599) return ReplyErrorKind::server;
  return ReplyErrorKind::http;
}

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 9) return std::nullopt;  // nine digits: years, and no overflow
  std::int64_t seconds = 0;
  for (char c : value) {
    // A sign, a decimal point, an inner space or a date's letters reject the whole value, so "-5"
    // and "1.5" give nothing.
    if (c < '0' || c > '9') return std::nullopt;
    // "120" builds up as 1, 12, 120.
    seconds = seconds * 10 + (c - '0');
  }
  return std::chrono::seconds(seconds);
}

// A case-sensitive search of free text: either name anywhere in the message is enough.
bool refuses_stream_options(std::string_view message) {
  return message.find("stream_options") != std::string_view::npos ||
         message.find("include_usage") != std::string_view::npos;
}

}  // namespace nakhlora
