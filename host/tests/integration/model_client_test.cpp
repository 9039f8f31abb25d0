// The model client against the fake model server, a real process on loopback: what the user
// sees of each way a server answers, misbehaves or goes quiet.
#include "platform/glib/model_client.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "tests/integration/loopback.hpp"
#include "tests/integration/process.hpp"

namespace nakhlora::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Dispatches the main context until `done` holds; false when it never does within a limit far
// above anything the tests wait for.
template <class Condition>
bool wait_for(Condition done, std::chrono::seconds limit = 30s) {
  // Counted in microseconds on the monotonic clock: 30 s adds 30,000,000, and changes to the wall
  // clock have no effect.
  const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(limit).count();
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // A non-blocking iteration, so the deadline is checked even when no source is ready. The sleep
    // is skipped once `done` holds; `done` is called many times and must bear repeating.
    g_main_context_iteration(nullptr, FALSE);
    if (!done()) g_usleep(1000);
  }
  return true;
}

// Collects what a sink receives. The sink's callbacks hold a pointer to this object, so it must
// stay in place for as long as the client may call them.
struct Reply {
  std::string text, reasoning;
  std::vector<std::string> finishes;
  std::vector<Usage> usages;
  std::optional<ReplyOutcome> outcome;
  int events_after_end = 0;

  ReplySink sink() {
    return {[this](const std::string&, const ChatEvent& event) {
              // Anything after the outcome is counted and still recorded, so a late event shows
              // both in this counter and in the text.
              if (outcome) ++events_after_end;
              if (auto* e = std::get_if<TextDelta>(&event)) text += e->text;
              if (auto* e = std::get_if<ReasoningDelta>(&event)) reasoning += e->text;
              if (auto* e = std::get_if<Finish>(&event)) finishes.push_back(e->reason);
              if (auto* e = std::get_if<Usage>(&event)) usages.push_back(*e);
            },
            [this](const std::string&, const ReplyOutcome& end) {
              if (outcome) ++events_after_end;
              outcome = end;
            }};
  }
  // Points into `outcome`, so it is valid only while this Reply lives and its outcome is
  // unchanged. Null means no outcome yet or one of another kind.
  const ReplyError* error() const { return outcome ? std::get_if<ReplyError>(&*outcome) : nullptr; }
};

// Turns an outcome into words so that a failed comparison prints what happened: an error gives its
// kind's name, then for example "429: Rate limit reached, slow down".
std::string describe(const std::optional<ReplyOutcome>& outcome) {
  if (!outcome) return "nothing yet";
  if (std::holds_alternative<ReplyCompleted>(*outcome)) return "completed";
  if (std::holds_alternative<ReplyInterrupted>(*outcome)) return "interrupted";
  if (std::holds_alternative<ReplyCancelled>(*outcome)) return "cancelled";
  const auto& e = std::get<ReplyError>(*outcome);
  return std::string(reply_error_kind_name(e.kind)) + " " + std::to_string(e.status) + ": " + e.message;
}

// Arabic letters take two bytes in UTF-8 and the palm four, so a cut between bytes can fall inside
// a character.
const std::string arabic = "مرحبا بالعالم، كيف حالك اليوم؟ 🌴";
const std::string english = "Hello there, tell me about date palms.";

