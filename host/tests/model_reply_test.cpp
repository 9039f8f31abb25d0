/*
 * Checks how a server's refusal is read: a retry header gives a wait only if it is a whole number
 * of seconds, and an error text shows whether the usage option was refused.
 */
#include "core/model_reply.hpp"

#include <gtest/gtest.h>

namespace nakhlora {
namespace {

TEST(RetryAfter, OnlyPlainSecondsAreAWait) {
  using std::chrono::seconds;
  const struct {
    const char* header;
    std::optional<seconds> wait;
  } cases[] = {
      {"5", seconds(5)},         {" 12\t", seconds(12)},     {"0", seconds(0)},
      {"999999999", seconds(999999999)},
      {"9999999999999999999999", std::nullopt},  // would overflow
      {"-1", std::nullopt},      {"1.5", std::nullopt},      {"", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},   {"5s", std::nullopt},
  };
  // Compares optionals, so a header of 0 must give a wait of zero seconds, not nullopt.
  for (const auto& c : cases) EXPECT_EQ(parse_retry_after(c.header), c.wait) << c.header;
}

TEST(RefusedUsageOption, NamedEitherWay) {
  EXPECT_TRUE(refuses_stream_options("Unrecognized request argument supplied: stream_options"));
  EXPECT_TRUE(refuses_stream_options("include_usage is not supported"));
  EXPECT_FALSE(refuses_stream_options("model is required"));
}

}  // namespace
}  // namespace nakhlora
