// The history's store against real SQLite files in a temporary folder.
#include "core/history_store.hpp"

#include <gtest/gtest.h>

#include "tests/history_fixture.hpp"

namespace nakhlora {
namespace {

using namespace history_testing;

TEST_F(HistoryStoreTest, KeepsEveryFieldAcrossRuns) {
  const std::vector<StoredMessage> first = {
      msg("m1", "user", "مرحبا، كيف حالك؟ 👋🏽 family: 👨‍👩‍👧"),
      msg("m2", "assistant", "```cpp\nint main() { return '\\0'; } // \"quoted\" ; DROP TABLE messages;\n```\n",
          R"({"feedback":"up","reasoning":"تفكير","modelReply":{"model":"qwen3","completionTokens":42}})"),
      msg("m3", "user", std::string("nul\0inside", 10) + std::string(100'000, 'x')),
  };
  {
    HistoryStore store(folder_);
    for (std::size_t i = 0; i < first.size(); ++i) {
      ASSERT_FALSE(store.save_message(head("c1", "محادثة 🌙", 3000), static_cast<std::int64_t>(i), first[i], false));
    }
    ASSERT_FALSE(store.save_message(head("c2", "older", 2500), 0, msg("n1", "user", "hi"), false));
  }
  HistoryStore again(folder_);
  auto heads = value(again.list());
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].id, "c1");  // the most recently changed first
  EXPECT_EQ(heads[0].title, "محادثة 🌙");
  EXPECT_EQ(heads[0].created_at, 1000);
  EXPECT_EQ(heads[0].updated_at, 3000);
  EXPECT_EQ(heads[0].message_count, 3);
  EXPECT_EQ(heads[1].id, "c2");
  EXPECT_EQ(heads[1].message_count, 1);
  auto loaded = value(again.load("c1"));
  ASSERT_EQ(loaded.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) expect_same(loaded[i], first[i]);
  EXPECT_TRUE(value(again.load("nothing")).empty());
}

TEST_F(HistoryStoreTest, SavingAgainReplacesAndTruncatingDropsWhatFollowed) {
  HistoryStore store(folder_);
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(store.save_message(head("c", "t"), i, msg("m" + std::to_string(i), i % 2 ? "assistant" : "user",
                                                             "text " + std::to_string(i)),
                                    false));
  }
  // A streaming reply written again, then feedback on an earlier message: nothing else moves.
  ASSERT_FALSE(store.save_message(head("c", "t"), 3, msg("m3", "assistant", "text 3, longer"), false));
  // With the last argument false, a save at position 1 replaces that message and keeps positions 2
  // and 3, so four messages remain.
  ASSERT_FALSE(store.save_message(head("c", "t"), 1, msg("m1", "assistant", "text 1", R"({"feedback":"down"})"), false));
  auto kept = value(store.load("c"));
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[3].content, "text 3, longer");
  EXPECT_EQ(kept[1].details, R"({"feedback":"down"})");

  // An edit of the second user message drops the reply that followed it.
  ASSERT_FALSE(store.save_message(head("c", "renamed", 9000), 2, msg("e2", "user", "edited"), true));
  // Saving at position 2 with truncation keeps 0 and 1, puts e2 in the place of m2 although the
  // ids differ, and drops 3, which leaves three.
  kept = value(store.load("c"));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[2].id, "e2");
  EXPECT_EQ(kept[2].content, "edited");
  auto heads = value(store.list());
  EXPECT_EQ(heads[0].title, "renamed");
  EXPECT_EQ(heads[0].created_at, 1000);  // a conversation keeps the time it was made
  EXPECT_EQ(heads[0].message_count, 3);
}

