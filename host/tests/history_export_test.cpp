// The export of the saved history, against real SQLite files: the pages' export file, whole,
// for conversations never opened in this run.
#include "core/history_export.hpp"

#include <gtest/gtest.h>

#include "tests/history_fixture.hpp"

namespace nakhlora {
namespace {

using namespace history_testing;

// The argument counts milliseconds since 1970: 1'700'000'000'123 is 1,700,000,000 seconds and 123
// milliseconds. The fraction has three digits even at zero.
TEST(HistoryExportTimes, AreUtcIsoTimesWithMilliseconds) {
  EXPECT_EQ(iso_time(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(iso_time(1'700'000'000'123), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(iso_time(951'782'400'999), "2000-02-29T00:00:00.999Z");  // a leap day
}

TEST_F(HistoryStoreTest, AnExportHoldsEveryConversationWholeInThePagesShape) {
  {
    // Lives in its own block, so it is closed before the second store opens the folder and the
    // export has to rely on the file alone.
    HistoryStore store(folder_);
    ASSERT_TRUE(value(store.create_conversation({"c1", "سؤال \"quoted\"", 1'700'000'000'000, 1'700'000'000'500, 0})));
    // These calls give back an error or nothing, hence `ASSERT_FALSE` for success. The
    // attachment's size is stored but left out of the export, which lists names.
    ASSERT_FALSE(store.add_message("c1", 1'700'000'000'400, msg("u1", "user", "line\nnext\t😀", R"({"attachments":[{"name":"a.txt","size":3}]})")));
    StoredMessage reply = msg("a1", "assistant", "part");
    reply.state = "streaming";
    ASSERT_FALSE(store.add_message("c1", 1'700'000'000'450, reply));
    // Offset 4 is the length of "part", so the text becomes "part two".
    ASSERT_FALSE(store.append_text("c1", "a1", TextField::content, {4, " two"}));
    ASSERT_FALSE(store.append_text("c1", "a1", TextField::reasoning, {0, "لأن"}));
    // The two empty options mean that no last piece comes with the finish. In the export
    // `modelReply` is split into `model` and `usage`, and `feedback` does not appear.
    ASSERT_FALSE(store.finish_message("c1", "a1", 1'700'000'000'500, "length",
                                      R"({"feedback":"up","modelReply":{"model":"qwen3","completionTokens":7,"tokensPerSecond":42.5}})",
                                      std::nullopt, std::nullopt));
    // Older than c1, so it comes second in the export although nothing else sets the order here.
    ASSERT_TRUE(value(store.create_conversation({"c0", "empty", 1'600'000'000'000, 1'600'000'000'000, 0})));
  }
  // A store of the next run, nothing loaded before.
  HistoryStore store(folder_);
  const std::string downloads = (dir_.root / "Downloads").string();
  auto written = export_history(store, downloads);
  ASSERT_TRUE(std::holds_alternative<std::string>(written)) << std::get<HistoryError>(written).message;
  EXPECT_EQ(std::get<std::string>(written), downloads + "/nakhlora-conversations.json");
  // Compared byte for byte, so the order of the keys, the indentation and the missing final line
  // break count too. Both messages show .123, the timestamp that `msg` gives them, not the update
  // times passed to the store.
  EXPECT_EQ(file_bytes(std::get<std::string>(written)), R"([
  {
    "id": "c1",
    "title": "سؤال \"quoted\"",
    "messages": [
      {
        "id": "u1",
        "role": "user",
        "content": "line\nnext\t😀",
        "timestamp": "2023-11-14T22:13:20.123Z",
        "isStreaming": false,
        "state": "complete",
        "attachments": [
          "a.txt"
        ]
      },
      {
        "id": "a1",
        "role": "assistant",
        "content": "part two",
        "timestamp": "2023-11-14T22:13:20.123Z",
        "isStreaming": false,
        "state": "length",
        "reasoning": "لأن",
        "model": "qwen3",
        "usage": {
          "completionTokens": 7,
          "tokensPerSecond": 42.5
        }
      }
    ],
    "createdAt": "2023-11-14T22:13:20.000Z",
    "updatedAt": "2023-11-14T22:13:20.500Z"
  },
  {
    "id": "c0",
    "title": "empty",
    "messages": [],
    "createdAt": "2020-09-13T12:26:40.000Z",
    "updatedAt": "2020-09-13T12:26:40.000Z"
  }
])");

  // A second export leaves the first where it is; an empty history is an empty list.
  ASSERT_FALSE(store.clear());
  // The name is taken, so a number is added to it, and the last check confirms that the first file
  // was not overwritten.
  auto again = export_history(store, downloads);
  ASSERT_TRUE(std::holds_alternative<std::string>(again));
  EXPECT_EQ(std::get<std::string>(again), downloads + "/nakhlora-conversations (1).json");
  EXPECT_EQ(file_bytes(std::get<std::string>(again)), "[]");
  EXPECT_NE(file_bytes(downloads + "/nakhlora-conversations.json"), "[]");
}

}  // namespace
}  // namespace nakhlora
