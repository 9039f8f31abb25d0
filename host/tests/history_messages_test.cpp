// The history's operations on messages, against real SQLite files: what the page's outbox relies
// on when it sends, retries and resends.
#include <gtest/gtest.h>

#include "core/history_store.hpp"
#include "tests/history_fixture.hpp"

namespace nakhlora {
namespace {

using namespace history_testing;

StoredMessage streaming(const std::string& id, const std::string& content = "") {
  StoredMessage m = msg(id, "assistant", content);
  m.state = "streaming";
  return m;
}

std::vector<std::string> ids(const std::vector<StoredMessage>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.id);
  return out;
}

HistoryError::Kind kind_of(const HistoryOutcome& outcome) {
  EXPECT_TRUE(outcome);
  return outcome ? outcome->kind : HistoryError::Kind::failed;
}

class HistoryMessagesTest : public HistoryStoreTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(value(store.create_conversation(head("c", "title"))));
    ASSERT_FALSE(store.add_message("c", 2001, msg("u1", "user", "question")));
  }
  HistoryStore store{folder_};
};

TEST_F(HistoryMessagesTest, MessagesKeepTheirOrderAndASecondAddReplacesInPlace) {
  EXPECT_FALSE(value(store.create_conversation(head("c", "another title", 9999))));  // there already: left alone
  ASSERT_FALSE(store.add_message("c", 2002, streaming("a1", "first part")));
  ASSERT_FALSE(store.add_message("c", 2003, msg("u2", "user", "second question")));
  // A retry of a1 after its answer was lost, or its whole text saved again: same place, new text.
  StoredMessage whole = msg("a1", "assistant", "the whole reply", R"({"feedback":"up"})");
  whole.reasoning = "because";
  ASSERT_FALSE(store.add_message("c", 2004, whole));
  ASSERT_FALSE(store.add_message("c", 2004, whole));

  auto kept = value(store.load("c"));
  EXPECT_EQ(ids(kept), (std::vector<std::string>{"u1", "a1", "u2"}));
  expect_same(kept[1], whole);
  auto heads = value(store.list());
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].title, "title");
  EXPECT_EQ(heads[0].updated_at, 2004);
  EXPECT_EQ(heads[0].message_count, 3);

  EXPECT_EQ(kind_of(store.add_message("absent", 1, msg("x", "user", "lost?"))), HistoryError::Kind::not_found);
  EXPECT_TRUE(value(store.load("absent")).empty());
}

// The page counts in UTF-16 code units; the file holds UTF-8.
TEST_F(HistoryMessagesTest, AppendsTakeTheOffsetTheFileHoldsAndFinishEndsTheReply) {
  ASSERT_FALSE(store.add_message("c", 2002, streaming("a1", "مرحبا 👋")));  // 6 + 2 units
  ASSERT_FALSE(store.append_text("c", "a1", TextField::content, {8, " and"}));
  ASSERT_FALSE(store.append_text("c", "a1", TextField::reasoning, {0, "thinking"}));

  struct Case {
    const char* what;
    TextField field;
    std::int64_t offset;
    std::int64_t held;
  } mismatches[] = {
      {"a repeated append", TextField::content, 8, 12},
      {"one that skipped a piece", TextField::content, 20, 12},
      {"the other field's length", TextField::reasoning, 12, 8},
  };
  for (const Case& c : mismatches) {
    auto error = store.append_text("c", "a1", c.field, {c.offset, "lost?"});
    ASSERT_EQ(kind_of(error), HistoryError::Kind::mismatch) << c.what;
    EXPECT_EQ(error->length, c.held) << c.what;
  }
  EXPECT_EQ(kind_of(store.append_text("c", "nothing", TextField::content, {0, "x"})), HistoryError::Kind::not_found);
  EXPECT_EQ(kind_of(store.append_text("other", "a1", TextField::content, {12, "x"})), HistoryError::Kind::not_found);

  auto live = value(store.load("c"));
  EXPECT_EQ(live[1].content, "مرحبا 👋 and");
  EXPECT_EQ(live[1].state, "streaming");  // what an interrupted reply reads back as

  // A finish whose tail does not fit changes nothing, state included.
  EXPECT_EQ(kind_of(store.finish_message("c", "a1", 3000, "complete", "{}", TextTail{11, "!"}, std::nullopt)),
            HistoryError::Kind::mismatch);
  EXPECT_EQ(value(store.load("c"))[1].state, "streaming");
  ASSERT_FALSE(store.finish_message("c", "a1", 3000, "length", R"({"modelReply":{"model":"m"}})", TextTail{12, " done"},
                                    TextTail{8, "."}));
  auto ended = value(store.load("c"))[1];
  EXPECT_EQ(ended.content, "مرحبا 👋 and done");
  EXPECT_EQ(ended.reasoning, "thinking.");
  EXPECT_EQ(ended.state, "length");
  EXPECT_EQ(ended.details, R"({"modelReply":{"model":"m"}})");
  EXPECT_EQ(value(store.list())[0].updated_at, 3000);

  // A whole message's worth, and not a byte more.
  ASSERT_FALSE(store.add_message("c", 3001, streaming("big", std::string(HistoryStore::max_text_bytes - 1, 'x'))));
  EXPECT_EQ(kind_of(store.append_text("c", "big", TextField::content,
                                      {static_cast<std::int64_t>(HistoryStore::max_text_bytes - 1), "yy"})),
            HistoryError::Kind::too_long);
  ASSERT_FALSE(store.append_text("c", "big", TextField::content,
                                 {static_cast<std::int64_t>(HistoryStore::max_text_bytes - 1), "y"}));
}

