// The history commands through the bridge, with the real store on its own thread over a file in a
// temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "core/bridge.hpp"
#include "core/model_service.hpp"
#include "platform/history_thread.hpp"
#include "tests/bridge_fixture.hpp"
#include "tests/history_fixture.hpp"

namespace nakhlora {
namespace {

using namespace bridge_testing;
using namespace history_testing;

// Connected to a model or not, as a test sets it: the history asks it nothing else.
struct SwitchedModel : ModelService {
  bool connected = true;
  // A default-made ModelStatus is how the double says that no model is connected. The address in
  // the other one is never contacted here, since nothing in this struct opens a connection.
  ModelStatus status() override { return connected ? ModelStatus{"http://127.0.0.1:1/v1", "echo"} : ModelStatus{}; }
  // The callback is dropped rather than called. A test that sent a command whose answer hangs on
  // it would leave `ask` waiting, so this double suits the history commands and not the model
  // ones.
  void list_models(const std::string&, const std::optional<std::string>&, const std::string&,
                   std::function<void(ModelListAnswer)>) override {}
  void connect(const std::string&, const std::string&, const std::optional<std::string>&, const std::string&,
               std::function<void(ConnectAnswer)>) override {}
  void disconnect(std::function<void(ModelStatus)>) override {}
  // Refused whatever `connected` says: the switch changes `status` and nothing else.
  ReplyStart start_reply(const std::string&, const std::string&, std::vector<ChatMessage>, ReplyHandlers) override {
    return ReplyStart::not_connected;
  }
  bool cancel_reply(const std::string&) override { return false; }
  void forget(const std::string&) override {}
};

// Runs the commands through a bridge wired to a real history thread. The order of the fields
// matters: each is built from those above it, and destruction runs the other way, so the bridge
// goes before the thread and the model it points to, and the temporary folder is removed last,
// when the thread no longer uses its file.
class HistoryCommandsTest : public BridgeTest {
 protected:
  HistoryFolder dir;
  SwitchedModel model;
  // Built inside the optional from the folder's path, so `dir` has to exist already. The download
  // folder lies under the same temporary root, which keeps exports out of the user's own folders
  // and has them removed with the rest.
  std::optional<HistoryThread> thread{std::in_place, dir.folder, (dir.root / "Downloads").string()};
  // Takes plain pointers to the model and the thread, so both must stay where they are for as long
  // as the bridge lives. A test flips `model.connected` and the bridge sees it at the next
  // command.
  Bridge history_bridge{BridgeKey::from_text(key), make_app_acl(), make_config("https://s", "https://f"), host,
                        &model, &*thread};

  // Sends a command and waits on the main loop for its one answer.
  Reply ask(const std::string& cmd, const json& args = json::object()) {
    // Shared with the callback, which keeps its own reference, so an answer arriving after this
    // function has left would still have a vector to go to. The loop below has no time limit: a
    // command that is never answered hangs the test instead of failing it.
    auto replies = std::make_shared<std::vector<Reply>>();
    // A message is the key, a line break, then the command and its arguments as one JSON object.
    history_bridge.handle(key + "\n" + json{{"cmd", cmd}, {"args", args}}.dump(), main_caller,
                          [replies](Reply r) { replies->push_back(std::move(r)); });
    while (replies->empty()) thread->dispatch_once();
    return replies->front();
  }
  // For commands that must succeed. A failure can come in two shapes, a rejected reply or a
  // resolved one holding `"ok": false`, and both are reported here with the command's name. Tests
  // that expect either shape call `ask` instead.
  json ok(const std::string& cmd, const json& args = json::object()) {
    Reply r = ask(cmd, args);
    EXPECT_EQ(r.kind(), Reply::Kind::resolve) << cmd << ": " << describe(r);
    // A null value lets the test go on: reading a field such as `["created"]` from it gives null,
    // so the caller's own comparison fails as well instead of crashing.
    if (r.kind() != Reply::Kind::resolve) return nullptr;
    // An answer without an `ok` field passes, since the default is true.
    EXPECT_EQ(r.value().value("ok", true), true) << cmd << ": " << r.value_text();
    return r.value();
  }