TEST_F(HistoryStoreTest, RenameDeleteAndClearLeaveNoDeletedTextInTheFile) {
  HistoryStore store(folder_);
  // Short enough to lie in one page, where a search of the file's bytes finds it whole.
  const std::string secret = "the-deleted-secret";
  // Belongs to the conversation that outlives the removal, so only clear() can account for its
  // disappearance.
  const std::string cleared = "the-cleared-text";
  ASSERT_FALSE(store.save_message(head("gone", "t"), 0, msg("m", "user", secret), false));
  ASSERT_FALSE(store.save_message(head("kept", "t"), 0, msg("m", "user", cleared), false));
  // Makes the file large enough for the drop in size after clear() to show.
  ASSERT_FALSE(store.save_message(head("kept", "t"), 1, msg("m2", "assistant", std::string(200'000, 'b')), false));
  // Proves the search can find the text while it exists; without this, its absence later would
  // mean nothing.
  ASSERT_TRUE(in_files(file(), secret));

  EXPECT_TRUE(value(store.rename("kept", "new name", 5000)));
  // A missing conversation gives false, not an error: value() would report an error as a failure
  // of its own.
  EXPECT_FALSE(value(store.rename("absent", "x", 5000)));
  EXPECT_TRUE(value(store.remove("gone")));
  EXPECT_FALSE(value(store.remove("gone")));
  EXPECT_TRUE(value(store.load("gone")).empty());  // its messages went with it
  // The raw bytes are searched because SQLite can leave deleted rows in free pages or in its log,
  // where no query shows them.
  EXPECT_FALSE(in_files(file(), secret));
  auto heads = value(store.list());
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].title, "new name");
  EXPECT_EQ(heads[0].updated_at, 5000);

  const auto before = store.size_on_disk();
  ASSERT_FALSE(store.clear());
  EXPECT_TRUE(value(store.list()).empty());
  EXPECT_FALSE(in_files(file(), cleared));
  EXPECT_LT(store.size_on_disk(), before);
  // file_size throws when the file is missing, so the log must still exist here, with a length of
  // zero.
  EXPECT_EQ(fs::file_size(file() + "-wal"), 0u);
}

TEST_F(HistoryStoreTest, ADamagedFileIsMovedAsideAndANewOneStarted) {
  fs::create_directories(folder_);
  const std::string garbage(8192, 'Z');
  // The unnamed stream is closed at the end of this statement, so the bytes are on file before the
  // store opens it.
  std::ofstream(file(), std::ios::binary) << garbage;

  HistoryStore store(folder_);
  // Opened explicitly to see the result of opening by itself; other tests let their first
  // operation open the file.
  auto opened = store.open();
  ASSERT_FALSE(opened) << opened->message;
  ASSERT_TRUE(store.moved_aside());
  EXPECT_NE(store.moved_aside()->find("history.sqlite3.damaged-"), std::string::npos);
  EXPECT_EQ(file_bytes(*store.moved_aside()), garbage);  // kept as it was
  ASSERT_FALSE(store.save_message(head("c", "t"), 0, msg("m", "user", "after"), false));
  EXPECT_EQ(value(store.list()).size(), 1u);
}

// history-v1.sqlite3 was written by the first version of the store: it is upgraded in place
// without losing a field, its messages complete.
TEST_F(HistoryStoreTest, UpgradesAFileOfTheFirstVersion) {
  fs::create_directories(folder_);
  fs::copy_file(NAKHLORA_TEST_DATA "/history-v1.sqlite3", file());
  {
    HistoryStore store(folder_);
    auto heads = value(store.list());
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].title, "الأولى");
    EXPECT_EQ(heads[0].message_count, 2);
    auto messages = value(store.load(heads[0].id));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].content, "سؤال");
    EXPECT_EQ(messages[1].content, "reply ✨");
    EXPECT_EQ(messages[1].details, R"({"feedback":"up"})");
    EXPECT_EQ(messages[1].state, "complete");
    // Upgraded, it takes the operations of the new version.
    ASSERT_FALSE(store.append_text(heads[0].id, "m2", TextField::content, {7, " more"}));
  }
  HistoryStore again(folder_);
  EXPECT_EQ(again.schema_version(), 3);
  EXPECT_EQ(value(again.load("c-first"))[1].content, "reply ✨ more");
  // Rewritten with the small pages a streaming reply's appends need, and written ahead again.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT page_size, journal_mode FROM pragma_page_size, pragma_journal_mode", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 1024);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// What the first version kept in a message's details moves to the fields of its own, and an id
// the first version let a conversation hold twice no longer costs a message.
TEST_F(HistoryStoreTest, TheUpgradeMovesTheReasoningOutAndKeepsRepeatedIds) {
  ASSERT_FALSE(HistoryStore(folder_, history_migrations().first(1)).open());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, R"sql(
      INSERT INTO conversations VALUES ('c', 't', 1000, 2000);
      INSERT INTO messages VALUES ('c', 0, 'm', 'user', 'q', 1, '{}'),
        ('c', 1, 'm', 'assistant', 'a 🌙', 2, '{"reasoning":"لأن","feedback":"up"}'),
        ('c', 2, 'e', 'assistant', '', 3, '{"reasoning":""}');)sql",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  HistoryStore store(folder_);
  auto messages = value(store.load("c"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].id, "m");
  EXPECT_EQ(messages[0].content, "q");
  EXPECT_EQ(messages[1].id, "m-1");
  EXPECT_EQ(messages[1].content, "a 🌙");
  EXPECT_EQ(messages[1].reasoning, "لأن");
  EXPECT_EQ(messages[1].details, R"({"feedback":"up"})");
  EXPECT_EQ(messages[2].reasoning, "");
  EXPECT_EQ(messages[2].details, "{}");
  // The offsets the page counts: a moon is two UTF-16 code units.
  auto error = store.append_text("c", "m-1", TextField::content, {3, "x"});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, HistoryError::Kind::mismatch);
  EXPECT_EQ(error->length, 4);
  ASSERT_FALSE(store.append_text("c", "m-1", TextField::reasoning, {3, "!"}));
}

// A step after the current version runs once, and a file it wrote is "newer" to the program
// without it, which leaves that file exactly as it is.
TEST_F(HistoryStoreTest, ALaterStepRunsOnceAndItsFileIsLeftAloneByThisVersion) {
  {
    HistoryStore store(folder_);
    ASSERT_FALSE(store.save_message(head("c", "t"), 0, msg("m", "user", "kept"), false));
  }
  std::vector<HistoryMigration> later(history_migrations().begin(), history_migrations().end());
  // Run twice, the step would fail: the table would be there already.
  later.push_back({3, "CREATE TABLE tags (conversation_id TEXT NOT NULL, tag TEXT NOT NULL) STRICT;"});
  for (int run = 0; run < 2; ++run) {
    HistoryStore store(folder_, later);
    EXPECT_EQ(value(store.load("c")).size(), 1u) << "run " << run;
  }
  const auto bytes = file_bytes(file());

  HistoryStore store(folder_);
  auto error = store.add_message("c", 3000, msg("m2", "user", "overwritten"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, HistoryError::Kind::newer);
  EXPECT_EQ(file_bytes(file()), bytes);
  EXPECT_FALSE(fs::exists(file() + ".damaged"));
}

}  // namespace
}  // namespace nakhlora
