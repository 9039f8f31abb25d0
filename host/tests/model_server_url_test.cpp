#include "core/model_server_url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nakhlora {
namespace {

std::string outcome(std::string_view text) {
  auto result = normalise_base_url(text);
  if (auto* url = std::get_if<std::string>(&result)) return *url;
  return "error: " + std::string(base_url_error_code(std::get<BaseUrlError>(result)));
}

TEST(BaseUrl, IsNormalisedOrRefusedWithAReason) {
  struct Case {
    std::string_view typed;
    std::string_view outcome;
  } cases[] = {
      {"http://127.0.0.1:11434", "http://127.0.0.1:11434/v1"},
      {"http://localhost:8080/", "http://localhost:8080/v1"},
      {"  http://localhost:8080//\n", "http://localhost:8080/v1"},
      {"https://api.example.com/openai/v1", "https://api.example.com/openai/v1"},
      {"https://api.example.com/openai/v1/", "https://api.example.com/openai/v1"},
      {"http://host/api", "http://host/api"},
      {"HTTPS://API.Example.COM/V1", "https://api.example.com/V1"},  // paths are case-sensitive
      {"http://[::1]:1234", "http://[::1]:1234/v1"},
      {"http://host/a%2Fb", "http://host/a%2Fb"},
      {"http://مثال.example:8000", "http://xn--mgbh0fb.example:8000/v1"},
      {"", "error: empty"},
      {" \t\n", "error: empty"},
      {"http://host/a b", "error: bad_character"},
      {"http://host/\x01", "error: bad_character"},
      {"http://host/\x7f", "error: bad_character"},
      {"http://host/\xff", "error: bad_character"},
      {"127.0.0.1:11434", "error: no_scheme"},
      {"localhost:8080", "error: no_scheme"},
      {"host/v1", "error: no_scheme"},
      {"ftp://host/", "error: bad_scheme"},
      {"file:///etc/passwd", "error: bad_scheme"},
      {"javascript:alert(1)", "error: no_scheme"},
      {"1http://host", "error: not_a_url"},
      {"http://host/%zz", "error: not_a_url"},
      {"http://host:99999", "error: not_a_url"},
      {"http://", "error: no_host"},
      {"http:///v1", "error: no_host"},
      {"http://[fe80::1%25eth0]:8080", "error: bad_host"},
      {"http://%12a", "error: bad_host"},
      {"http://a%2Fb:8080/v1", "error: bad_host"},
      {"http://host:0", "error: bad_port"},
      {"http://user:key@host", "error: has_userinfo"},
      {"http://@host", "error: has_userinfo"},
      {"http://host/v1?key=1", "error: has_query"},
      {"http://host/v1?", "error: has_query"},
      {"http://host/v1#top", "error: has_fragment"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.typed), c.outcome) << c.typed;
}

TEST(BaseUrl, LengthIsBounded) {
  const std::string path(2020, 'a');
  EXPECT_EQ(outcome("http://host/" + path), "http://host/" + path);
  EXPECT_EQ(outcome("http://host/" + path + std::string(20, 'a')), "error: too_long");
  EXPECT_EQ(outcome(std::string(10'000, ' ') + "http://host"), "error: too_long");
}

TEST(BaseUrl, NormalisingTwiceChangesNothingAndEndpointsHangOffIt) {
  for (std::string_view typed : {"http://localhost:11434", "https://api.example.com/openai/v1/", "http://[::1]"}) {
    const std::string base = outcome(typed);
    EXPECT_EQ(outcome(base), base);
    EXPECT_EQ(chat_completions_url(base), base + "/chat/completions");
    EXPECT_EQ(models_url(base), base + "/models");
  }
}

TEST(BaseUrl, LoopbackIsLocalhostAnd127Slash8AndColonColon1) {
  struct Case {
    std::string_view base;
    bool loopback;
  } cases[] = {
      {"http://localhost:11434/v1", true},
      {"http://LOCALHOST/v1", true},
      {"http://127.0.0.1:8080/v1", true},
      {"http://127.255.3.4/v1", true},
      {"http://[::1]:8080/v1", true},
      {"http://128.0.0.1/v1", false},
      {"http://10.0.0.5/v1", false},
      {"http://[::2]/v1", false},
      {"http://localhost.example.com/v1", false},
      {"http://mylocalhost/v1", false},
      {"https://api.example.com/v1", false},
      {"not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_loopback_url(c.base), c.loopback) << c.base;
}

}  // namespace
}  // namespace nakhlora
