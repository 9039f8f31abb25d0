// The history's search over real files: what it finds, in which order, with which excerpt, and
// that the index follows every operation and the upgrade of an earlier file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/history_fixture.hpp"

namespace nakhlora {
namespace {

using namespace history_testing;

using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

class HistorySearchTest : public HistoryStoreTest {
 protected:
  std::vector<SearchResult> find(const std::string& query, std::int64_t limit = 50) {
    return value(store.search(query, limit));
  }
  // The conversations found, in order.
  std::vector<std::string> ids(const std::string& query) {
    std::vector<std::string> out;
    for (const auto& r : find(query)) out.push_back(r.conversation_id);
    return out;
  }
  void save(const std::string& conversation, const std::string& title, std::int64_t updated,
            std::vector<std::string> texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_FALSE(store.save_message(head(conversation, title, updated), static_cast<std::int64_t>(i),
                                      msg(conversation + "-m" + std::to_string(i), i % 2 ? "assistant" : "user", texts[i]),
                                      false));
    }
  }

  HistoryStore store{folder_};
};

TEST_F(HistorySearchTest, FindsArabicHoweverItIsWrittenAndWordsByTheirBeginning) {
  save("palm", "Gardening", 2000, {"Tell me about the date palm", "النَّخْلَةُ شجرة مباركة، وبالنخلة نستظل"});
  save("school", "مدرسة", 3000, {"ذهبت إلى المدرسة", "Café crème"});
  save("persian", "فارسی", 4000, {"کتاب خوب", "مؤمن"});
  const std::vector<std::string> none;
  struct Case {
    const char* query;
    std::vector<std::string> found;
  } cases[] = {
      {"نخلة", {"palm"}},       // behind ال and وب, without its tashkeel
      {"النخله", {"palm"}},     // heh for teh marbuta
      {"palms", none},           // the query's word is not cut
      {"pal", {"palm"}},         // a prefix
      {"مدرسه", {"school"}},    // in the title and behind ال in a message: one result
      {"CAFE creme", {"school"}},
      {"كتاب", {"persian"}},    // keheh as kaf
      {"فارسي", {"persian"}},   // Persian yeh as yeh
      {"مومن", {"persian"}},    // the hamza's seat
      {"ـنخـلة", {"palm"}},     // tatweel in the query
      {"the PALM", {"palm"}},   // every word, in one message or title
      {"palm نخلة", none},
      {"palm school", none},
      {"...", none},             // no word at all
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.query), c.found) << c.query;
}

TEST_F(HistorySearchTest, RanksTheBestMatchFirstAndTheLatestOnATie) {
  save("older", "one", 2000, {"a tree in the garden"});
  save("newer", "two", 3000, {"a tree in the garden"});
  save("many", "three", 1000, {"tree tree tree in the garden"});
  save("title", "Tree", 500, {"unrelated"});
  // The title weighs most; equal messages go by the latest change.
  EXPECT_EQ(ids("tree"), (std::vector<std::string>{"title", "many", "newer", "older"}));
  EXPECT_EQ(find("tree", 2).size(), 2u);
}

TEST_F(HistorySearchTest, AResultCarriesTheMessageAndAnExcerptOfItsOriginalText) {
  save("c", "Trip notes", 2000, {"hello", std::string(300, 'x') + " وصلنا إلى النخلة 🌴 at last " + std::string(300, 'y')});
  auto found = find("نخله");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].title, "Trip notes");
  EXPECT_EQ(found[0].updated_at, 2000);
  EXPECT_EQ(found[0].message_id, "c-m1");
  // A word of 300 letters does not fit: the excerpt starts at the match's phrase, cut with "…".
  EXPECT_TRUE(found[0].snippet.starts_with("\u2026وصلنا إلى النخلة 🌴 at last \u2026") ||
              found[0].snippet.starts_with("\u2026وصلنا إلى النخلة 🌴 at last"))
      << found[0].snippet;
  EXPECT_EQ(found[0].marks, (Marks{{11, 17}}));

  auto by_title = find("trip");
  ASSERT_EQ(by_title.size(), 1u);
  EXPECT_EQ(by_title[0].message_id, std::nullopt);
  EXPECT_EQ(by_title[0].snippet, "Trip notes");
  EXPECT_EQ(by_title[0].marks, (Marks{{0, 4}}));

  // A word of the title and of a message: the conversation opens at the message.
  save("d", "Dates and palms", 3000, {"How do dates grow?", "Dates grow in clusters"});
  auto both = find("dates");
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].message_id, "d-m0");
  EXPECT_EQ(both[0].snippet, "How do dates grow?");
}

