/*
 * Feeds server answers to the functions that turn them into model lists and error texts, and
 * compares what the user would see. Lists are checked for shape, order and size, errors for where
 * the message is found. The later tests check that bounding a text and masking the key work
 * together: a key that straddles the cut must not leave a readable piece behind.
 */
#include "core/model_server_replies.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"

namespace nakhlora {
namespace {

using Ids = std::vector<std::string>;

TEST(ModelList, IdsSortedOnceEachFromEitherShape) {
  struct Case {
    std::string_view body;
    // Either the ids or the text of the problem. An empty list is a valid answer and differs from
    // a failure.
    std::variant<Ids, std::string> list;
  } cases[] = {
      {R"({"object":"list","data":[{"id":"qwen3:8b","object":"model","owned_by":"library"},{"id":"gemma3:4b"}]})",
       Ids{"gemma3:4b", "qwen3:8b"}},
      {R"({"models":[{"name":"llama3.2:3b","model":"llama3.2:3b","size":2019393189},{"name":"aya:8b"}]})",
       Ids{"aya:8b", "llama3.2:3b"}},
      {R"({"data":[{"id":"b"},{"id":"a"},{"id":"b"}]})", Ids{"a", "b"}},
      {R"({"data":[{"id":""},{"id":7},{"name":"x"},"y",null,{"id":"ok"}]})", Ids{"ok"}},
      {R"({"data":[]})", Ids{}},
      {R"({"data":null,"models":[{"name":"m"}]})", Ids{"m"}},
      {R"({"data":[{"id":"نموذج"}]})", Ids{"نموذج"}},
      {R"({"data":[)", std::string("the model list is not valid JSON")},
      {"<html>502 Bad Gateway</html>", std::string("the model list is not valid JSON")},
      {"", std::string("the model list is not valid JSON")},
      {R"({"object":"list"})", std::string("the answer is not a model list: it has no `data` or `models` array")},
      {R"([{"id":"a"}])", std::string("the answer is not a model list: it has no `data` or `models` array")},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_model_list(c.body), c.list) << c.body;
}

TEST(ModelList, IsBoundedInCountAndIdLength) {
  nlohmann::json data = nlohmann::json::array();
  // Counting from 10000 gives every id five digits, so text order equals number order. The first
  // thousand of the 1500 run from m10000 to m10999.
  for (int i = 0; i < 1500; ++i) data.push_back({{"id", "m" + std::to_string(10000 + i)}});
  data.push_back({{"id", std::string(257, 'z')}});
  const auto list = std::get<Ids>(parse_model_list(nlohmann::json{{"data", data}}.dump()));
  ASSERT_EQ(list.size(), max_listed_models);
  EXPECT_EQ(list.front(), "m10000");
  EXPECT_EQ(list.back(), "m10999");
}

// The rows fix the order of search: the message inside `error`, `error` itself as text, a
// top-level `message`, then `detail`. An empty message is passed over for the next, and a body
// with none of these is shown whole, trimmed, with invalid bytes replaced.
TEST(ServerErrorMessage, IsTheServersOwnWords) {
  struct Case {
    std::string_view body;
    std::string_view message;
  } cases[] = {
      {R"({"error":{"message":"model 'x' not found","type":"invalid_request_error","code":404}})",
       "model 'x' not found"},
      {R"({"error":"model \"llama9\" not found, try pulling it first"})", "model \"llama9\" not found, try pulling it first"},
      {R"({"object":"error","message":"This model's maximum context length is 8192 tokens","code":400})",
       "This model's maximum context length is 8192 tokens"},
      {R"({"detail":"Not Found"})", "Not Found"},
      {R"({"detail":[{"loc":["body","model"],"msg":"field required","type":"value_error.missing"}]})", "field required"},
      {R"({"error":{"message":""},"message":"fallback"})", "fallback"},
      {R"({"error":{"code":500}})", R"({"error":{"code":500}})"},
      {"  upstream connect error\r\n", "upstream connect error"},
      {"<html><body>502 Bad Gateway</body></html>", "<html><body>502 Bad Gateway</body></html>"},
      {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(server_error_message(c.body, ""), c.message) << c.body;
}

TEST(ServerErrorMessage, LongTextIsCutBetweenCharacters) {
  // Two-byte Arabic letters after one ASCII byte: the limit falls inside one of them.
  const std::string arabic = "x" + [] {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "ن";
    return text;
  }();
  for (const std::string& body : {arabic, R"({"error":")" + arabic + R"("})", std::string(10'000, 'a')}) {
    const std::string message = server_error_message(body, "");
    EXPECT_LE(message.size(), max_error_message_bytes);
    // Cutting at a character boundary can give up a few bytes, hence the slack of four.
    EXPECT_GE(message.size(), max_error_message_bytes - 4);
    EXPECT_TRUE(is_valid_utf8(message));
    EXPECT_TRUE(message.ends_with("…"));
    // The ellipsis takes three bytes in UTF-8; what precedes it must be an unbroken piece of the
    // body.
    EXPECT_TRUE(body.find(message.substr(0, message.size() - 3)) != std::string::npos);
  }
}

}  // namespace
}  // namespace nakhlora

namespace nakhlora {
namespace {

// No run of eight of the key's characters, nor a shorter key whole, in what the user is shown.
bool shows_key(std::string_view shown, std::string_view key) {
  if (key.size() < 8) return shown.find(key) != std::string_view::npos;
  // Slides a window of eight over the key: a key of 12 characters gives five windows, one of
  // exactly eight gives one.
  for (std::size_t at = 0; at + 8 <= key.size(); ++at) {
    if (shown.find(key.substr(at, 8)) != std::string_view::npos) return true;
  }
  return false;
}

TEST(ServerErrorMessage, TheKeyIsMaskedWhereverTheBodyIsCut) {
  std::string long_key = "sk-";
  // Steps of 7 through 26 letters give a, h, o, v, c and so on, visiting each letter before
  // repeating.
  for (int i = 0; long_key.size() < 200; ++i) long_key += static_cast<char>('a' + (i * 7) % 26);
  const std::string keys[] = {"Q", "k3y", "sk-12345", long_key};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key.size());
    const std::string header = "Authorization: Bearer " + key;
    // The echoed header at every distance from the 500-byte cut, in a plain and a JSON body, and
    // a key the server reflected in part, cut by a proxy.
    for (std::size_t pad : {0ul, 300ul, 470ul, 480ul, 495ul, 499ul, 520ul}) {
      // The header's words take 22 bytes, so a pad of 470 starts the key at byte 492 of the plain
      // body, and a long key then crosses the cut.
      const std::string filler(pad, '.');
      for (const std::string& body : {filler + header + " and more", R"({"error":{"message":")" + filler + header + R"("}})"}) {
        const std::string shown = server_error_message(body, key);
        EXPECT_FALSE(shows_key(shown, key)) << shown;
      }
    }
    if (key.size() >= 8) {
      // Half the key plus four is at least eight characters, the shortest run shows_key counts: 8
      // of 8, or 104 of 200.
      const std::string part = key.substr(0, key.size() / 2 + 4);
      EXPECT_EQ(shown_server_text("got " + part + "!", key), "got [key]!");
    }
    // A stream's error is bounded and masked alike, however long.
    const std::string huge = std::string(3 * 1024 * 1024, 'x') + key;
    // The key stands at both ends, so the one in front must be masked and the one behind three
    // megabytes must fall to the cut.
    const std::string shown = shown_server_text(key + " " + huge, key);
    EXPECT_LE(shown.size(), max_error_message_bytes);
    EXPECT_TRUE(shown.starts_with("[key] "));
  }
  // Ordinary text next to a key of its own letters is kept, apart from the key.
  EXPECT_EQ(shown_server_text("sk-1234 is not sk-12345678", "sk-12345678"), "sk-1234 is not [key]");
}

}  // namespace
}  // namespace nakhlora
