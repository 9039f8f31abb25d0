/*
 * Compares the request body built for a chat with the JSON expected for it, and checks which role
 * names parse. Bodies are parsed before they are compared, so key order and spacing do not matter,
 * but an extra or missing field fails.
 */
#include "core/chat_request.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace nakhlora {
namespace {

using nlohmann::json;

TEST(ChatRequestBody, HasExactlyTheFieldsEveryServerTakes) {
  // Quotes, a line break, backticks and Arabic have to survive JSON escaping, and the empty last
  // message has to stay in the list.
  const std::vector<ChatMessage> conversation = {{Role::system, "أجب بإيجاز"},
                                                 {Role::user, "ما هي \"النخلة\"؟\n```"},
                                                 {Role::assistant, "شجرة."},
                                                 {Role::user, ""}};
  const json messages = json::parse(R"([
    {"role": "system", "content": "أجب بإيجاز"},
    {"role": "user", "content": "ما هي \"النخلة\"؟\n```"},
    {"role": "assistant", "content": "شجرة."},
    {"role": "user", "content": ""}])");
  // Without include_usage the stream_options key has to be absent, not set to false. In the last
  // case the bytes ff and c3 are not complete UTF-8, and each is expected back as U+FFFD, the
  // bytes EF BF BD.
  struct Case {
    std::string_view model;
    std::vector<ChatMessage> messages;
    bool include_usage;
    json body;
  } cases[] = {
      {"llama3.2:3b", conversation, true,
       {{"model", "llama3.2:3b"}, {"messages", messages}, {"stream", true}, {"stream_options", {{"include_usage", true}}}}},
      {"llama3.2:3b", conversation, false, {{"model", "llama3.2:3b"}, {"messages", messages}, {"stream", true}}},
      {"", {}, false, {{"model", ""}, {"messages", json::array()}, {"stream", true}}},
      {"m\xff", {{Role::user, "a\xc3"}}, false,
       {{"model", "m\xEF\xBF\xBD"}, {"messages", {{{"role", "user"}, {"content", "a\xEF\xBF\xBD"}}}}, {"stream", true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::parse(chat_request_body(c.model, c.messages, c.include_usage)), c.body) << c.body.dump();
  }
}

TEST(ChatRequestBody, RolesComeFromTheFixedSetOnly) {
  EXPECT_EQ(parse_role("system"), Role::system);
  EXPECT_EQ(parse_role("user"), Role::user);
  EXPECT_EQ(parse_role("assistant"), Role::assistant);
  // Matching is exact: a capital letter or a trailing space is enough to make a role unknown.
  for (std::string_view other : {"tool", "developer", "function", "User", "user ", ""}) {
    EXPECT_EQ(parse_role(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace nakhlora
