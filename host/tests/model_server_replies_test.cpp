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
  for (int i = 0; i < 1500; ++i) data.push_back({{"id", "m" + std::to_string(10000 + i)}});
  data.push_back({{"id", std::string(257, 'z')}});
  const auto list = std::get<Ids>(parse_model_list(nlohmann::json{{"data", data}}.dump()));
  ASSERT_EQ(list.size(), max_listed_models);
  EXPECT_EQ(list.front(), "m10000");
  EXPECT_EQ(list.back(), "m10999");
}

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
  for (const Case& c : cases) EXPECT_EQ(server_error_message(c.body), c.message) << c.body;
}

TEST(ServerErrorMessage, LongTextIsCutBetweenCharacters) {
  // Two-byte Arabic letters after one ASCII byte: the limit falls inside one of them.
  const std::string arabic = "x" + [] {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "ن";
    return text;
  }();
  for (const std::string& body : {arabic, R"({"error":")" + arabic + R"("})", std::string(10'000, 'a')}) {
    const std::string message = server_error_message(body);
    EXPECT_LE(message.size(), max_error_message_bytes);
    EXPECT_GE(message.size(), max_error_message_bytes - 4);
    EXPECT_TRUE(is_valid_utf8(message));
    EXPECT_TRUE(message.ends_with("…"));
    EXPECT_TRUE(body.find(message.substr(0, message.size() - 3)) != std::string::npos);
  }
}

}  // namespace
}  // namespace nakhlora