  // Arguments of `history.saveMessage`, which carry the conversation's head along with the
  // message. The times follow from the index: index 1 gives `updatedAt` 2001 and a timestamp one
  // millisecond after that of index 0. The search test relies on 2000 for index 0.
  static json save(const std::string& conversation, int index, const std::string& id, const std::string& role,
                   const std::string& content, json details = nullptr) {
    json message = {{"id", id}, {"role", role}, {"content", content}, {"timestamp", 1'700'000'000'000 + index}};
    // Without details the key is left out altogether, which is not the same to the argument check
    // as sending a null.
    if (!details.is_null()) message["details"] = std::move(details);
    return {{"conversationId", conversation}, {"title", "Title of " + conversation}, {"createdAt", 1000},
            {"updatedAt", 2000 + index}, {"index", index}, {"message", std::move(message)}};
  }
  // Arguments of `history.addMessage`. There is no title, creation time or index here, so the
  // conversation must have been made first; otherwise the answer is a `notFound` error.
  static json add(const std::string& conversation, const std::string& id, const std::string& role,
                  const std::string& content, const std::string& state = "complete") {
    return {{"conversationId", conversation},
            {"updatedAt", 3000},
            {"message", {{"id", id}, {"role", role}, {"content", content}, {"timestamp", 1'700'000'000'000},
                         {"state", state}, {"details", json::object()}}}};
  }
  // Fits an id the store does not hold yet: for a known one the command answers `created` false
  // and this check fails.
  void create(const std::string& conversation) {
    EXPECT_EQ(ok("history.createConversation", {{"conversationId", conversation}, {"title", "Title of " + conversation},
                                                {"createdAt", 1000}, {"updatedAt", 2000}})["created"],
              true);
  }
};

// Sends one faulty command after another and compares the whole rejection text, so the path of the
// argument and the wording are both part of what the page can rely on. The closing check on the
// folder shows that none of them got as far as making a file.
TEST_F(HistoryCommandsTest, ArgumentsAreCheckedBeforeAnythingIsWritten) {
  // Turns valid arguments into a maker of faulty ones. Each call starts from a fresh copy and
  // applies one change, so a case differs from a good command in a single place and cannot be
  // rejected for the leftovers of another case.
  auto changed = [](json args) {
    return [args](const std::function<void(json&)>& change) {
      json out = args;
      change(out);
      return out;
    };
  };
  auto with = changed(save("c1", 0, "m1", "user", "hi"));
  auto added = changed(add("c1", "m1", "user", "hi"));
  auto appended = changed({{"conversationId", "c1"}, {"messageId", "m1"}, {"field", "content"}, {"offset", 0}, {"text", "x"}});
  // Ends with an opening backtick. Each `rejection` below goes on from there with the argument's
  // path and the closing backtick, nested ones written as `message.role` or `messageIds[1]`.
  const std::string prefix = "invalid args `";
  // Several cases sit just past a bound, to pin where it lies: 65 letters against 64 for an id,
  // 1025 bytes against 1024 for a title, 201 against 200 for a search limit. `1ull << 60` is well
  // beyond 9007199254740992, which is 2^53, the point up to which a double holds every integer
  // exactly.
  struct Case {
    std::string cmd;
    json args;
    std::string rejection;
  } cases[] = {
      {"history.list", {{"all", true}}, "all` for command `history.list`: unknown argument"},
      {"history.list", {{"limit", -1}}, "limit` for command `history.list`: expected a non-negative integer"},
      {"history.list", {{"after", {{"updatedAt", 1}, {"id", "a' OR 1=1 --"}}}},
       "after.id` for command `history.list`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.list", {{"after", {{"id", "c1"}}}}, "after.updatedAt` for command `history.list`: missing required argument"},
      {"history.list", {{"after", {{"updatedAt", 1}, {"id", "c1"}, {"position", 3}}}},
       "after.position` for command `history.list`: unknown argument"},
      {"history.load", json::object(), "conversationId` for command `history.load`: missing required argument"},
      {"history.load", {{"conversationId", "../../etc/passwd"}},
       "conversationId` for command `history.load`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.delete", {{"conversationId", "x' OR '1'='1"}},
       "conversationId` for command `history.delete`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.delete", {{"conversationId", std::string(65, 'a')}},
       "conversationId` for command `history.delete`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.rename", {{"conversationId", "c1"}, {"title", std::string(1025, 't')}, {"updatedAt", 1}},
       "title` for command `history.rename`: a title is at most 1024 bytes long"},
      {"history.saveMessage", with([](json& a) { a["message"]["role"] = "system"; }),
       "message.role` for command `history.saveMessage`: a role is `user` or `assistant`"},
      {"history.saveMessage", with([](json& a) { a["message"]["extra"] = 1; }),
       "message.extra` for command `history.saveMessage`: unknown argument"},
      {"history.saveMessage", with([](json& a) { a["message"]["id"] = ""; }),
       "message.id` for command `history.saveMessage`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.saveMessage", with([](json& a) { a["message"]["details"] = "up"; }),
       "message.details` for command `history.saveMessage`: expected an object"},
      {"history.saveMessage", with([](json& a) { a["message"]["timestamp"] = 1.5; }),
       "message.timestamp` for command `history.saveMessage`: expected a non-negative integer"},
      {"history.saveMessage", with([](json& a) { a["index"] = -1; }),
       "index` for command `history.saveMessage`: expected a non-negative integer"},
      {"history.saveMessage", with([](json& a) { a["updatedAt"] = 1ull << 60; }),
       "updatedAt` for command `history.saveMessage`: at most 9007199254740992"},
      {"history.saveMessage", with([](json& a) { a["truncate"] = "yes"; }),
       "truncate` for command `history.saveMessage`: expected a boolean"},
      {"history.saveMessage", with([](json& a) { a.erase("message"); }),
       "message` for command `history.saveMessage`: missing required argument"},
      {"history.createConversation", {{"conversationId", "c1"}, {"title", "t"}, {"createdAt", 1}},
       "updatedAt` for command `history.createConversation`: missing required argument"},
      {"history.addMessage", added([](json& a) { a["message"]["state"] = "done"; }),
       "message.state` for command `history.addMessage`: a state is `streaming`, `complete`, `stopped`, `failed`, "
       "`length` or `filtered`"},
      {"history.addMessage", added([](json& a) { a["message"].erase("state"); }),
       "message.state` for command `history.addMessage`: missing required argument"},
      {"history.appendText", appended([](json& a) { a["field"] = "title"; }),
       "field` for command `history.appendText`: a field is `content` or `reasoning`"},
      {"history.appendText", appended([](json& a) { a["offset"] = -1; }),
       "offset` for command `history.appendText`: expected a non-negative integer"},
      {"history.appendText", appended([](json& a) { a["messageId"] = "m1; --"; }),
       "messageId` for command `history.appendText`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.finishMessage", {{"conversationId", "c1"}, {"messageId", "m1"}, {"updatedAt", 1}, {"state", "complete"}},
       "details` for command `history.finishMessage`: missing required argument"},
      {"history.finishMessage",
       {{"conversationId", "c1"}, {"messageId", "m1"}, {"updatedAt", 1}, {"state", "complete"}, {"details", json::object()},
        {"content", {{"offset", 0}}}},
       "content.text` for command `history.finishMessage`: missing required argument"},
      {"history.truncate", {{"conversationId", "c1"}, {"messageId", "m1"}, {"keep", false}, {"content", "x"}, {"updatedAt", 1}},
       "content` for command `history.truncate`: only a kept message takes a new text"},
      {"history.retain", {{"conversationId", "c1"}, {"messageIds", {"m1", "' OR 1"}}, {"updatedAt", 1}},
       "messageIds[1]` for command `history.retain`: an id is 1 to 64 letters, digits, `-` and `_`"},
      {"history.updateDetails", {{"conversationId", "c1"}, {"messageId", "m1"}, {"details", json::array()}},
       "details` for command `history.updateDetails`: expected an object"},
      {"history.search", {{"query", " \n\t "}}, "query` for command `history.search`: a search is 1 to 500 characters"},
      // 501 UTF-16 units: 250 emoji of two and one letter.
      {"history.search", {{"query", [] { std::string q = "a"; for (int i = 0; i < 250; ++i) q += "🌴"; return q; }()}},
       "query` for command `history.search`: a search is 1 to 500 characters"},
      {"history.search", {{"query", "x"}, {"limit", 0}}, "limit` for command `history.search`: at least 1"},
      {"history.search", {{"query", "x"}, {"limit", 201}}, "limit` for command `history.search`: at most 200"},
      {"history.search", {{"query", "x"}, {"column", "title"}}, "column` for command `history.search`: unknown argument"},
  };
  for (const Case& c : cases) {
    // The arguments go into the label so that a failure names its case, cut to 200 bytes because
    // the title and query cases are far longer.
    expect_rejected(ask(c.cmd, c.args), prefix + c.rejection, c.cmd + " " + c.args.dump().substr(0, 200));
  }
  // The store makes this folder when it first needs its file, so its absence proves that no case
  // reached the disk.
  EXPECT_FALSE(fs::exists(dir.folder));
}

// A conversation as the page saves it now: made, its messages added, a reply streamed in pieces
// and finished, then changed as the user changes it.
TEST_F(HistoryCommandsTest, SavedConversationsTakeEachOperationAndAnswerWhatTheOutboxNeeds) {
  create("c1");
  // Creating twice is not an error: the second call is answered `ok` with `created` false, so a
  // sender that missed the first answer can simply repeat itself.
  EXPECT_EQ(ok("history.createConversation", {{"conversationId", "c1"}, {"title", "other"}, {"createdAt", 1}, {"updatedAt", 1}})
                ["created"],
            false);
  ok("history.addMessage", add("c1", "m1", "user", "سؤال 🤔"));
  // A reply begins empty in the `streaming` state, and its text then arrives through `appendText`.
  ok("history.addMessage", add("c1", "m2", "assistant", "", "streaming"));
  // The offset says how long the field must be before the piece is added. "`co" is 3 long, so the
  // next piece of this field has to come with offset 3.
  ok("history.appendText", {{"conversationId", "c1"}, {"messageId", "m2"}, {"field", "content"}, {"offset", 0}, {"text", "`co"}});
  // Content and reasoning are counted apart: the reasoning starts at offset 0 although the content
  // already holds 3.
  ok("history.appendText", {{"conversationId", "c1"}, {"messageId", "m2"}, {"field", "reasoning"}, {"offset", 0}, {"text", "لأن"}});
  // A piece sent twice (its answer lost): the outbox is told where to go on from.
  expect_resolved(
      ask("history.appendText", {{"conversationId", "c1"}, {"messageId", "m2"}, {"field", "content"}, {"offset", 0}, {"text", "`co"}}),
      {{"ok", false}, {"error", {{"kind", "mismatch"}, {"message", "the text is 3 long, not 0"}, {"length", 3}}}}, "resent");
  const json details = {{"modelReply", {{"model", "qwen3"}, {"completionTokens", 7}}}};
  // The last piece may travel with the finish and obeys the same offset rule: 3 is the length of
  // "`co", and the text becomes "`code`". The `content` argument is optional, as the next command
  // shows.
  ok("history.finishMessage", {{"conversationId", "c1"}, {"messageId", "m2"}, {"updatedAt", 4000}, {"state", "filtered"},
                               {"details", details}, {"content", {{"offset", 3}, {"text", "de`"}}}});
  // Sent with `ask` because an error is expected. What the store cannot find comes back as a
  // resolved answer holding an error, while malformed arguments are rejected.
  Reply missing = ask("history.finishMessage", {{"conversationId", "c1"}, {"messageId", "nope"}, {"updatedAt", 1},
                                                {"state", "complete"}, {"details", json::object()}});
  EXPECT_EQ(missing.value()["error"]["kind"], "notFound");
  // Adding a message does not make its conversation, unlike the earlier `saveMessage`.
  EXPECT_EQ(ask("history.addMessage", add("c9", "m1", "user", "x")).value()["error"]["kind"], "notFound");

  json status = ok("history.status");
  EXPECT_EQ(status["available"], true);
  EXPECT_EQ(status["folder"], dir.folder);
  EXPECT_EQ(status["file"], dir.file());
  EXPECT_GT(status["size"].get<std::uint64_t>(), 0u);
  // The key is present only when the store has given up on its file, so its absence is the sign of
  // normal work.
  EXPECT_FALSE(status.contains("stopped"));

  json messages = ok("history.load", {{"conversationId", "c1"}})["messages"];
  ASSERT_EQ(messages.size(), 2u);
  // The whole object is compared, so a stray key would fail too: a message without reasoning has
  // no `reasoning` key at all, not an empty one.
  EXPECT_EQ(messages[0], json({{"id", "m1"}, {"role", "user"}, {"content", "سؤال 🤔"}, {"timestamp", 1'700'000'000'000},
                               {"state", "complete"}, {"details", json::object()}}));
  EXPECT_EQ(messages[1], json({{"id", "m2"}, {"role", "assistant"}, {"content", "`code`"}, {"reasoning", "لأن"},
                               {"timestamp", 1'700'000'000'000}, {"state", "filtered"}, {"details", details}}));

  EXPECT_EQ(ok("history.updateDetails", {{"conversationId", "c1"}, {"messageId", "m2"}, {"details", {{"feedback", "up"}}}})
                ["found"],
            true);
  EXPECT_EQ(ok("history.load", {{"conversationId", "c1"}})["messages"][1]["details"]["feedback"], "up");
  // With `keep` true the named message stays and takes the new text, and what follows it goes: m2
  // is dropped and m1 is left as "edited". A new text together with `keep` false is refused by the
  // argument check.
  EXPECT_EQ(ok("history.truncate", {{"conversationId", "c1"}, {"messageId", "m1"}, {"keep", true}, {"content", "edited"},
                                    {"updatedAt", 5000}})["found"],
            true);
  messages = ok("history.load", {{"conversationId", "c1"}})["messages"];
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["content"], "edited");
  // Retain names the messages that stay, so an empty list removes them all. The conversation
  // itself remains, which the delete of c1 below confirms by still finding it.
  EXPECT_EQ(ok("history.retain", {{"conversationId", "c1"}, {"messageIds", json::array()}, {"updatedAt", 5001}})["found"], true);
  EXPECT_EQ(ok("history.load", {{"conversationId", "c1"}})["messages"], json::array());