// One server process serves the whole suite, and its state is static. SetUp resets it before each
// test, so the request counts and log indexes in a test start from zero. Tests pick a behaviour by
// model name or through scenario().
class ModelClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = free_port();
    server_ = new Process({NAKHLORA_FAKE_MODEL_SERVER, "--port", std::to_string(port_), "--lifetime", "300"});
    base_ = "http://127.0.0.1:" + std::to_string(port_) + "/v1";
    // The new process needs time before it listens. This asks up to 400 times with 25 ms between,
    // about 10 s; if nothing ever answers, SetUp fails and prints the server's error output.
    for (int i = 0; i < 400 && control("GET", "/control/log").empty(); ++i) std::this_thread::sleep_for(25ms);
  }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override { ASSERT_FALSE(control("POST", "/control/reset").empty()) << server_->standard_error(); }

  // A control request; empty when unanswered.
  static std::string control(const char* method, const std::string& path, const json& body = nullptr) {
    return loopback_request(port_, method, path, body);
  }
  // Stays in force for the requests that follow and leaves the log as it is. The ASSERT needs a
  // function returning void, and a failure returns from this helper only, not from the test.
  static void scenario(const json& settings) { ASSERT_FALSE(control("POST", "/control/scenario", settings).empty()); }
  static json requests() { return json::parse(control("GET", "/control/log"))["requests"]; }

  // Takes the client from the caller, so that a test can give it its own options. It returns once
  // the outcome is in, or with a recorded failure after wait_for's limit.
  void run(ModelClient& client, Reply& reply, const std::string& model, const std::string& text = english,
           const std::string& key = "") {
    ASSERT_TRUE(client.start_reply("r1", base_, key, model, {{Role::user, text}}, reply.sink()));
    ASSERT_TRUE(wait_for([&] { return reply.outcome.has_value(); })) << "no outcome for " << model;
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

TEST_F(ModelClientTest, TextArrivesByteForByteHoweverTheServerCutsAndDecoratesIt) {
  // The quirk names make the server misbehave for that one request, with no scenario set. In each
  // case the user's text must come back unchanged, with one finish reason and no reasoning.
  const struct {
    const char* model;
    const std::string& text;
  } cases[] = {
      {"echo", english},          {"echo", arabic},        {"quirk-split", arabic},
      {"quirk-pings", arabic},    {"quirk-null-content", english}, {"quirk-done-no-blank", arabic},
      {"quirk-timings", english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Reply reply = run(c.model, c.text);
    EXPECT_EQ(describe(reply.outcome), "completed");
    EXPECT_EQ(reply.text, c.text);
    EXPECT_EQ(reply.reasoning, "");
    EXPECT_EQ(reply.finishes, std::vector<std::string>{"stop"});
  }
}

TEST_F(ModelClientTest, ReasoningInEachServerShapeIsKeptApartFromTheAnswer) {
  // Three ways of sending the same reasoning must give the same result: the reasoning text on its
  // own, and none of it, nor any marker around it, in the answer.
  for (const char* model : {"quirk-reasoning-content", "quirk-reasoning", "quirk-think"}) {
    SCOPED_TRACE(model);
    Reply reply = run(model, arabic);
    EXPECT_EQ(describe(reply.outcome), "completed");
    EXPECT_EQ(reply.reasoning, "Thinking it over.");
    EXPECT_EQ(reply.text, arabic);
  }
}

TEST_F(ModelClientTest, TokenCountsAndSpeedAreReported) {
  Reply counted = run("echo", "abcdefghi");
  // The counts come as one usage event. Nine letters make 3 completion tokens, in line with the
  // three-letter first piece seen in the cancel test below.
  ASSERT_EQ(counted.usages.size(), 1u);
  EXPECT_EQ(counted.usages[0].prompt_tokens, 11);
  EXPECT_EQ(counted.usages[0].completion_tokens, 3);

  Reply timed = run("quirk-timings");
  // Only the first usage event is checked here, as the number of them is not part of what this
  // test fixes.
  ASSERT_FALSE(timed.usages.empty());
  EXPECT_EQ(timed.usages[0].predicted_tokens, 17);
  EXPECT_EQ(timed.usages[0].tokens_per_second, 42.5);
}

TEST_F(ModelClientTest, EachRefusalHasItsKindStatusAndTheServersWords) {
  // The quirk models still refuse while the scenario is "echo"; the scenario is set for its
  // retry_after. With a short wait the 429 case would be sent twice and the count at the end would
  // be off.
  scenario({{"scenario", "echo"}, {"retry_after", 3600}});  // longer than the client waits
  const struct {
    const char* model;
    ReplyErrorKind kind;
    unsigned status;
    const char* message;
  } cases[] = {
      {"quirk-401", ReplyErrorKind::unauthorized, 401, "Incorrect API key provided"},
      {"quirk-404", ReplyErrorKind::not_found, 404, "model 'missing' not found"},
      {"quirk-429", ReplyErrorKind::rate_limited, 429, "Rate limit reached, slow down"},
      {"quirk-500", ReplyErrorKind::server, 500, "the model runner crashed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Reply reply = run(c.model, english, "sk-secret-key");
    ASSERT_NE(reply.error(), nullptr) << describe(reply.outcome);
    EXPECT_EQ(reply.error()->kind, c.kind);
    EXPECT_EQ(reply.error()->status, c.status);
    EXPECT_EQ(reply.error()->message, c.message);
    EXPECT_EQ(reply.error()->message.find("sk-secret-key"), std::string::npos);
  }
  Reply limited = run("quirk-429");
  ASSERT_NE(limited.error(), nullptr);
  EXPECT_EQ(limited.error()->retry_after, std::chrono::seconds(3600));
  // Four cases and the extra 429 make 5 requests, so none of the refusals was sent again.
  EXPECT_EQ(requests().size(), 5u) << "a wait over the limit is reported, not retried";
}

TEST_F(ModelClientTest, AServerRefusingTheUsageOptionIsAskedOnceMoreWithoutIt) {
  Reply reply = run("quirk-no-stream-options", arabic);
  EXPECT_EQ(describe(reply.outcome), "completed");
  EXPECT_EQ(reply.text, arabic);
  // The log keeps each body as a string, which is why it is parsed once more. The first request
  // carries the option, the second drops it, and the user sees just the completed reply.
  const json log = requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(json::parse(log[0]["body"].get<std::string>()).contains("stream_options"));
  EXPECT_FALSE(json::parse(log[1]["body"].get<std::string>()).contains("stream_options"));
}

TEST_F(ModelClientTest, ARateLimitIsWaitedOutOnceAsTheServerAsks) {
  // The first request is refused and the second served, so one reply makes 2 requests.
  scenario({{"scenario", "429-once"}, {"retry_after", 1}});
  Reply reply = run("echo");
  EXPECT_EQ(describe(reply.outcome), "completed");
  EXPECT_EQ(reply.text, english);
  EXPECT_EQ(requests().size(), 2u);

  // Now the server refuses every time. Setting a scenario does not clear the log, so the 2
  // requests from before and this reply's first try and single retry make 4.
  scenario({{"scenario", "429"}, {"retry_after", 1}});
  Reply again = run("echo");
  ASSERT_NE(again.error(), nullptr) << describe(again.outcome);
  EXPECT_EQ(again.error()->kind, ReplyErrorKind::rate_limited);
  EXPECT_EQ(requests().size(), 4u) << "one retry only";
}

TEST_F(ModelClientTest, AStreamThatBreaksOffOrReportsAnErrorEndsSo) {
  // The server stops after half of the 12 letters. What arrived before the break is kept; a stream
  // that just ends is "interrupted", while one that reports an error ends as stream_error with the
  // server's message.
  Reply cut = run("quirk-cut", "abcdefghijkl");
  EXPECT_EQ(describe(cut.outcome), "interrupted");
  EXPECT_EQ(cut.text, "abcdef");

  Reply failed = run("quirk-error-mid", "abcdefghijkl");
  ASSERT_NE(failed.error(), nullptr) << describe(failed.outcome);
  EXPECT_EQ(failed.error()->kind, ReplyErrorKind::stream_error);
  EXPECT_EQ(failed.error()->message, "the model crashed");
  EXPECT_EQ(failed.text, "abcdef");
}

TEST_F(ModelClientTest, CancelEndsTheReplyAtOnceAndTheServerSeesTheHangUp) {
  scenario({{"scenario", "slow"}, {"gap_ms", 20}});
  ModelClient client;
  Reply reply;
  ASSERT_TRUE(client.start_reply("r1", base_, "", "echo", {{Role::user, english}}, reply.sink()));
  // Cancelling after more than 10 of the 38 characters, with 20 ms gaps, catches the stream while
  // it is still running.
  ASSERT_TRUE(wait_for([&] { return reply.text.size() > 10; }));
  ASSERT_TRUE(client.cancel("r1"));
  // No main loop turn lies between the cancel and these checks, so cancel itself must deliver the
  // outcome and drop the reply. A second cancel then finds no such id.
  EXPECT_EQ(describe(reply.outcome), "cancelled");
  EXPECT_FALSE(client.cancel("r1"));
  EXPECT_EQ(client.active(), 0u);
  const std::size_t text_at_cancel = reply.text.size();
  // wait_for keeps dispatching the main context while it polls the log, so an event still queued
  // for the cancelled reply would be delivered and show up in the two checks after it.
  EXPECT_TRUE(wait_for([&] {
    const json log = requests();
    return log.size() == 1 && log[0]["hung_up"].get<bool>();
  })) << requests().dump();
  EXPECT_EQ(reply.events_after_end, 0);
  EXPECT_EQ(reply.text.size(), text_at_cancel);
}

TEST_F(ModelClientTest, CancelFromInsideTheSinkAndDestroyingTheClientMidStreamCallNobodyAfterwards) {
  scenario({{"scenario", "slow"}, {"gap_ms", 20}});
  ModelClient client;
  Reply reply;
  ReplySink sink = reply.sink();
  auto on_event = sink.on_event;
  // Cancels from within the client's own callback, on the first event. The outcome then arrives
  // while that event is still being handled, and no second piece may follow "Hel".
  sink.on_event = [&](const std::string& id, const ChatEvent& event) {
    on_event(id, event);
    client.cancel(id);
  };
  ASSERT_TRUE(client.start_reply("r1", base_, "", "echo", {{Role::user, english}}, sink));
  ASSERT_TRUE(wait_for([&] { return reply.outcome.has_value(); }));
  EXPECT_EQ(describe(reply.outcome), "cancelled");
  EXPECT_EQ(reply.text, "Hel");

  // Declared outside the block so that it outlives the client: a callback made during or after
  // destruction would then land in a live object and be seen.
  Reply orphan;
  {
    ModelClient doomed;
    ASSERT_TRUE(doomed.start_reply("r2", base_, "", "echo", {{Role::user, english}}, orphan.sink()));
    ASSERT_TRUE(wait_for([&] { return !orphan.text.empty(); }));
  }
  // Index 1, because the log still holds the request cancelled above. Destroying the client closes
  // the connection but reports no outcome.
  EXPECT_TRUE(wait_for([&] { return requests()[1]["hung_up"].get<bool>(); }));
  EXPECT_FALSE(orphan.outcome.has_value());
}

TEST_F(ModelClientTest, EachTimeOutIsNamed) {
  ModelClientOptions quick;
  // Both limits are far below the server's 5000 ms delay. "slow-first-byte" sends nothing at
  // first, while "stall" begins and then goes quiet, so each runs into a different limit.
  quick.first_byte_timeout = 300ms;
  quick.silence_timeout = 300ms;
  const struct {
    const char* scenario;
    TimeoutKind kind;
  } cases[] = {{"slow-first-byte", TimeoutKind::first_byte}, {"stall", TimeoutKind::silence}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    scenario({{"scenario", c.scenario}, {"delay_ms", 5000}});
    ModelClient client(quick);
    Reply reply;
    run(client, reply, "echo");
    ASSERT_NE(reply.error(), nullptr) << describe(reply.outcome);
    EXPECT_EQ(reply.error()->kind, ReplyErrorKind::timeout);
    EXPECT_EQ(reply.error()->timeout, c.kind);
  }
  // Comment lines are bytes: a server that pings is not silent.
  scenario({{"scenario", "pings"}, {"gap_ms", 600}});  // text every 1.2 s, a ping between
  ModelClientOptions pinged;
  // 1000 ms lies between the 600 ms from one line to the next and the 1200 ms from text to text. A
  // client that counted only text as a sign of life would time out here.
  pinged.silence_timeout = 1000ms;
  ModelClient client(pinged);
  Reply fine;
  run(client, fine, "echo", "abcdefghi");
  EXPECT_EQ(describe(fine.outcome), "completed");
}

TEST_F(ModelClientTest, AClosedPortIsAConnectionError) {
  ModelClient client;
  Reply reply;
  // free_port has closed its socket again, so nothing listens there. Without an HTTP answer the
  // status stays 0.
  ASSERT_TRUE(client.start_reply("r1", "http://127.0.0.1:" + std::to_string(free_port()) + "/v1", "", "echo",
                                 {{Role::user, english}}, reply.sink()));
  ASSERT_TRUE(wait_for([&] { return reply.outcome.has_value(); }));
  ASSERT_NE(reply.error(), nullptr) << describe(reply.outcome);
  EXPECT_EQ(reply.error()->kind, ReplyErrorKind::connection);
  EXPECT_EQ(reply.error()->status, 0u);
}

TEST_F(ModelClientTest, TheKeyIsSentExactlyWhenThereIsOneAndTheRequestIsAStreamedChat) {
  run("echo", english, "");
  run("echo", english, "sk-local-123");
  const json log = requests();
  ASSERT_EQ(log.size(), 2u);
  // Null in the log means the header was not sent at all, as opposed to one sent with an empty
  // key.
  EXPECT_TRUE(log[0]["authorization"].is_null());
  EXPECT_EQ(log[1]["authorization"], "Bearer sk-local-123");
  EXPECT_EQ(log[1]["path"], "/v1/chat/completions");
  EXPECT_EQ(log[1]["headers"]["Accept"], "text/event-stream");
  const json body = json::parse(log[1]["body"].get<std::string>());
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["stream_options"]["include_usage"], true);
  EXPECT_EQ(body["messages"][0]["content"], english);
}

TEST_F(ModelClientTest, ModelListsAndTheirRefusals) {
  ModelClient client;
  std::optional<ModelListResult> listed;
  // The callback writes to a local, so the test must wait for the answer before it goes on.
  client.list_models(base_, "sk-list", [&](ModelListResult result) { listed = std::move(result); });
  ASSERT_TRUE(wait_for([&] { return listed.has_value(); }));
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(*listed));
  EXPECT_EQ(std::get<std::vector<std::string>>(*listed),
            (std::vector<std::string>{"echo", "quirk-cut", "quirk-reasoning", "quirk-think"}));
  EXPECT_EQ(requests()[0]["authorization"], "Bearer sk-list");

  scenario({{"scenario", "401"}});
  // Without the reset the next wait would end at once on the first answer.
  listed.reset();
  client.list_models(base_, "", [&](ModelListResult result) { listed = std::move(result); });
  ASSERT_TRUE(wait_for([&] { return listed.has_value(); }));
  ASSERT_TRUE(std::holds_alternative<ReplyError>(*listed));
  EXPECT_EQ(std::get<ReplyError>(*listed).kind, ReplyErrorKind::unauthorized);
  EXPECT_TRUE(requests()[1]["authorization"].is_null());
}

TEST_F(ModelClientTest, AFastStreamArrivesWhole) {
  scenario({{"scenario", "fast"}, {"rate", 200}, {"seconds", 2}});
  Reply reply = run("echo");
  EXPECT_EQ(describe(reply.outcome), "completed");
  // 200 pieces a second for 2 seconds make 400, one "x" each. This scenario sends its own text
  // rather than the user's.
  EXPECT_EQ(reply.text, std::string(400, 'x'));
}

}  // namespace
}  // namespace nakhlora::testing
