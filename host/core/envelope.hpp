// The body of a bridge message: {"cmd": "family.operation", "args": {...}}, checked for size and
// depth before it is parsed at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/limits.hpp"

namespace nakhlora {

struct Envelope {
  std::string command;
  nlohmann::json args;  // an empty object when the body has none; any JSON value otherwise
};

// Larger bodies are refused before parsing: messages are parsed on the main thread, and 64 MiB
// hold the window still for seconds, while no command needs more than a few kilobytes.
inline constexpr std::size_t max_body_bytes = limits::bridge_message_bytes;

// The rejection of a body larger than max_body_bytes.
std::string too_large_message();

// The body's command and arguments, or the text the message is rejected with. Members other
// than `cmd` and `args` are ignored.
std::variant<Envelope, std::string> parse_envelope(std::string_view body);

}  // namespace nakhlora
