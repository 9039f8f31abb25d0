// The body of a bridge message: {"cmd": "family.operation", "args": {...}}, checked for size and
// depth before it is parsed at all.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace nakhlora {

struct Envelope {
  std::string command;
  nlohmann::json args;  // an empty object when the body has none; any JSON value otherwise
};

// The body's command and arguments, or the text the message is rejected with. Members other
// than `cmd` and `args` are ignored.
std::variant<Envelope, std::string> parse_envelope(std::string_view body);

}  // namespace nakhlora
