// What the model client's tests share: the fake model server on loopback for the whole suite,
// a reply recorded as the page would see it, and a bounded wait on the main context.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

#include "platform/glib/model_client.hpp"
#include "tests/integration/loopback.hpp"
#include "tests/integration/process.hpp"

namespace nakhlora::testing {

using namespace std::chrono_literals;
using nlohmann::json;

// Dispatches the main context until `done` holds; false when it never does within a limit far
// above anything the tests wait for.
template <class Condition>
bool wait_for(Condition done, std::chrono::seconds limit = 30s) {
  // Both values are microseconds on the monotonic clock, so the default 30s adds 30,000,000, and a
  // change of the wall clock does not move the deadline.
  const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(limit).count();
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // FALSE makes the call return when nothing is ready; a blocking one could sleep past the
    // deadline if no event came.
    g_main_context_iteration(nullptr, FALSE);
    // The condition is asked again so that success returns without the pause; otherwise a
    // millisecond's sleep keeps the loop from spinning.
    if (!done()) g_usleep(1000);
  }
  return true;
}

// The callbacks from sink() hold this object's address, so it must stay in place until the client
// has stopped calling them.
struct Reply {
  std::string text, reasoning;
  std::vector<std::string> finishes;
  std::vector<Usage> usages;
  std::vector<std::int64_t> waits;  // each RetryWait's seconds
  bool text_before_wait = false;    // text had come before a RetryWait
  std::optional<ReplyOutcome> outcome;
  int events_after_end = 0;

  ReplySink sink() {
    return {[this](const std::string&, const ChatEvent& event) {
              // A late event is counted and still recorded, so a test can notice it by this
              // counter or by text that grew.
              if (outcome) ++events_after_end;
              if (auto* e = std::get_if<TextDelta>(&event)) text += e->text;
              if (auto* e = std::get_if<ReasoningDelta>(&event)) reasoning += e->text;
              if (auto* e = std::get_if<Finish>(&event)) finishes.push_back(e->reason);
              if (auto* e = std::get_if<Usage>(&event)) usages.push_back(*e);
              if (auto* e = std::get_if<RetryWait>(&event)) {
                waits.push_back(e->seconds);
                text_before_wait = text_before_wait || !text.empty();
              }
            },
            [this](const std::string&, const ReplyOutcome& end) {
              // A second outcome counts as a late call too, and replaces the first.
              if (outcome) ++events_after_end;
              outcome = end;
            }};
  }
  // Null before the end as well as after an end that is not an error. The pointer leads into
  // `outcome` and lasts no longer than it does.
  const ReplyError* error() const { return outcome ? std::get_if<ReplyError>(&*outcome) : nullptr; }
};

inline std::string describe(const std::optional<ReplyOutcome>& outcome) {
  if (!outcome) return "nothing yet";
  if (std::holds_alternative<ReplyCompleted>(*outcome)) return "completed";
  if (std::holds_alternative<ReplyInterrupted>(*outcome)) return "interrupted";
  if (std::holds_alternative<ReplyCancelled>(*outcome)) return "cancelled";
  // std::get throws on any other alternative, so a new kind of outcome needs its own branch above.
  const auto& e = std::get<ReplyError>(*outcome);
  return std::string(reply_error_kind_name(e.kind)) + " " + std::to_string(e.status) + ": " + e.message;
}

inline const std::string arabic = "مرحبا بالعالم، كيف حالك اليوم؟ 🌴";
inline const std::string english = "Hello there, tell me about date palms.";

// One server process serves the whole suite, and SetUp resets it before each test. The tests rely
// on that reset when they count requests or pick them from the log by index.
class ModelClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = free_port();
    server_ = start_server(port_).release();
    base_ = "http://127.0.0.1:" + std::to_string(port_) + "/v1";
  }

  // Another fake server on `port`, answering control requests once this returns.
  static std::unique_ptr<Process> start_server(int port) {
    auto server = std::make_unique<Process>(std::vector<std::string>{NAKHLORA_FAKE_MODEL_SERVER, "--port", std::to_string(port), "--lifetime", "300"});
    // Up to 400 tries with 25 ms between them allow about ten seconds of waiting. Running out is
    // not reported here: for the suite's server, the assertion in SetUp then fails and prints its
    // standard error.
    for (int i = 0; i < 400 && loopback_request(port, "GET", "/control/log").empty(); ++i) std::this_thread::sleep_for(25ms);
    return server;
  }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override { ASSERT_FALSE(control("POST", "/control/reset").empty()) << server_->standard_error(); }

  // A control request; empty when unanswered.
  static std::string control(const char* method, const std::string& path, const json& body = nullptr) {
    return loopback_request(port_, method, path, body);
  }
  static void scenario(const json& settings) { ASSERT_FALSE(control("POST", "/control/scenario", settings).empty()); }
  static json requests() { return json::parse(control("GET", "/control/log"))["requests"]; }

  void run(ModelClient& client, Reply& reply, const std::string& model, const std::string& text = english,
           const std::string& key = "") {
    // A failed ASSERT leaves this helper only, and the calling test goes on, so callers still
    // check the outcome before they look inside it.
    ASSERT_TRUE(client.start_reply("r1", base_, key, model, {{Role::user, text}}, reply.sink()));
    ASSERT_TRUE(wait_for([&] { return reply.outcome.has_value(); })) << "no outcome for " << model;
  }
  static ModelListResult list(ModelClient& client, const std::string& base, const std::string& key = "") {
    std::optional<ModelListResult> listed;
    client.list_models(base, key, [&](ModelListResult result) { listed = std::move(result); });
    EXPECT_TRUE(wait_for([&] { return listed.has_value(); })) << "no model list from " << base;
    return listed ? std::move(*listed) : ModelListResult(reply_error(ReplyErrorKind::timeout, "the test gave up"));
  }
  Reply run(const std::string& model, const std::string& text = english, const std::string& key = "") {
    ModelClient client;
    Reply reply;
    run(client, reply, model, text, key);
    return reply;
  }

  static inline int port_;
  static inline Process* server_;
  static inline std::string base_;
};

}  // namespace nakhlora::testing
