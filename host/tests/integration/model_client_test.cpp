// The model client against the fake model server, a real process on loopback: what the user
// sees of each way a server answers, misbehaves or goes quiet.
#include "tests/integration/model_client_fixture.hpp"

namespace nakhlora::testing {
namespace {

// The server sends the user's own text back, so what was sent is also what must arrive. The Arabic
// text has letters of two bytes and an emoji of four, which makes a character cut in half show up
// as a difference.
TEST_F(ModelClientTest, TextArrivesByteForByteHoweverTheServerCutsAndDecoratesIt) {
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
    // Comparing the whole vector also catches a finish reason that is reported twice.
    EXPECT_EQ(reply.finishes, std::vector<std::string>{"stop"});
  }
}

// The same reasoning and answer are expected from all three models, so a shape the client failed
// to recognise would show as missing reasoning or as extra text in the answer.
TEST_F(ModelClientTest, ReasoningInEachServerShapeIsKeptApartFromTheAnswer) {
  for (const char* model : {"quirk-reasoning-content", "quirk-reasoning", "quirk-think"}) {
    SCOPED_TRACE(model);
    Reply reply = run(model, arabic);
    EXPECT_EQ(describe(reply.outcome), "completed");
    EXPECT_EQ(reply.reasoning, "Thinking it over.");
    EXPECT_EQ(reply.text, arabic);
  }
}

TEST_F(ModelClientTest, TokenCountsAndSpeedAreReported) {
  // Nine characters come back as 3 completion tokens, which fits the three-character piece "Hel"
  // that the cancel test below receives first.
  Reply counted = run("echo", "abcdefghi");
  ASSERT_EQ(counted.usages.size(), 1u);
  EXPECT_EQ(counted.usages[0].prompt_tokens, 11);
  EXPECT_EQ(counted.usages[0].completion_tokens, 3);

  Reply timed = run("quirk-timings");
  ASSERT_FALSE(timed.usages.empty());
  EXPECT_EQ(timed.usages[0].predicted_tokens, 17);
  // 42.5 has an exact binary form, so plain equality works here without a tolerance.
  EXPECT_EQ(timed.usages[0].tokens_per_second, 42.5);
}

TEST_F(ModelClientTest, EachRefusalHasItsKindStatusAndTheServersWords) {
  // The long wait matters for the 429 case: with a short one the client would wait and ask again,
  // as the rate limit test shows, and the request count at the end would change.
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
    // The lines below dereference error(), so the test has to stop here when the reply ended in
    // another way.
    ASSERT_NE(reply.error(), nullptr) << describe(reply.outcome);
    EXPECT_EQ(reply.error()->kind, c.kind);
    EXPECT_EQ(reply.error()->status, c.status);
    EXPECT_EQ(reply.error()->message, c.message);
    // This check needs a key that is not empty, because searching for an empty string finds it at
    // position 0.
    EXPECT_EQ(reply.error()->message.find("sk-secret-key"), std::string::npos);
  }
  Reply limited = run("quirk-429");
  ASSERT_NE(limited.error(), nullptr);
  EXPECT_EQ(limited.error()->retry_after, std::chrono::seconds(3600));
  // Four cases and the extra 429 make five requests; a single retry among them would make six.
  EXPECT_EQ(requests().size(), 5u) << "a wait over the limit is reported, not retried";
}

// The retry happens inside one reply: the caller sees a normal completion, and just the server's
// log shows that there were two requests.
TEST_F(ModelClientTest, AServerRefusingTheUsageOptionIsAskedOnceMoreWithoutIt) {
  Reply reply = run("quirk-no-stream-options", arabic);
  EXPECT_EQ(describe(reply.outcome), "completed");
  EXPECT_EQ(reply.text, arabic);
  const json log = requests();
  ASSERT_EQ(log.size(), 2u);
  // The log keeps each request body as a string, so it has to be parsed a second time before its
  // members can be looked up.
  EXPECT_TRUE(json::parse(log[0]["body"].get<std::string>()).contains("stream_options"));
  EXPECT_FALSE(json::parse(log[1]["body"].get<std::string>()).contains("stream_options"));
}

TEST_F(ModelClientTest, ARateLimitIsWaitedOutOnceAsTheServerAsks) {
  // Here the wait of one second is short enough for the client to accept, so the reply ends as
  // completed and the refusal is seen only as a RetryWait.
  scenario({{"scenario", "429-once"}, {"retry_after", 1}});
  Reply reply = run("echo");
  EXPECT_EQ(describe(reply.outcome), "completed");
  EXPECT_EQ(reply.text, english);
  EXPECT_EQ(reply.waits, std::vector<std::int64_t>{1}) << "the wait is told before the text";
  EXPECT_FALSE(reply.text_before_wait);
  EXPECT_EQ(requests().size(), 2u);

  scenario({{"scenario", "429"}, {"retry_after", 1}});
  Reply again = run("echo");
  ASSERT_NE(again.error(), nullptr) << describe(again.outcome);
  EXPECT_EQ(again.error()->kind, ReplyErrorKind::rate_limited);
  EXPECT_EQ(again.waits.size(), 1u);
  // Setting a scenario does not empty the log, so the two requests of the first reply are still
  // counted: 2 before, then one refused and one refused retry, makes 4.
  EXPECT_EQ(requests().size(), 4u) << "one retry only";
}

