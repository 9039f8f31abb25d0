// The program's model service against the fake model server, with no Secret Service on the bus:
// the key lives for the run only, and the settings file holds the address and the model alone.
#include "platform/glib/model_service_glib.hpp"

#include <glib/gstdio.h>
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

// The same value is looked for in the Authorization header of the logged requests, while the
// settings file is compared as a whole and so has no room for it.
const std::string secret = "sk-session-only-4242";

template <class Condition>
bool wait_for(Condition done) {
  // The limit is 30 times 1,000,000 microseconds on the monotonic clock, counted anew for each
  // call.
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // This must not block: with no event pending, a blocking iteration might not come back to
    // check the deadline.
    g_main_context_iteration(nullptr, FALSE);
    if (!done()) g_usleep(1000);
  }
  return true;
}

// Unlike the client's fixture, this one starts a server for each test, so the request log begins
// empty and no scenario is left over. The server is killed when the fixture is destroyed.
class ModelServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = free_port();
    server = std::make_unique<Process>(
        std::vector<std::string>{NAKHLORA_FAKE_MODEL_SERVER, "--port", std::to_string(port), "--lifetime", "120"});
    base = "http://127.0.0.1:" + std::to_string(port) + "/v1";
    for (int i = 0; i < 400 && loopback_request(port, "GET", "/control/log").empty(); ++i) std::this_thread::sleep_for(25ms);
    // GLib replaces the X's with a unique name, creates the directory and returns a string the
    // caller must free.
    gchar* made = g_dir_make_tmp("model-service-XXXXXX", nullptr);
    // Checked before the assignment below, because a std::string cannot be made from a null
    // pointer.
    ASSERT_NE(made, nullptr);
    root = made;
    g_free(made);
    // Named but not created: the tests check that this folder is missing until a connection has
    // succeeded.
    folder = root + "/nakhlora-ai";
  }
  void TearDown() override {
    // The order goes from the inside out, since g_rmdir removes only empty directories. Results
    // are ignored because a test may have left no file or folder to remove.
    g_remove((folder + "/connection.json").c_str());
    g_rmdir(folder.c_str());
    g_rmdir(root.c_str());
  }

  // Runs the main context until the answer comes, so callers can treat connecting as one step. The
  // ASSERT macros need a void function, hence the recorded failure and the default status on a
  // refusal.
  ModelStatus connect(GlibModelService& service, const std::optional<std::string>& key) {
    std::optional<ConnectAnswer> answer;
    service.connect(base, "echo", key, "", [&](ConnectAnswer a) { answer = std::move(a); });
    EXPECT_TRUE(wait_for([&] { return answer.has_value(); }));
    if (!answer || !std::holds_alternative<ModelStatus>(*answer)) {
      ADD_FAILURE() << "connect failed";
      return {};
    }
    return std::get<ModelStatus>(*answer);
  }

  json requests() { return json::parse(loopback_request(port, "GET", "/control/log"))["requests"]; }

  int port = 0;
  std::unique_ptr<Process> server;
  std::string base, root, folder;
};

// Two service objects on one folder play two runs of the program. The block ends the first before
// the second is made, so what the second knows has to come from the settings file or the keyring.
TEST_F(ModelServiceTest, AKeyWithoutSecretServiceServesThisRunOnlyAndNeverReachesTheFile) {
  {
    GlibModelService service(ConnectionStore{folder});
    EXPECT_FALSE(service.status().connected());
    EXPECT_FALSE(g_file_test(folder.c_str(), G_FILE_TEST_EXISTS)) << "nothing written before connecting";

    ModelStatus status = connect(service, secret);
    // The status given with the answer already describes the new connection, including where the
    // key is held.
    EXPECT_EQ(status.base_url, base);
    EXPECT_EQ(status.model, "echo");
    EXPECT_TRUE(status.has_key);
    EXPECT_EQ(status.key_storage, KeyStorage::session);

    gchar* text = nullptr;
    ASSERT_TRUE(g_file_get_contents((folder + "/connection.json").c_str(), &text, nullptr, nullptr));
    // The whole object is compared, so an additional member, such as one holding the key, would
    // fail the test too.
    EXPECT_EQ(json::parse(text), (json{{"baseUrl", base}, {"model", "echo"}}));
    g_free(text);

    std::string reply;
    std::optional<ReplyOutcome> end;
    ReplyHandlers handlers{[&](const ChatEvent& e) {
                             if (auto* t = std::get_if<TextDelta>(&e)) reply += t->text;
                           },
                           [&](const ReplyOutcome& o) { end = o; }};
    ASSERT_EQ(service.start_reply("main", "r1", {{Role::user, "Hello palms"}}, handlers), ReplyStart::started);
    // An id stays taken while its reply runs. The main context has not been dispatched since the
    // first start, so that reply cannot have ended yet.
    EXPECT_EQ(service.start_reply("main", "r1", {{Role::user, "again"}}, handlers), ReplyStart::busy);
    ASSERT_TRUE(wait_for([&] { return end.has_value(); }));
    EXPECT_TRUE(std::holds_alternative<ReplyCompleted>(*end));
    EXPECT_EQ(reply, "Hello palms");
    const json log = requests();
    ASSERT_FALSE(log.empty());
    // The log holds the requests made while connecting as well as the reply, and the key must be
    // on all of them. The check above keeps this loop from passing on an empty log.
    for (const auto& request : log) EXPECT_EQ(request["authorization"], "Bearer " + secret) << request["path"];
  }

  // The next run finds the connection, but not the key it never kept.
  GlibModelService next(ConnectionStore{folder});
  // Read straight after construction, without dispatching the main context, so the address must
  // already be known by then.
  ModelStatus status = next.status();
  EXPECT_EQ(status.base_url, base);
  EXPECT_FALSE(status.has_key);
  EXPECT_EQ(status.key_storage, KeyStorage::none);

  std::optional<ModelStatus> after;
  next.disconnect([&](ModelStatus s) { after = s; });
  ASSERT_TRUE(wait_for([&] { return after.has_value(); }));
  EXPECT_FALSE(after->connected());
  // The file must be gone by the time the callback has run, not at some later moment.
  EXPECT_FALSE(g_file_test((folder + "/connection.json").c_str(), G_FILE_TEST_EXISTS));
}

