// The model commands through the bridge, with a model service that records what it is asked.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/model_service.hpp"
#include "tests/bridge_fixture.hpp"

namespace nakhlora {
namespace {

using namespace bridge_testing;

// Tests that pass a key use this text, because expect_no_key_shown searches for it literally; a
// different key in a test would go unnoticed there.
const std::string secret = "sk-test-0123456789";

// Stands in for the model service and answers every request inside the call itself, with no thread
// or network. A test can therefore check the reply, the log and the open streams as soon as the
// bridge returns. It does no checking of addresses, names or ids, so a refusal of a malformed
// argument must have come from the bridge.
class RecordingModel : public ModelService {
 public:
  // Holds list, connect, disconnect and forget requests in order. Starting and cancelling a reply
  // leave no entry, so tests look at `streams` for those.
  std::vector<std::string> log;
  ModelStatus state;
  ModelListAnswer list_answer = std::vector<std::string>{"llama3", "qwen3"};
  // While set, connect fails with this error; while empty, connect succeeds.
  std::optional<ReplyError> connect_error;
  // What the bridge handed over for one reply, kept until the reply ends so that a test can play
  // the server by calling the handlers.
  struct Stream {
    std::string webview;
    ReplyHandlers handlers;
    std::vector<ChatMessage> messages;
  };
  // Keyed by reply id alone, so two webviews can't stream under the same id at once.
  std::map<std::string, Stream> streams;

  ModelStatus status() override { return state; }
  void list_models(const std::string& base, const std::optional<std::string>& key, const std::string&,
                   std::function<void(ModelListAnswer)> done) override {
    // Logs whether a key came, not its text, so a failed comparison of the log doesn't print it.
    log.push_back("list " + base + (key ? " with key" : " without key"));
    done(list_answer);
  }
  void connect(const std::string& base, const std::string& model, const std::optional<std::string>& key,
               const std::string&, std::function<void(ConnectAnswer)> done) override {
    log.push_back("connect " + base + " " + model);
    // Leaves `state` as it was, so a failed attempt keeps an earlier connection. The attempt is
    // already in the log by then.
    if (connect_error) return done(*connect_error);
    // A connection with a key reports the secret service as its storage, one without reports none;
    // the session storage appears only through connect_server.
    state = {base, model, key.has_value(), key ? KeyStorage::secret_service : KeyStorage::none};
    done(state);
  }
  void disconnect(std::function<void(ModelStatus)> done) override {
    log.push_back("disconnect");
    state = {};
    done(state);
  }
  // The connection is checked before the id, so a reused id without a connection answers
  // not_connected rather than busy. A refused start leaves the stream already under that id
  // untouched.
  ReplyStart start_reply(const std::string& webview, const std::string& id, std::vector<ChatMessage> messages,
                         ReplyHandlers handlers) override {
    if (!state.connected()) return ReplyStart::not_connected;
    if (streams.count(id)) return ReplyStart::busy;
    streams[id] = {webview, std::move(handlers), std::move(messages)};
    return ReplyStart::started;
  }
  bool cancel_reply(const std::string& id) override {
    auto it = streams.find(id);
    if (it == streams.end()) return false;
    // The handlers are moved out first because erasing the entry destroys them. Erasing before
    // on_end means the id is already free when the end is reported. The end thus reaches the
    // bridge before this call returns true.
    auto handlers = std::move(it->second.handlers);
    streams.erase(it);
    handlers.on_end(ReplyCancelled{});
    return true;
  }
  void forget(const std::string& webview) override {
    log.push_back("forget " + webview);
    // Drops the webview's streams without calling on_end, which is what makes a forgotten reply
    // end without an event.
    std::erase_if(streams, [&](const auto& s) { return s.second.webview == webview; });
  }