// Both streams fail after six of the twelve characters, and the text received so far is kept. What
// differs is the end: a broken connection is an interruption, while an error sent by the server is
// a ReplyError with its message.
TEST_F(ModelClientTest, AStreamThatBreaksOffOrReportsAnErrorEndsSo) {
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
  // The gap keeps the reply running long enough to be cancelled in the middle. In pieces of three
  // characters the wait below ends at 12 of the 38, since 9 is not yet more than 10.
  scenario({{"scenario", "slow"}, {"gap_ms", 20}});
  ModelClient client;
  Reply reply;
  ASSERT_TRUE(client.start_reply("r1", base_, "", "echo", {{Role::user, english}}, reply.sink()));
  ASSERT_TRUE(wait_for([&] { return reply.text.size() > 10; }));
  ASSERT_TRUE(client.cancel("r1"));
  // No main context iteration lies between the cancel and this check, so cancel() itself must
  // deliver the outcome before it returns.
  EXPECT_EQ(describe(reply.outcome), "cancelled");
  EXPECT_FALSE(client.cancel("r1"));
  EXPECT_EQ(client.active(), 0u);
  // Waiting for the hang-up keeps dispatching the main context, which gives a late event the
  // chance to arrive and be noticed by the two checks at the end.
  const std::size_t text_at_cancel = reply.text.size();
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
  // The recording callback is copied out first because the replacement has to call it; going
  // through sink.on_event there would call the replacement itself again.
  auto on_event = sink.on_event;
  sink.on_event = [&](const std::string& id, const ChatEvent& event) {
    on_event(id, event);
    // The client is re-entered here while it is still delivering an event, so it must cope with
    // the reply ending under its own callback. Recording comes before cancelling, which is why the
    // first piece, "Hel", is kept and nothing follows it.
    client.cancel(id);
  };
  ASSERT_TRUE(client.start_reply("r1", base_, "", "echo", {{Role::user, english}}, sink));
  ASSERT_TRUE(wait_for([&] { return reply.outcome.has_value(); }));
  EXPECT_EQ(describe(reply.outcome), "cancelled");
  EXPECT_EQ(reply.text, "Hel");

  // Declared outside the block so that it outlives the client: a callback made during or after the
  // destruction would still land in a living object and be seen.
  Reply orphan;
  {
    ModelClient doomed;
    ASSERT_TRUE(doomed.start_reply("r2", base_, "", "echo", {{Role::user, english}}, orphan.sink()));
    ASSERT_TRUE(wait_for([&] { return !orphan.text.empty(); }));
  }
  // Index 1 is the orphan's request, since the cancelled reply above made the first one.
  EXPECT_TRUE(wait_for([&] { return requests()[1]["hung_up"].get<bool>(); }));
  // Destroying the client closes the connection but reports no outcome, unlike cancel().
  EXPECT_FALSE(orphan.outcome.has_value());
}

TEST_F(ModelClientTest, EachTimeOutIsNamed) {
  ModelClientOptions quick;
  // Both limits are far below the 5000 ms delay set in the loop, so the client gives up before the
  // server goes on.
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
  // The limit lies between the two gaps: 600 ms from one line to the next passes, while 1200 ms
  // from text to text would not. The reply can complete only if pings restart the silence timer.
  pinged.silence_timeout = 1000ms;
  ModelClient client(pinged);
  Reply fine;
  run(client, fine, "echo", "abcdefghi");
  EXPECT_EQ(describe(fine.outcome), "completed");
}

TEST_F(ModelClientTest, AClosedPortIsAConnectionError) {
  ModelClient client;
  Reply reply;
  ASSERT_TRUE(client.start_reply("r1", "http://127.0.0.1:" + std::to_string(free_port()) + "/v1", "", "echo",
                                 {{Role::user, english}}, reply.sink()));
  ASSERT_TRUE(wait_for([&] { return reply.outcome.has_value(); }));
  ASSERT_NE(reply.error(), nullptr) << describe(reply.outcome);
  EXPECT_EQ(reply.error()->kind, ReplyErrorKind::connection);
  // No HTTP answer came, so there is no status to report and it stays 0.
  EXPECT_EQ(reply.error()->status, 0u);
}

TEST_F(ModelClientTest, TheKeyIsSentExactlyWhenThereIsOneAndTheRequestIsAStreamedChat) {
  run("echo", english, "");
  run("echo", english, "sk-local-123");
  const json log = requests();
  ASSERT_EQ(log.size(), 2u);
  // The log shows a header that was not sent as null, so an empty key must leave the header out
  // rather than send an empty one.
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
  client.list_models(base_, "sk-list", [&](ModelListResult result) { listed = std::move(result); });
  ASSERT_TRUE(wait_for([&] { return listed.has_value(); }));
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(*listed));
  EXPECT_EQ(std::get<std::vector<std::string>>(*listed),
            (std::vector<std::string>{"echo", "quirk-cut", "quirk-reasoning", "quirk-think"}));
  EXPECT_EQ(requests()[0]["authorization"], "Bearer sk-list");

  scenario({{"scenario", "401"}});
  // Without the reset the old list would still be there, and the next wait would return at once
  // with the first answer.
  listed.reset();
  client.list_models(base_, "", [&](ModelListResult result) { listed = std::move(result); });
  ASSERT_TRUE(wait_for([&] { return listed.has_value(); }));
  ASSERT_TRUE(std::holds_alternative<ReplyError>(*listed));
  EXPECT_EQ(std::get<ReplyError>(*listed).kind, ReplyErrorKind::unauthorized);
  // The log still holds the first listing, so the request without a key is at index 1.
  EXPECT_TRUE(requests()[1]["authorization"].is_null());
}

TEST_F(ModelClientTest, AFastStreamArrivesWhole) {
  scenario({{"scenario", "fast"}, {"rate", 200}, {"seconds", 2}});
  Reply reply = run("echo");
  EXPECT_EQ(describe(reply.outcome), "completed");
  // 200 a second for 2 seconds makes 400 characters. The text comes from the scenario here, not
  // from the message that was sent.
  EXPECT_EQ(reply.text, std::string(400, 'x'));
}

}  // namespace
}  // namespace nakhlora::testing
