/*
 * Translates between JSON texts and the values the host works with. Reading is strict and reports
 * bad input as an empty optional, while writing replaces invalid UTF-8 instead of throwing.
 */
#include "platform/win32/channel_messages.hpp"

namespace nakhlora::win32 {

std::optional<ChannelMessage> read_channel_message(std::string_view json) {
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so fails the next check.
  const auto message = nlohmann::json::parse(json, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  const auto text = message.find("text");
  // An id such as -1, 1.5 or "7" is refused; 7 passes.
  if (id == message.end() || !id->is_number_unsigned() || text == message.end() || !text->is_string()) {
    return std::nullopt;
  }
  return ChannelMessage{id->get<std::uint64_t>(), text->get<std::string>()};
}

std::string channel_answer(std::uint64_t id, const Reply& reply) {
  nlohmann::json answer = {{"id", id}};
  switch (reply.kind()) {
    // The JSON text goes in as a string: for id 7 and the text [1], the answer is
    // {"id":7,"value":"[1]"}.
    case Reply::Kind::resolve: answer["value"] = reply.value_text(); break;
    case Reply::Kind::reject: answer["error"] = reply.error(); break;
    case Reply::Kind::ignore: break;
  }
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string channel_callback(std::uint64_t callback, const nlohmann::json& argument) {
  // The payload travels as data, never as script text.
  const nlohmann::json message = {
      {"callback", callback}, {"payload", argument.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}};
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace nakhlora::win32
