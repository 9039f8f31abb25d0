// What the page's promise for one bridge message gets: a JSON value, a rejection text, or
// nothing at all.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace nakhlora {

class Reply {
 public:
  enum class Kind { resolve, reject, ignore };

  static Reply resolved(nlohmann::json value) { return Reply(Kind::resolve, std::move(value), {}); }
  static Reply rejected(std::string message) { return Reply(Kind::reject, nullptr, std::move(message)); }
  static Reply ignored() { return Reply(Kind::ignore, nullptr, {}); }

  Kind kind() const { return kind_; }
  const nlohmann::json& value() const { return value_; }
  const std::string& error() const { return error_; }
  // The resolved value as JSON text; bad UTF-8 in strings becomes U+FFFD rather than failing.
  std::string value_text() const {
    return value_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

 private:
  Reply(Kind kind, nlohmann::json value, std::string error)
      : kind_(kind), value_(std::move(value)), error_(std::move(error)) {}
  Kind kind_;
  nlohmann::json value_;
  std::string error_;
};

// Called exactly once per message, on the main thread: before the bridge's handle() returns, or
// later when the host finishes an operation that completes asynchronously.
using Responder = std::function<void(Reply)>;

}  // namespace nakhlora