TEST_F(HistoryMessagesTest, DetailsMergeKeyByKeyAndNullRemovesOne) {
  ASSERT_FALSE(store.add_message("c", 2002, msg("a1", "assistant", "reply", R"({"feedback":"up","modelReply":{"model":"m"}})")));
  EXPECT_TRUE(value(store.update_details("c", "a1", {{"feedback", nullptr}, {"direction", "rtl"}})));
  EXPECT_FALSE(value(store.update_details("c", "absent", {{"feedback", "up"}})));
  EXPECT_EQ(nlohmann::json::parse(value(store.load("c"))[1].details),
            nlohmann::json::parse(R"({"direction":"rtl","modelReply":{"model":"m"}})"));
}

TEST_F(HistoryMessagesTest, TruncateAndRetainDropWhatTheUserNoLongerHas) {
  for (const char* id : {"a1", "u2", "a2", "u3", "a3"}) {
    ASSERT_FALSE(store.add_message("c", 2002, msg(id, id[0] == 'u' ? "user" : "assistant", std::string("text ") + id)));
  }
  // Regenerating a2 drops it and what followed; editing u2 keeps it with its new text.
  EXPECT_TRUE(value(store.truncate("c", "a2", false, std::nullopt, 3000)));
  EXPECT_EQ(ids(value(store.load("c"))), (std::vector<std::string>{"u1", "a1", "u2"}));
  EXPECT_TRUE(value(store.truncate("c", "a1", true, "edited", 3001)));
  auto kept = value(store.load("c"));
  EXPECT_EQ(ids(kept), (std::vector<std::string>{"u1", "a1"}));
  EXPECT_EQ(kept[1].content, "edited");
  EXPECT_FALSE(value(store.truncate("c", "gone", false, std::nullopt, 3002)));
  EXPECT_EQ(value(store.load("c")).size(), 2u);  // nothing deleted for an id that is not there
  // The next message goes after the last one kept.
  ASSERT_FALSE(store.add_message("c", 3003, msg("u4", "user", "after")));

  EXPECT_TRUE(value(store.retain("c", {"u4", "u1", "never-saved"}, 3004)));
  EXPECT_EQ(ids(value(store.load("c"))), (std::vector<std::string>{"u1", "u4"}));
  EXPECT_FALSE(value(store.retain("absent", {}, 3005)));
  EXPECT_EQ(value(store.list())[0].updated_at, 3004);
}

TEST(HistoryWithoutAFile, DeleteAndClearMakeNoFile) {
  HistoryFolder dir;
  HistoryStore store(dir.folder);
  EXPECT_FALSE(value(store.remove("c")));
  EXPECT_FALSE(store.clear());
  EXPECT_FALSE(fs::exists(dir.folder));
  EXPECT_FALSE(store.is_open());
}

// Damage found once the file was open: nothing more is written this run, nothing moved aside,
// no new file, and the conversations already saved are where they were.
TEST_F(HistoryMessagesTest, DamageFoundMidSessionStopsEveryWrite) {
  ASSERT_FALSE(store.add_message("c", 2002, msg("a1", "assistant", std::string(200'000, 'r'))));
  ASSERT_TRUE(value(store.create_conversation(head("d", "second"))));
  damage_while_open(file());

  auto first = store.load("c");
  ASSERT_TRUE(std::holds_alternative<HistoryError>(first));
  EXPECT_EQ(std::get<HistoryError>(first).kind, HistoryError::Kind::damaged);
  ASSERT_TRUE(store.stopped());
  EXPECT_EQ(kind_of(store.add_message("c", 3000, msg("u9", "user", "after"))), HistoryError::Kind::stopped);
  EXPECT_EQ(std::get<HistoryError>(store.remove("d")).kind, HistoryError::Kind::stopped);
  EXPECT_EQ(kind_of(store.clear()), HistoryError::Kind::stopped);
  EXPECT_FALSE(store.moved_aside());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
  for (const auto& name : names) EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
}

}  // namespace
}  // namespace nakhlora