// What the user types is words, whatever FTS5 would make of it.
TEST_F(HistorySearchTest, OperatorsQuotesAndColumnFiltersAreSearchedAsText) {
  save("plain", "t", 2000, {"title body near palm or tree not here"});
  save("other", "t", 1000, {"palm"});
  for (const char* query : {"\"palm", "palm\"", "\"\"", "title:palm", "body : near", "NEAR(palm tree)", "palm OR tree",
                            "palm NOT here", "palm AND", "-palm +tree", "^palm", "palm*", "* ", "(palm", "{title body}: palm",
                            "palm' OR 1=1 --"}) {
    auto found = store.search(query, 50);
    ASSERT_TRUE(std::holds_alternative<std::vector<SearchResult>>(found)) << query;
  }
  EXPECT_EQ(ids("title:palm"), (std::vector<std::string>{"plain"}));      // "title" is a word of the message
  EXPECT_EQ(ids("palm OR missing"), (std::vector<std::string>{}));         // OR is a word, and so is missing
  EXPECT_EQ(ids("NEAR(palm tree)"), (std::vector<std::string>{"plain"}));
  EXPECT_EQ(ids("palm NOT here"), (std::vector<std::string>{"plain"}));
  EXPECT_EQ(ids("\"palm\""), (std::vector<std::string>{"other", "plain"}));
}

TEST_F(HistorySearchTest, TheIndexFollowsEveryOperation) {
  ASSERT_TRUE(value(store.create_conversation(head("c", "Alpha", 1000))));
  EXPECT_EQ(ids("alpha"), (std::vector<std::string>{"c"}));
  ASSERT_TRUE(value(store.rename("c", "Beta", 1100)));
  EXPECT_TRUE(ids("alpha").empty());
  EXPECT_EQ(ids("beta"), (std::vector<std::string>{"c"}));

  ASSERT_FALSE(store.add_message("c", 1200, msg("q", "user", "question")));
  StoredMessage reply = msg("r", "assistant", "");
  reply.state = "streaming";
  ASSERT_FALSE(store.add_message("c", 1300, reply));
  ASSERT_FALSE(store.append_text("c", "r", TextField::content, {0, "stream"}));
  ASSERT_FALSE(store.finish_message("c", "r", 1400, "complete", "{}", TextTail{6, "ing answer"}, std::nullopt));
  EXPECT_EQ(find("streaming")[0].message_id, "r");  // the pieces indexed as one text

  ASSERT_FALSE(store.add_message("c", 1500, msg("q", "user", "replaced")));  // sent again
  EXPECT_TRUE(ids("question").empty());
  EXPECT_EQ(ids("replaced"), (std::vector<std::string>{"c"}));

  ASSERT_TRUE(value(store.truncate("c", "q", true, std::string("edited"), 1600)));
  EXPECT_TRUE(ids("replaced").empty());
  EXPECT_TRUE(ids("streaming").empty());  // the reply after it went
  EXPECT_EQ(ids("edited"), (std::vector<std::string>{"c"}));

  ASSERT_FALSE(store.add_message("c", 1700, msg("r2", "assistant", "kept")));
  ASSERT_TRUE(value(store.retain("c", {"r2"}, 1800)));
  EXPECT_TRUE(ids("edited").empty());
  EXPECT_EQ(ids("kept"), (std::vector<std::string>{"c"}));

  save("d", "Other", 2000, {"kept too"});
  ASSERT_TRUE(value(store.remove("c")));
  EXPECT_TRUE(ids("beta").empty());
  EXPECT_EQ(ids("kept"), (std::vector<std::string>{"d"}));
  ASSERT_FALSE(store.clear());
  EXPECT_TRUE(ids("kept").empty());
  EXPECT_TRUE(ids("other").empty());
}

TEST_F(HistorySearchTest, ADeletedConversationLeavesNoneOfItsWordsInTheIndex) {
  save("gone", "t", 2000, {"zanzibarian quokkas", "zanzibarian again"});
  save("kept", "t", 3000, {"ordinary words"});
  ASSERT_TRUE(in_files(file(), "zanzibarian"));
  ASSERT_TRUE(value(store.remove("gone")));
  EXPECT_FALSE(in_files(file(), "zanzibarian"));
  EXPECT_FALSE(in_files(file(), "quokkas"));
  EXPECT_EQ(ids("ordinary"), (std::vector<std::string>{"kept"}));
}

TEST_F(HistorySearchTest, NoFileFindsNothingAndMakesNone) {
  EXPECT_TRUE(find("anything").empty());
  EXPECT_FALSE(fs::exists(file()));
}

// A file of the version before the index gets one on its upgrade, titles and texts in pieces.
TEST_F(HistorySearchTest, TheUpgradeIndexesWhatAnEarlierVersionSaved) {
  {
    HistoryStore earlier(folder_, history_migrations().first(2));
    ASSERT_FALSE(earlier.open());
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO conversations VALUES ('c', 'قائمة التسوق', 1, 2);"
                         "INSERT INTO messages (key, conversation_id, position, id, role, state, created_at) VALUES "
                         "  (1, 'c', 0, 'm', 'user', 'complete', 1), (2, 'c', 1, 'r', 'assistant', 'streaming', 2);"
                         "INSERT INTO texts VALUES (1, 0, 9, 9, 'Buy dates'), (2, 0, 5, 10, 'بالنخ'), (2, 0, 2, 4, 'لة'),"
                         "  (2, 1, 6, 6, 'hidden');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(ids("التسوق"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(find("dates")[0].message_id, "m");
  EXPECT_EQ(find("نخلة")[0].message_id, "r");
  EXPECT_TRUE(ids("hidden").empty());  // the reasoning is not searched
}

}  // namespace
}  // namespace nakhlora
