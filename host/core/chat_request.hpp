// The body of a streamed chat completion request, in the shape every OpenAI-compatible server
// accepts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nakhlora {

// Only these: "tool" and "developer" are not understood by every server, and the chat has no use
// for them.
enum class Role { system, user, assistant };

std::optional<Role> parse_role(std::string_view name);

struct ChatMessage {
  Role role;
  std::string content;
};

// {"model", "messages", "stream": true} and, with `include_usage`, "stream_options" asking for
// the token counts. Some servers answer 400 to "stream_options"; the client then asks again
// without it. Bytes that are not UTF-8 become U+FFFD.
std::string chat_request_body(std::string_view model, std::span<const ChatMessage> messages, bool include_usage);

}  // namespace nakhlora