  create("c2");
  ok("history.addMessage", add("c2", "n1", "user", "second"));
  EXPECT_EQ(ok("history.rename", {{"conversationId", "c2"}, {"title", "renamed"}, {"updatedAt", 9000}})["found"], true);
  EXPECT_EQ(ok("history.delete", {{"conversationId", "c1"}})["found"], true);
  // Deleting what is already gone is answered `ok` with `found` false, so repeating a delete does
  // no harm.
  EXPECT_EQ(ok("history.delete", {{"conversationId", "c1"}})["found"], false);
  json left = ok("history.list")["conversations"];
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["title"], "renamed");

  ok("history.clear");
  EXPECT_EQ(ok("history.list")["conversations"], json::array());
  // Looks at the raw bytes of the database and its write-ahead log, not at query results. SQLite
  // can leave the content of deleted rows in free pages, so an empty list alone would not show
  // that the text is gone.
  EXPECT_FALSE(in_files(dir.file(), "second"));
}

// The earlier pages' whole-message saves read back in the new shape, their reasoning a field.
TEST_F(HistoryCommandsTest, TheEarlierSaveStillSavesWholeMessages) {
  // No conversation is made beforehand: this command brings the title and times itself and creates
  // what is missing.
  ok("history.saveMessage", save("c1", 0, "m1", "user", "q"));
  ok("history.saveMessage", save("c1", 1, "m2", "assistant", "a", {{"reasoning", "لأن"}, {"feedback", "up"}}));
  // Prepared here but sent at the end of the test. It puts a message with a new id at position 0
  // and, through `truncate`, asks for everything after it to be dropped.
  json edit = save("c1", 0, "m1b", "user", "edited");
  edit["truncate"] = true;
  // The same index and id once more, with longer text: the message is replaced, so the count below
  // stays at 2.
  ok("history.saveMessage", save("c1", 1, "m2", "assistant", "a, longer", {{"reasoning", "لأن"}, {"feedback", "up"}}));
  json messages = ok("history.load", {{"conversationId", "c1"}})["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["content"], "a, longer");
  EXPECT_EQ(messages[1]["reasoning"], "لأن");
  // The reasoning was sent inside the details and has been lifted out of them, leaving the
  // feedback alone.
  EXPECT_EQ(messages[1]["details"], json({{"feedback", "up"}}));
  ok("history.saveMessage", edit);
  // One message is left of two: the edit took the place of m1, and m2 after it was cut off.
  EXPECT_EQ(ok("history.load", {{"conversationId", "c1"}})["messages"].size(), 1u);
}

// What the user deleted stays deleted, connected or not; with no file there is nothing to delete
// and none is made.
TEST_F(HistoryCommandsTest, DeleteAndClearWorkWithoutAConnectionAndMakeNoFile) {
  model.connected = false;
  EXPECT_EQ(ok("history.delete", {{"conversationId", "c1"}})["found"], false);
  // The whole answer is compared. The size is 0 because there is no file to measure, and clearing
  // must not create one just to empty it.
  EXPECT_EQ(ok("history.clear"), json({{"ok", true}, {"size", 0}}));
  EXPECT_FALSE(fs::exists(dir.folder));

  model.connected = true;
  create("c1");
  create("c2");
  // Disconnected for the delete and connected again for the list, because a list asked without a
  // model is empty whatever the store holds and would prove nothing.
  model.connected = false;
  EXPECT_EQ(ok("history.delete", {{"conversationId", "c1"}})["found"], true);
  model.connected = true;
  EXPECT_EQ(ok("history.list")["conversations"].size(), 1u);
  model.connected = false;
  ok("history.clear");
  model.connected = true;
  EXPECT_EQ(ok("history.list")["conversations"], json::array());
}

// The bridge takes a megabyte at a time; the store counts what the message holds in all.
TEST_F(HistoryCommandsTest, AnAppendPastTheMessageLimitIsRefusedAsTheCallsMistake) {
  create("c1");
  // Small enough to pass the bridge in one command, yet five of them exceed the store's limit of
  // 4194304 bytes.
  const std::string piece(1'000'000, 'x');
  ok("history.addMessage", add("c1", "m1", "assistant", piece, "streaming"));
  // Returns the bare reply, since the test needs both outcomes: resolved within the limit and
  // rejected past it.
  auto append = [&](std::size_t offset) {
    return ask("history.appendText",
               {{"conversationId", "c1"}, {"messageId", "m1"}, {"field", "content"}, {"offset", offset}, {"text", piece}});
  };
  // The first million came with `addMessage`, so the offsets run 1, 2 and 3 million. After the
  // third append the message holds 4,000,000 bytes, and a further piece would make 5,000,000.
  for (std::size_t offset = piece.size(); offset + piece.size() <= HistoryStore::max_text_bytes; offset += piece.size()) {
    expect_resolved(append(offset), {{"ok", true}}, "within");
  }
  // The offset is the true length at this point, so the size is the one thing wrong with the call.
  // It is written as four pieces: with another piece size or limit it must again match where the
  // loop ended, or the answer would be a mismatch instead.
  expect_rejected(append(4 * piece.size()),
                  "invalid args `text` for command `history.appendText`: a message holds at most 4194304 bytes", "past");
}

// The sidebar asks for its first rows, then for the rest after the last one it got.
TEST_F(HistoryCommandsTest, TheListIsReadInPagesThatMissAndRepeatNothing) {
  // c0 and c1 changed at the same time: the id orders them.
  for (const char* id : {"c3", "c1", "c0", "c2"}) ok("history.saveMessage", save(id, 0, std::string("m") + id, "user", id));
  // Renaming sets `updatedAt`, which gives the order its meaning: c0 and c1 at 5000, c2 at 4000,
  // c3 still at 2000 from its save. Newest first, that is c0, c1, c2, c3, deliberately not the
  // order in which they were saved.
  ok("history.rename", {{"conversationId", "c0"}, {"title", "t"}, {"updatedAt", 5000}});
  ok("history.rename", {{"conversationId", "c1"}, {"title", "t"}, {"updatedAt", 5000}});
  ok("history.rename", {{"conversationId", "c2"}, {"title", "t"}, {"updatedAt", 4000}});
  auto ids = [](const json& answer) {
    std::vector<std::string> out;
    for (const auto& c : answer["conversations"]) out.push_back(c["id"]);
    return out;
  };
  json first = ok("history.list", {{"limit", 2}});
  EXPECT_EQ(ids(first), (std::vector<std::string>{"c0", "c1"}));
  // Deleting a listed conversation between the pages moves nothing past the cursor.
  ok("history.delete", {{"conversationId", "c0"}});
  // The cursor is the time and id of the last row received, not a count of rows. After c0 is
  // deleted the list is c1, c2, c3; skipping two rows would lose c2, while asking for what comes
  // after (5000, c1) gives c2 and c3.
  const json& last = first["conversations"][1];
  json rest = ok("history.list", {{"after", {{"updatedAt", last["updatedAt"]}, {"id", last["id"]}}}});
  EXPECT_EQ(ids(rest), (std::vector<std::string>{"c2", "c3"}));
  EXPECT_EQ(rest["conversations"][1]["messageCount"], 1);
  // The conversation named by the cursor need not exist any more: c0 is deleted, yet its place in
  // the order still holds. At the same time 5000 the id decides, so c1 comes next.
  EXPECT_EQ(ids(ok("history.list", {{"limit", 1}, {"after", {{"updatedAt", 5000}, {"id", "c0"}}}})),
            std::vector<std::string>{"c1"});
  // A limit of 0 means no limit for the list, and the three conversations left all come back. The
  // search refuses 0.
  EXPECT_EQ(ids(ok("history.list", {{"limit", 0}})).size(), 3u);
}

// Reading depends on the connection, and an empty answer is not an error. What was saved is
// hidden, not lost: it is back as soon as the model is connected again.
TEST_F(HistoryCommandsTest, WithoutAConnectedModelTheListAndSearchAreEmptyAndNoFileIsMade) {
  model.connected = false;
  EXPECT_EQ(ok("history.list", {{"limit", 100}})["conversations"], json::array());
  EXPECT_EQ(ok("history.search", {{"query", "kept"}})["results"], json::array());
  model.connected = true;
  // Connected this time, but nothing has been saved yet, so the search finds nothing and must not
  // make the file either.
  EXPECT_EQ(ok("history.search", {{"query", "kept"}})["results"], json::array());
  EXPECT_FALSE(fs::exists(dir.folder));
  ok("history.saveMessage", save("c1", 0, "m1", "user", "Kept here"));
  model.connected = false;
  EXPECT_EQ(ok("history.list")["conversations"], json::array());
  EXPECT_EQ(ok("history.search", {{"query", "kept"}})["results"], json::array());
  model.connected = true;
  EXPECT_EQ(ok("history.list")["conversations"].size(), 1u);
  // The query is trimmed, its case is ignored, and the start of a word is enough: "  KEP " finds
  // "Kept here". The mark covers the four letters of the whole word, not just the three that were
  // typed.
  EXPECT_EQ(ok("history.search", {{"query", "  KEP "}, {"limit", 1}})["results"],
            json::parse(R"([{"conversationId": "c1", "title": "Title of c1", "updatedAt": 2000, "messageId": "m1",
                             "snippet": "Kept here", "marks": [[0, 4]]}])"));
}

