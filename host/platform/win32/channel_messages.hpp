// The web messages between scripts/webview2_channel.js and the host, as JSON texts: the page sends
// {id, text}; the host answers {id, value} (the reply's JSON text), {id, error} or {id} (a message
// the bridge ignores), and runs a page callback with {callback, payload}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/reply.hpp"

namespace nakhlora::win32 {

struct ChannelMessage {
  std::uint64_t id;
  std::string text;  // what the bridge reads
};

// Nothing for anything but a channel message: the channel gives no answer to those.
std::optional<ChannelMessage> read_channel_message(std::string_view json);

std::string channel_answer(std::uint64_t id, const Reply& reply);

std::string channel_callback(std::uint64_t callback, const nlohmann::json& argument);

}  // namespace nakhlora::win32
