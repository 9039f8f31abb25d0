// The model client against a server that does what proxies, captive portals and overloaded
// servers do: each trick ends in a clear, bounded outcome, the key stays with the address it was
// given for, and memory stays bounded.
#include <fstream>

#include "core/limits.hpp"
#include "core/model_server_replies.hpp"

#include "tests/integration/model_client_fixture.hpp"

namespace nakhlora::testing {
namespace {

// This process's resident memory, in bytes.
std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel gives the value in kB after the six characters of the label. stoul skips the
    // blanks before the number and stops at the unit, so the factor 1024 yields bytes.
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// Null when the result holds a list, so the tests assert on the pointer before reading through it.
// It points into the result, which must outlive it.
const ReplyError* error_of(const ModelListResult& result) { return std::get_if<ReplyError>(&result); }

class HostileServerTest : public ModelClientTest {};

TEST_F(HostileServerTest, RedirectsAreShownAndNeverFollowed) {
  const int elsewhere_port = free_port();
  // The redirect's target is a second fake server, whose own log can show whether a request ever
  // arrived there.
  auto elsewhere = start_server(elsewhere_port);
  const std::string target = "http://127.0.0.1:" + std::to_string(elsewhere_port) + "/v1/models";
  for (const char* status : {"302", "307", "308"}) {
    SCOPED_TRACE(status);
    // Set through the control endpoint, the scenario applies to the chat request and the list
    // alike, because the model "echo" has no "quirk-" prefix to override it.
    scenario({{"scenario", std::string("redirect-") + status}, {"location", target}});
    ModelClient client;
    Reply reply;
    run(client, reply, "echo", english, "sk-redirected-0123456789");
    const ModelListResult listed = list(client, base_, "sk-redirected-0123456789");
    for (const ReplyError* error : {reply.error(), error_of(listed)}) {
      ASSERT_NE(error, nullptr) << describe(reply.outcome);
      EXPECT_EQ(error->kind, ReplyErrorKind::redirect);
      EXPECT_EQ(std::to_string(error->status), status);
      EXPECT_EQ(error->location, target);
      EXPECT_EQ(error->message, std::string(status) + " → " + target);
    }
  }
  // Nothing reached the other address: no request, so no key.
  EXPECT_EQ(json::parse(loopback_request(elsewhere_port, "GET", "/control/log"))["requests"].size(), 0u);
}

TEST_F(HostileServerTest, AModelListThatGetsNoAnswerEndsInItsLimitOrAtOnceWhenCancelled) {
  scenario({{"scenario", "silent"}});
  ModelClientOptions quick;
  // The silent server reads the request and never answers, so this limit alone ends the first
  // call.
  quick.list_timeout = 500ms;
  ModelClient client(quick);
  const ModelListResult timed_out = list(client, base_);
  ASSERT_NE(error_of(timed_out), nullptr);
  EXPECT_EQ(error_of(timed_out)->kind, ReplyErrorKind::timeout);
  EXPECT_EQ(error_of(timed_out)->timeout, TimeoutKind::first_byte);

  std::optional<ModelListResult> listed;
  const unsigned id = client.list_models(base_, "", [&](ModelListResult result) { listed = std::move(result); });
  // The log already holds the request that timed out. A count of two means the second has reached
  // the server, so the cancel hits a request under way and not one still to be sent.
  ASSERT_TRUE(wait_for([&] { return requests().size() == 2; }));
  ASSERT_TRUE(client.cancel_list(id));
  // There is no wait between the cancel and this check: the callback must have run by the time
  // cancel_list returns.
  ASSERT_TRUE(listed.has_value());
  ASSERT_NE(error_of(*listed), nullptr);
  EXPECT_EQ(error_of(*listed)->kind, ReplyErrorKind::cancelled);
  // The id is spent once its result was delivered, so a second cancel finds nothing.
  EXPECT_FALSE(client.cancel_list(id));
}

TEST_F(HostileServerTest, AReplyEndsAsLengthAtTheLargestSizeAndAfterItsOverallLimit) {
  Reply endless = run("quirk-endless");
  EXPECT_EQ(describe(endless.outcome), "completed");
  // The size must match the limit exactly, although the text comes in deltas of 16 KB. The server
  // sends no finish reason here, so the "length" below is the client's own.
  EXPECT_EQ(endless.text.size(), limits::message_bytes);
  EXPECT_EQ(endless.finishes, std::vector<std::string>{"length"});
  EXPECT_EQ(endless.events_after_end, 0);
  // The server marks hung_up when the message finishes before its whole answer was written. That
  // happens a little after the client closes, hence the wait.
  EXPECT_TRUE(wait_for([&] { return requests()[0]["hung_up"].get<bool>(); }));

  scenario({{"scenario", "slow"}, {"gap_ms", 20}});
  ModelClientOptions brief;
  // Pieces keep arriving every 20 ms, so no silence can end this reply; only the limit on its
  // whole duration does. The text received until then is kept.
  brief.overall_timeout = 400ms;
  ModelClient client(brief);
  Reply slow;
  run(client, slow, "echo");
  ASSERT_NE(slow.error(), nullptr) << describe(slow.outcome);
  EXPECT_EQ(slow.error()->timeout, TimeoutKind::overall);
  EXPECT_FALSE(slow.text.empty());
}

TEST_F(HostileServerTest, EveryEndingTheServerNamesReachesTheSinkBeforeTheEnd) {
  const struct {
    const char* model;
    const char* finish;
  } cases[] = {{"quirk-length", "length"}, {"quirk-content-filter", "content_filter"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Reply reply = run(c.model);
    EXPECT_EQ(describe(reply.outcome), "completed") << server_->standard_error();
    EXPECT_EQ(reply.finishes, std::vector<std::string>{c.finish});
    EXPECT_EQ(reply.events_after_end, 0);
  }
}

TEST_F(HostileServerTest, ErrorsInsideTheStreamAreReadAsErrorsAndBounded) {
  Reply named = run("quirk-event-error", "abcdefghijkl");
  ASSERT_NE(named.error(), nullptr) << describe(named.outcome);
  EXPECT_EQ(named.error()->kind, ReplyErrorKind::stream_error);
  EXPECT_EQ(named.error()->message, "the server is overloaded");
  // The server echoes two pieces of three characters before the error, and that text must survive
  // it.
  EXPECT_EQ(named.text, "abcdef");

  Reply huge = run("quirk-huge-stream-error");
  ASSERT_NE(huge.error(), nullptr) << describe(huge.outcome);
  // The server's message is about 3 MB. It has to be cut to the bound while its beginning, checked
  // next, stays readable.
  EXPECT_LE(huge.error()->message.size(), max_error_message_bytes);
  EXPECT_TRUE(huge.error()->message.starts_with("overloaded eee"));
}

TEST_F(HostileServerTest, AKeyTheServerReflectsAroundTheCutIsNeverShown) {
  const std::string key = "sk-proj-0123456789abcdefghijklmnopqrs";  // 37 characters
  for (const char* trick : {"reflect-key", "reflect-key-json"}) {
    // The server puts the dots and "you sent Authorization: Bearer " before the key, so the key
    // starts at pad + 31 in the message: from 471 for a pad of 440 to 521 for 490. The steps move
    // the key along, so that a cut in the message can fall before, inside or after it.
    for (int pad : {440, 470, 480, 490}) {
      SCOPED_TRACE(std::string(trick) + " " + std::to_string(pad));
      scenario({{"scenario", trick}, {"pad", pad}});
      ModelClient client;
      Reply reply;
      run(client, reply, "echo", english, key);
      const ModelListResult listed = list(client, base_, key);
      for (const ReplyError* error : {reply.error(), error_of(listed)}) {
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind, ReplyErrorKind::unauthorized);
        // Slides a window of 8 characters over the key, 30 windows for its 37 characters. A search
        // for the whole key would miss a part left over by a cut; here even "sk-proj-" alone fails
        // the test.
        for (std::size_t at = 0; at + 8 <= key.size(); ++at) {
          ASSERT_EQ(error->message.find(key.substr(at, 8)), std::string::npos) << error->message;
        }
      }
    }
  }
}

TEST_F(HostileServerTest, AnAnswerThatIsNoStreamSaysWhatCameInstead) {
  Reply html = run("quirk-html");
  ASSERT_NE(html.error(), nullptr) << describe(html.outcome);
  EXPECT_EQ(html.error()->message, "the server answered with text/html rather than a stream");

  // A complete JSON reply is accepted in place of a stream: its message becomes the text and its
  // finish reason is passed on as usual.
  Reply whole = run("quirk-whole-json");
  EXPECT_EQ(describe(whole.outcome), "completed");
  EXPECT_EQ(whole.text, "the whole answer");
  EXPECT_EQ(whole.finishes, std::vector<std::string>{"stop"});

  // Line ends held at the start while a <think> may follow are bounded: the answer comes.
  Reply blank = run("quirk-blank-start");
  EXPECT_EQ(describe(blank.outcome), "completed");
  // Only the end is compared, as line ends from the megabyte before the answer may stand in front
  // of it.
  EXPECT_TRUE(blank.text.ends_with(english));
}

TEST_F(HostileServerTest, AGzipBombStopsAtEachExchangesBoundWithMemoryBounded) {
  const std::size_t before = resident_bytes();
  // Starting at the first reading keeps peak from falling below before, so the unsigned
  // subtraction at the end cannot wrap around.
  std::size_t peak = before;
  const auto watched = [&](auto done) {
    return wait_for([&] {
      // Memory is sampled each time wait_for tests its condition. The peak is never reset, so it
      // covers all three exchanges.
      peak = std::max(peak, resident_bytes());
      return done();
    });
  };
  ModelClient client;
  scenario({{"scenario", "gzip-bomb"}});
  Reply reply;
  // Started by hand rather than through run(), so that the waiting goes through watched and memory
  // is sampled meanwhile.
  ASSERT_TRUE(client.start_reply("r1", base_, "", "echo", {{Role::user, english}}, reply.sink()));
  ASSERT_TRUE(watched([&] { return reply.outcome.has_value(); }));
  ASSERT_NE(reply.error(), nullptr) << describe(reply.outcome);
  EXPECT_EQ(reply.error()->kind, ReplyErrorKind::stream_error);

  std::optional<ModelListResult> listed;
  client.list_models(base_, "", [&](ModelListResult result) { listed = std::move(result); });
  ASSERT_TRUE(watched([&] { return listed.has_value(); }));
  ASSERT_NE(error_of(*listed), nullptr);
  EXPECT_EQ(error_of(*listed)->message, "the model list is larger than any this program reads");

  scenario({{"scenario", "gzip-bomb-error"}});
  Reply refused;
  ASSERT_TRUE(client.start_reply("r2", base_, "", "echo", {{Role::user, english}}, refused.sink()));
  ASSERT_TRUE(watched([&] { return refused.outcome.has_value(); }));
  ASSERT_NE(refused.error(), nullptr) << describe(refused.outcome);
  // The status must still be reported although the error's body is itself a bomb, and its message
  // stays within the bound.
  EXPECT_EQ(refused.error()->status, 500u);
  EXPECT_LE(refused.error()->message.size(), max_error_message_bytes);

  // Each body unpacks to about 10 GB, so holding even a small part of one would break this limit.
  EXPECT_LT(peak - before, 100u * 1024 * 1024) << "peak " << peak / 1024 / 1024 << " MiB";
  std::printf("gzip bomb: resident memory %zu MiB at the start, %zu MiB at the peak\n", before >> 20, peak >> 20);
}

TEST_F(HostileServerTest, ASelfSignedServersCertificateProblemIsNamed) {
  const int port = free_port();
  // The port is picked beforehand because the client's address is built from it; the lifetime ends
  // the server after a minute in any case.
  Process tls({NAKHLORA_FAKE_MODEL_SERVER, "--port", std::to_string(port), "--lifetime", "60", "--tls",
               NAKHLORA_TEST_DATA "/self-signed-cert.pem", NAKHLORA_TEST_DATA "/self-signed-key.pem"});
  const std::string base = "https://127.0.0.1:" + std::to_string(port) + "/v1";
  ModelClient client;
  ModelListResult listed = list(client, base);
  // Until the server listens, the connection is refused.
  for (int i = 0; i < 100 && error_of(listed) != nullptr && error_of(listed)->kind == ReplyErrorKind::connection; ++i) {
    // At most 100 pauses of 25 ms, 2.5 seconds in all, besides the time of the calls. Any outcome
    // other than a refused connection ends the loop, the certificate error included.
    std::this_thread::sleep_for(25ms);
    listed = list(client, base);
  }
  ASSERT_NE(error_of(listed), nullptr);
  EXPECT_EQ(error_of(listed)->kind, ReplyErrorKind::certificate) << error_of(listed)->message << tls.standard_error();
  // A self-signed certificate is its own issuer, so no known authority vouches for it.
  EXPECT_EQ(error_of(listed)->certificate, "unknown-ca");
}

}  // namespace
}  // namespace nakhlora::testing