// Covers the shutdown path: the command is handed over and the thread drained at once, so the save
// must not be lost and its answer must still arrive.
TEST_F(HistoryCommandsTest, ASaveHandedOverIsWrittenBeforeTheThreadEnds) {
  auto replies = std::make_shared<std::vector<Reply>>();
  // Not sent with `ask`, which would wait for the answer and leave nothing pending for `drain` to
  // finish.
  history_bridge.handle(key + "\n" + json{{"cmd", "history.saveMessage"}, {"args", save("c", 0, "m", "user", "last")}}.dump(),
                        main_caller, [replies](Reply r) { replies->push_back(std::move(r)); });
  thread->drain();
  ASSERT_EQ(replies->size(), 1u);  // answered while draining
  EXPECT_EQ(replies->front().value()["ok"], true);
  // Commands after the drain are still answered, with a `busy` error, so a late caller is not left
  // waiting.
  expect_resolved(ask("history.list"),
                  {{"ok", false}, {"error", {{"kind", "busy"}, {"message", "the history is closed"}}}}, "after the end");
  // A second store opened directly on the folder reads what is on disk, independent of the drained
  // thread.
  HistoryStore store(dir.folder);
  auto kept = std::get<std::vector<StoredMessage>>(store.load("c"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].content, "last");
}