  // Ends a stream the way the client would.
  void end(const std::string& id, const ReplyOutcome& outcome) {
    // An id that isn't streaming makes `at` throw, which fails the test. As in cancel_reply, the
    // entry is gone before on_end runs.
    auto handlers = std::move(streams.at(id).handlers);
    streams.erase(id);
    handlers.on_end(outcome);
  }
};

// Adds a second bridge, connected to the recording service, next to the one the base fixture's
// call uses. Both the answers and the events sent to the page are collected, so a test can check
// what was said and that the key was in none of it.
class ModelCommandsTest : public BridgeTest {
 protected:
  // Declared before the bridge that holds its address, so it is built first and destroyed last.
  RecordingModel model;
  Bridge model_bridge{BridgeKey::from_text(key), make_app_acl(), make_config("https://s", "https://f"), host, &model};
  std::vector<std::string> seen;  // every answer's text, to look for the key in

  // Hides BridgeTest::call and sends through model_bridge instead, as the bridge key, a newline
  // and the JSON command. The answer lands in a local vector captured by reference, so it has to
  // arrive before handle returns. Exactly one answer is expected; with none, an ignored reply is
  // returned so that the test reports a failure rather than reading an empty vector.
  Reply call(const std::string& cmd, const json& args = json::object()) {
    std::vector<Reply> replies;
    model_bridge.handle(key + "\n" + json{{"cmd", cmd}, {"args", args}}.dump(), main_caller,
                        [&replies](Reply r) { replies.push_back(std::move(r)); });
    EXPECT_EQ(replies.size(), 1u) << cmd;
    if (replies.empty()) return Reply::ignored();
    seen.push_back(describe(replies.front()));
    return replies.front();
  }

  // Sets the state directly instead of calling model.connect, so the log stays empty and tests can
  // still assert that the service was asked nothing.
  void connect_server() {
    model.state = {"http://127.0.0.1:11434/v1", "llama3", true, KeyStorage::session};
  }

  json start(const std::string& id, std::uint64_t callback = 7) {
    // The brace depth matters: the innermost pairs make one message object, and the braces around
    // it make the array that holds it.
    return {{"id", id}, {"callback", callback}, {"messages", {{{"role", "user"}, {"content", "Hi"}}}}};
  }

