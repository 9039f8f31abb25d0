/*
 * Builds the JSON body of a streamed chat request and converts roles to and from their names. Both
 * directions use role_name, so they cannot disagree.
 */
#include "core/chat_request.hpp"

#include <nlohmann/json.hpp>

namespace nakhlora {

namespace {

std::string_view role_name(Role role) {
  switch (role) {
    case Role::system: return "system";
    case Role::user: return "user";
    case Role::assistant: return "assistant";
  }
  return "user";
}

}  // namespace

std::optional<Role> parse_role(std::string_view name) {
  // A new Role must be added to this list too, or its name will not parse.
  for (Role role : {Role::system, Role::user, Role::assistant}) {
    if (name == role_name(role)) return role;
  }
  return std::nullopt;
}

std::string chat_request_body(std::string_view model, std::span<const ChatMessage> messages, bool include_usage) {
  nlohmann::json list = nlohmann::json::array();
  for (const ChatMessage& message : messages) {
    list.push_back({{"role", role_name(message.role)}, {"content", message.content}});
  }
  nlohmann::json body = {{"model", model}, {"messages", std::move(list)}, {"stream", true}};
  if (include_usage) body["stream_options"] = {{"include_usage", true}};
  // Written compactly on one line; the default error handler would throw on invalid UTF-8.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace nakhlora