// Damage found when the file is first opened: the file is set aside with its bytes untouched, the
// list starts empty, and the answer names the new place.
TEST_F(HistoryCommandsTest, TheListTellsWhereADamagedFileWasMoved) {
  // The store has not run yet, so the test has to make the folder itself.
  fs::create_directories(dir.folder);
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the list opens it. A run of 4096 exclamation marks lacks the header of a SQLite
  // database.
  std::ofstream(dir.file(), std::ios::binary) << std::string(4096, '!');
  json listed = ok("history.list");
  EXPECT_EQ(listed["conversations"], json::array());
  ASSERT_TRUE(listed.contains("movedAside"));
  EXPECT_EQ(file_bytes(listed["movedAside"].get<std::string>()), std::string(4096, '!'));
}

// Damage found while the file is in use is handled differently from damage at opening: the command
// that meets it answers `damaged`, the next one `stopped`, and the status keeps the cause.
TEST_F(HistoryCommandsTest, DamageFoundMidSessionAnswersDamagedThenStoppedAndStatusTellsIt) {
  create("c1");
  // Long enough to reach far beyond the first 4096 bytes, which `damage_while_open` leaves intact,
  // so loading the message has to read overwritten pages.
  ok("history.addMessage", add("c1", "m1", "user", std::string(100'000, 'q')));
  // The assertions inside this helper end only the helper when they fail, and the test would go on
  // with an undamaged file.
  damage_while_open(dir.file());
  EXPECT_EQ(ask("history.load", {{"conversationId", "c1"}}).value()["error"]["kind"], "damaged");
  EXPECT_EQ(ask("history.addMessage", add("c1", "m2", "user", "after")).value()["error"]["kind"], "stopped");
  // The status is still answered `ok` after the stop, so the page can learn why nothing else
  // works.
  json status = ok("history.status");
  EXPECT_EQ(status["available"], false);
  EXPECT_EQ(status["stopped"]["kind"], "damaged");
  EXPECT_FALSE(status.contains("movedAside"));
}

// Nothing in the test makes the download folder, so the export must manage without finding it
// there. The answer gives the file and its folder separately.
TEST_F(HistoryCommandsTest, TheExportGoesToANewFileOfTheDownloadFolder) {
  create("c1");
  ok("history.addMessage", add("c1", "m1", "user", "kept"));
  json answer = ok("history.export");
  const std::string downloads = (dir.root / "Downloads").string();
  EXPECT_EQ(answer, json({{"ok", true}, {"file", downloads + "/nakhlora-conversations.json"}, {"folder", downloads}}));
  json exported = json::parse(file_bytes(answer["file"].get<std::string>()));
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0]["messages"][0]["content"], "kept");
}

// One message's unreadable details must not cost its text, nor affect its neighbour.
TEST_F(HistoryCommandsTest, AMessageWhoseDetailsDoNotReadBackKeepsItsText) {
  ok("history.saveMessage", save("c", 0, "m1", "user", "first"));
  ok("history.saveMessage", save("c", 1, "m2", "assistant", "second", {{"feedback", "down"}}));
  // A second connection writes straight into the table, because the bridge accepts nothing but an
  // object as details and could not produce this state. The update is committed when
  // `sqlite3_exec` returns, so the load below sees it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE messages SET details = '{not json' WHERE id = 'm1'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  json messages = ok("history.load", {{"conversationId", "c"}})["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["content"], "first");
  // The broken details read back as an empty object, the same as a message that never had any.
  EXPECT_EQ(messages[0]["details"], json::object());
  EXPECT_EQ(messages[1]["details"], json({{"feedback", "down"}}));
}

}  // namespace
}  // namespace nakhlora