  // Covers answers that came through this class's call and the events still in host.runs; a test
  // that clears the runs drops the earlier ones from this check.
  void expect_no_key_shown() {
    for (const auto& text : seen) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    for (const auto& run : host.runs) EXPECT_EQ(run.argument.dump().find(secret), std::string::npos);
  }
};

TEST_F(ModelCommandsTest, WithoutAServiceEveryModelCommandSaysConnectedModeIsMissing) {
  for (const char* cmd : {"model.status", "model.listModels", "model.connect", "model.disconnect",
                          "model.startReply", "model.cancelReply"}) {
    // Names the base class to reach the bridge without a service. No arguments are given, so the
    // expected text also shows that the missing service is reported ahead of missing arguments.
    expect_rejected(BridgeTest::call(cmd), "connected mode is not available", cmd);
  }
}

TEST_F(ModelCommandsTest, StatusTellsTheConnectionButNeverTheKey) {
  expect_resolved(call("model.status"),
                  {{"connected", false}, {"baseUrl", nullptr}, {"model", nullptr}, {"hasKey", false}, {"keyStorage", "none"}},
                  "never connected");
  // The address comes back normalised: scheme and host in lower case, the trailing slash gone and
  // /v1 added. The answer tells that a key exists and where it is kept, which is all the page
  // learns of it.
  expect_resolved(call("model.connect", {{"baseUrl", "HTTP://LocalHost:8080/"}, {"model", "qwen3"}, {"apiKey", secret}}),
                  {{"ok", true},
                   {"status",
                    {{"connected", true},
                     {"baseUrl", "http://localhost:8080/v1"},
                     {"model", "qwen3"},
                     {"hasKey", true},
                     {"keyStorage", "secret-service"}}}},
                  "connect");
  EXPECT_EQ(call("model.status").value()["baseUrl"], "http://localhost:8080/v1");
  expect_resolved(call("model.disconnect"),
                  {{"connected", false}, {"baseUrl", nullptr}, {"model", nullptr}, {"hasKey", false}, {"keyStorage", "none"}},
                  "disconnect");
  // The service saw the normalised address, not the typed one. Status calls aren't logged, so two
  // entries are the whole list.
  EXPECT_EQ(model.log, (std::vector<std::string>{"connect http://localhost:8080/v1 qwen3", "disconnect"}));
  expect_no_key_shown();
}

TEST_F(ModelCommandsTest, BadArgumentsAreRefusedBeforeTheServiceIsAsked) {
  // With a server connected, a refusal of model.startReply can't be put down to a missing
  // connection.
  connect_server();
  // Builds arguments whose id and callback are valid, leaving the message list as the sole cause
  // of a refusal.
  auto messages = [](json list) { return json{{"id", "r1"}, {"callback", 1}, {"messages", std::move(list)}}; };
  const json hi = {{"role", "user"}, {"content", "Hi"}};
  struct Case {
    std::string cmd;
    json args;
    std::string problem;  // after "invalid args `<name>` for command `<cmd>`: "
  };
  // Length cases sit just past their limits: 65 characters for an id, 2001 messages, 257 bytes for
  // a model name and 4097 for a key. The address is 9 + 2048 = 2057 bytes. Problems inside a
  // message are named by their path, such as `messages[1].role` for the second message's role.
  const std::vector<Case> cases{
      {"model.status", {{"verbose", true}}, "`verbose` for command `model.status`: unknown argument"},
      {"model.startReply", {{"id", std::string(65, 'a')}, {"callback", 1}, {"messages", {hi}}},
       "`id` for command `model.startReply`: a reply id is 1 to 64 letters, digits, `-` and `_`"},
      {"model.startReply", {{"id", ""}, {"callback", 1}, {"messages", {hi}}},
       "`id` for command `model.startReply`: a reply id is 1 to 64 letters, digits, `-` and `_`"},
      {"model.cancelReply", {{"id", "a/b"}}, "`id` for command `model.cancelReply`: a reply id is 1 to 64 letters, digits, `-` and `_`"},
      {"model.startReply", {{"id", "r1"}, {"callback", -1}, {"messages", {hi}}},
       "`callback` for command `model.startReply`: expected a non-negative integer"},
      {"model.startReply", {{"id", "r1"}, {"messages", {hi}}}, "`callback` for command `model.startReply`: missing required argument"},
      {"model.startReply", messages(json::array()), "`messages` for command `model.startReply`: a conversation has 1 to 2000 messages"},
      {"model.startReply", messages(json(std::vector<json>(2001, hi))),
       "`messages` for command `model.startReply`: a conversation has 1 to 2000 messages"},
      {"model.startReply", messages({hi, {{"role", "tool"}, {"content", "x"}}}),
       "`messages[1].role` for command `model.startReply`: a role is `user`, `assistant` or `system`"},
      {"model.startReply", messages({{{"role", "user"}, {"content", 5}}}),
       "`messages[0].content` for command `model.startReply`: expected a string"},
      {"model.startReply", messages({{{"role", "user"}, {"content", "x"}, {"name", "n"}}}),
       "`messages[0].name` for command `model.startReply`: unknown argument"},
      {"model.listModels", {{"baseUrl", "http://h/" + std::string(2048, 'a')}},
       "`baseUrl` for command `model.listModels`: an address is at most 2048 bytes long"},
      {"model.connect", {{"baseUrl", "http://h"}, {"model", ""}},
       "`model` for command `model.connect`: a model name is 1 to 256 bytes without control characters"},
      {"model.connect", {{"baseUrl", "http://h"}, {"model", std::string(257, 'm')}},
       "`model` for command `model.connect`: a model name is 1 to 256 bytes without control characters"},
      {"model.connect", {{"baseUrl", "http://h"}, {"model", "a\tb"}},
       "`model` for command `model.connect`: a model name is 1 to 256 bytes without control characters"},
      {"model.connect", {{"baseUrl", "http://h"}, {"model", "m"}, {"apiKey", secret + "\n"}},
       "`apiKey` for command `model.connect`: a key has no control characters"},
      {"model.listModels", {{"baseUrl", "http://h"}, {"apiKey", std::string(4097, 'k')}},
       "`apiKey` for command `model.listModels`: a key is at most 4096 bytes long"},
      {"model.listModels", {{"baseUrl", "http://h"}, {"apiKey", 42}}, "`apiKey` for command `model.listModels`: expected a string"},
      {"model.listModels", {{"baseUrl", "http://h"}, {"id", "a b"}},
       "`id` for command `model.listModels`: a request id is 1 to 64 letters, digits, `-` and `_`"},
      {"model.connect", {{"baseUrl", "http://h"}, {"model", "m"}, {"id", std::string(65, 'i')}},
       "`id` for command `model.connect`: a request id is 1 to 64 letters, digits, `-` and `_`"},
  };
  for (const auto& c : cases) {
    expect_rejected(call(c.cmd, c.args), "invalid args " + c.problem, c.cmd + " " + c.problem);
  }
  EXPECT_TRUE(model.log.empty());
  // Checked besides the log because start_reply writes no log entry.
  EXPECT_TRUE(model.streams.empty());
  // One case sends the key with a newline after it, so this also shows that a refusal doesn't
  // quote the value it refuses.
  expect_no_key_shown();
}

TEST_F(ModelCommandsTest, AnAddressThatDoesNotNormaliseIsAnInvalidAddressAnswer) {
  // An address that can't be normalised resolves with `ok` false, unlike the malformed arguments
  // above, which reject the call. No HTTP request was made, and the error has no `status` member.
  const json refused = {{"ok", false}, {"error", {{"kind", "invalid_address"}, {"message", "no_scheme"}}}};
  expect_resolved(call("model.listModels", {{"baseUrl", "localhost:11434"}}), refused, "list");
  expect_resolved(call("model.connect", {{"baseUrl", "localhost:11434"}, {"model", "m"}}), refused, "connect");
  EXPECT_TRUE(model.log.empty());
}

TEST_F(ModelCommandsTest, ListModelsAnswersTheNormalisedAddressAndMasksAnEchoedKey) {
  expect_resolved(call("model.listModels", {{"baseUrl", " http://127.0.0.1:11434 "}}),
                  {{"ok", true}, {"baseUrl", "http://127.0.0.1:11434/v1"}, {"models", {"llama3", "qwen3"}}}, "no key");
  // The server's message repeats the key, as some servers do when they refuse one; the page must
  // get [key] in its place.
  model.list_answer = reply_error(ReplyErrorKind::unauthorized, "Incorrect API key provided: " + secret, 401);
  expect_resolved(call("model.listModels", {{"baseUrl", "https://api.example.com/v1"}, {"apiKey", secret}}),
                  {{"ok", false},
                   {"error", {{"kind", "unauthorized"}, {"status", 401}, {"message", "Incorrect API key provided: [key]"}}}},
                  "refused key");
  EXPECT_EQ(model.log, (std::vector<std::string>{"list http://127.0.0.1:11434/v1 without key",
                                                 "list https://api.example.com/v1 with key"}));
  // A redirect's new address is the server's text too.
  ReplyError moved = reply_error(ReplyErrorKind::redirect, "302 → https://elsewhere.example/v1/models?k=" + secret, 302);
  // The key is in both the message and the location, so masking the message alone would still let
  // it through.
  moved.location = "https://elsewhere.example/v1/models?k=" + secret;
  model.list_answer = moved;
  expect_resolved(call("model.listModels", {{"baseUrl", "https://api.example.com/v1"}, {"apiKey", secret}, {"id", "test-1"}}),
                  {{"ok", false},
                   {"error",
                    {{"kind", "redirect"},
                     {"status", 302},
                     {"message", "302 → https://elsewhere.example/v1/models?k=[key]"},
                     {"location", "https://elsewhere.example/v1/models?k=[key]"}}}},
                  "redirected");
  // No status is given because no HTTP answer came; the page sees it as 0.
  model.connect_error = reply_error(ReplyErrorKind::connection, "connection refused");
  expect_resolved(call("model.connect", {{"baseUrl", "http://h"}, {"model", "m"}, {"apiKey", secret}}),
                  {{"ok", false}, {"error", {{"kind", "connection"}, {"status", 0}, {"message", "connection refused"}}}},
                  "unreachable");
  expect_no_key_shown();
}

TEST_F(ModelCommandsTest, RepliesStreamIntoThePagesCallbackAndEndOnce) {
  expect_rejected(call("model.startReply", start("r1")), "no model server is connected", "not connected");
  connect_server();
  expect_resolved(call("model.startReply", start("r1")), {{"started", true}}, "start");
  expect_rejected(call("model.startReply", start("r1")), "reply `r1` is already streaming", "same id");
  ASSERT_EQ(model.streams.at("r1").messages.size(), 1u);
  EXPECT_EQ(model.streams.at("r1").messages[0].role, Role::user);

  // This refers to a handler inside the map's entry, so it is valid only until model.end erases
  // that entry.
  auto& on_event = model.streams.at("r1").handlers.on_event;
  on_event(RetryWait{3});
  on_event(ReasoningDelta{"hmm"});
  on_event(TextDelta{"Hel"});
  on_event(Done{});  // only the end tells that
  on_event(Finish{"stop"});
  // The second figure is absent, and the payload below has no member for it rather than a null.
  on_event(Usage{12, std::nullopt, 30, 41.5});
  model.end("r1", ReplyCompleted{});
  std::vector<json> payloads;
  for (const auto& run : host.runs) {
    EXPECT_EQ(run.webview, "main");
    EXPECT_EQ(run.callback, 7u);
    payloads.push_back(run.argument);
  }
  // Seven calls, counting the end, give six payloads in the order they were made, since Done adds
  // none. The end names the model that was connected.
  EXPECT_EQ(payloads,
            (std::vector<json>{
                {{"id", "r1"}, {"type", "wait"}, {"seconds", 3}},
                {{"id", "r1"}, {"type", "reasoning"}, {"text", "hmm"}},
                {{"id", "r1"}, {"type", "text"}, {"text", "Hel"}},
                {{"id", "r1"}, {"type", "finish"}, {"reason", "stop"}},
                {{"id", "r1"}, {"type", "usage"}, {"promptTokens", 12}, {"completionTokens", 30}, {"tokensPerSecond", 41.5}},
                {{"id", "r1"}, {"type", "end"}, {"outcome", "completed"}, {"model", "llama3"}},
            }));

  // Cleared so that the count below covers the second reply alone.
  host.runs.clear();
  expect_resolved(call("model.startReply", start("r1", 8)), {{"started", true}}, "id free again after its end");
  ReplyError limited = reply_error(ReplyErrorKind::rate_limited, "slow down", 429);
  limited.retry_after = std::chrono::seconds(20);
  model.end("r1", limited);
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].argument,
            (json{{"id", "r1"},
                  {"type", "end"},
                  {"outcome", "error"},
                  {"model", "llama3"},
                  {"error", {{"kind", "rate_limited"}, {"status", 429}, {"message", "slow down"}, {"retryAfter", 20}}}}));
}

TEST_F(ModelCommandsTest, CancelEndsTheReplyAndANewDocumentEndsItsRepliesSilently) {
  connect_server();
  // Cancelling an id that isn't streaming resolves with false instead of rejecting, so a cancel
  // that comes after the reply's end is harmless.
  expect_resolved(call("model.cancelReply", {{"id", "r1"}}), {{"cancelled", false}}, "nothing streaming");
  call("model.startReply", start("r1"));
  expect_resolved(call("model.cancelReply", {{"id", "r1"}}), {{"cancelled", true}}, "cancel");
  // The cancelled reply sends its own end event, in addition to the answer to the cancel call.
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].argument, (json{{"id", "r1"}, {"type", "end"}, {"outcome", "cancelled"}, {"model", "llama3"}}));

  call("model.startReply", start("r2"));
  // The webview's name must match the one stored when r2 started, or its stream would remain.
  model_bridge.forget_listeners("main");
  EXPECT_TRUE(model.streams.empty());
  // Still the one event from r1's cancel: r2 ended without telling the page.
  EXPECT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(model.log.back(), "forget main");
}

}  // namespace
}  // namespace nakhlora