// The two halves share one service: first a refusal that must leave no trace in the status or on
// disk, then a successful connection whose running reply is dropped by forget().
TEST_F(ModelServiceTest, ARefusedServerIsNotKeptAndANewDocumentEndsItsRepliesSilently) {
  GlibModelService service(ConnectionStore{folder});
  ASSERT_FALSE(loopback_request(port, "POST", "/control/scenario", {{"scenario", "401"}}).empty());
  std::optional<ConnectAnswer> refused;
  service.connect(base, "echo", secret, "", [&](ConnectAnswer a) { refused = std::move(a); });
  ASSERT_TRUE(wait_for([&] { return refused.has_value(); }));
  // A refusal comes back as the same ReplyError type that replies use, so its kind can be checked
  // in the same way.
  ASSERT_TRUE(std::holds_alternative<ReplyError>(*refused));
  EXPECT_EQ(std::get<ReplyError>(*refused).kind, ReplyErrorKind::unauthorized);
  EXPECT_FALSE(service.status().connected());
  EXPECT_FALSE(g_file_test(folder.c_str(), G_FILE_TEST_EXISTS));

  // The gap between pieces keeps the reply running, so that forget() meets it in the middle of its
  // stream.
  ASSERT_FALSE(loopback_request(port, "POST", "/control/scenario", {{"scenario", "slow"}, {"gap_ms", 50}}).empty());
  connect(service, std::nullopt);
  // Events and outcomes go into one counter, because after forget() neither may arrive.
  int calls = 0;
  ReplyHandlers handlers{[&](const ChatEvent&) { ++calls; }, [&](const ReplyOutcome&) { ++calls; }};
  ASSERT_EQ(service.start_reply("main", "r1", {{Role::user, "a long one"}}, handlers), ReplyStart::started);
  ASSERT_TRUE(wait_for([&] { return calls > 0; }));
  service.forget("main");
  // Taken after forget() returns, so the final comparison covers what comes later, while the main
  // context keeps running to wait for the hang-up.
  const int before = calls;
  EXPECT_FALSE(service.cancel_reply("r1")) << "already ended";
  ASSERT_TRUE(wait_for([&] {
    json log = requests();
    // The reply is the newest request, so it is the last in the log. The empty check comes first
    // because back() needs at least one element.
    return !log.empty() && log.back()["hung_up"] == true;
  }));
  EXPECT_EQ(calls, before);
}

// A kept connection's key is read from the keyring after start-up: a reply asked for before the
// answer waits for it (a request without the key would be refused), and one cancelled while it
// waits ends as cancelled without ever reaching the server.
TEST_F(ModelServiceTest, RepliesAskedForBeforeTheKeyringAnswersWaitForIt) {
  {
    // This first service leaves a stored connection without a key behind, which gives the second
    // one something to find at start-up.
    GlibModelService first(ConnectionStore{folder});
    connect(first, std::nullopt);
  }
  GlibModelService service(ConnectionStore{folder});
  std::string text;
  std::optional<ReplyOutcome> kept_end, cancelled_end;
  ReplyHandlers kept{[&](const ChatEvent& e) {
                       if (auto* t = std::get_if<TextDelta>(&e)) text += t->text;
                     },
                     [&](const ReplyOutcome& o) { kept_end = o; }};
  ReplyHandlers dropped{[](const ChatEvent&) {}, [&](const ReplyOutcome& o) { cancelled_end = o; }};
  ASSERT_EQ(service.start_reply("main", "kept", {{Role::user, "Salaam"}}, kept), ReplyStart::started);
  // Nothing dispatches the main context between constructing the service and these two starts, so
  // both replies are accepted before an answer delivered through it could arrive.
  ASSERT_EQ(service.start_reply("main", "dropped", {{Role::user, "never sent"}}, dropped), ReplyStart::started);
  // A reply that is still waiting already holds its id, just as a running one does.
  EXPECT_EQ(service.start_reply("main", "kept", {{Role::user, "again"}}, kept), ReplyStart::busy);
  EXPECT_TRUE(service.cancel_reply("dropped"));
  // The outcome must be delivered inside cancel_reply(), as nothing has been dispatched since the
  // call.
  ASSERT_TRUE(cancelled_end.has_value()) << "a waiting reply ends as soon as it is cancelled";
  EXPECT_TRUE(std::holds_alternative<ReplyCancelled>(*cancelled_end));
  EXPECT_FALSE(service.cancel_reply("dropped"));

  ASSERT_TRUE(wait_for([&] { return kept_end.has_value(); }));
  EXPECT_TRUE(std::holds_alternative<ReplyCompleted>(*kept_end));
  EXPECT_EQ(text, "Salaam");
  const json log = requests();
  std::vector<std::string> sent;
  for (const auto& request : log) {
    // Connecting left requests of its own in the log, so only the chat path is picked. In each of
    // those the first message is the user's text.
    if (request["path"] == "/v1/chat/completions") sent.push_back(json::parse(request["body"].get<std::string>())["messages"][0]["content"]);
  }
  // One exact entry shows both that the cancelled reply was not sent and that the busy attempt
  // added no request.
  EXPECT_EQ(sent, std::vector<std::string>{"Salaam"});
}

}  // namespace
}  // namespace nakhlora::testing
