// The host's side of the web-message channel; web/tests/unit/webview2Channel.test.ts holds the
// page's side to the same shapes.
#include "platform/win32/channel_messages.hpp"

#include <gtest/gtest.h>

namespace nakhlora::win32 {
namespace {

using nlohmann::json;

TEST(ChannelMessages, OnlyAnIdAndATextAreAMessage) {
  const auto message = read_channel_message(R"({"id":7,"text":"key\n{\"cmd\":\"app.version\"}"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 7u);
  EXPECT_EQ(message->text, "key\n{\"cmd\":\"app.version\"}");
  for (const char* other : {R"("text")", R"({"id":7})", R"({"text":"t"})", R"({"id":-1,"text":"t"})",
                            R"({"id":1.5,"text":"t"})", R"({"id":"7","text":"t"})", R"({"id":7,"text":{"cmd":1}})",
                            R"([7,"t"])", "not json", ""}) {
    EXPECT_FALSE(read_channel_message(other)) << other;
  }
}

TEST(ChannelMessages, AnswersCarryTheIdAndOneOfValueOrError) {
  EXPECT_EQ(json::parse(channel_answer(3, Reply::resolved({{"a", "ü"}}))), json({{"id", 3}, {"value", R"({"a":"ü"})"}}));
  EXPECT_EQ(json::parse(channel_answer(4, Reply::resolved(nullptr))), json({{"id", 4}, {"value", "null"}}));
  EXPECT_EQ(json::parse(channel_answer(5, Reply::rejected("not allowed"))), json({{"id", 5}, {"error", "not allowed"}}));
  EXPECT_EQ(json::parse(channel_answer(6, Reply::ignored())), json({{"id", 6}}));
  // Text that is not UTF-8 cannot break the message.
  EXPECT_NO_THROW(json::parse(channel_answer(8, Reply::rejected("bad \xff byte"))));
}

TEST(ChannelMessages, ACallbackCarriesItsPayloadAsText) {
  const json message = json::parse(channel_callback(12, {{"event", "x"}, {"payload", "</script>\u2028"}}));
  EXPECT_EQ(message["callback"], 12);
  ASSERT_TRUE(message["payload"].is_string());
  EXPECT_EQ(json::parse(message["payload"].get<std::string>()), json({{"event", "x"}, {"payload", "</script>\u2028"}}));
}

}  // namespace
}  // namespace nakhlora::win32
