// The saved history at the size of a long-time user's: 10,000 conversations and 200,000
// messages, one of them 2,000 messages long. Fills a file of that size in `folder` (once: a
// file already there is reused), then times what the workspace waits for: the sidebar's list,
// opening the long conversation, and saving one message with every commit synced to the disk.
//
//   history_bench <folder>    (on the disk to measure: fsync on a tmpfs costs nothing)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/history_store.hpp"

namespace {

using nakhlora::ConversationHead;
using nakhlora::HistoryStore;
using nakhlora::StoredMessage;
using Clock = std::chrono::steady_clock;

constexpr int conversations = 10'000;
constexpr int messages = 200'000;
constexpr int long_conversation = 2'000;
const std::string long_id = "long-conversation";

std::string text_of(int n) {
  static const char* parts[] = {"مرحبا، كيف يمكنني مساعدتك اليوم؟ ", "Here is the function you asked for:\n```cpp\nint add(int a, int b) { return a + b; }\n```\n",
                                "النخلة شجرة مباركة 🌴 ", "A longer answer with a list:\n- one\n- two\n- three\n"};
  std::string out;
  for (int i = 0; i < 1 + n % 4; ++i) out += parts[(n + i) % 4];
  return out;
}

bool ok(int code, sqlite3* db, const char* doing) {
  if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return true;
  std::fprintf(stderr, "%s: %s\n", doing, sqlite3_errmsg(db));
  return false;
}

// The store makes the file and its tables; the rows go in by one transaction of bound inserts.
bool fill(const std::string& folder) {
  {
    HistoryStore store(folder);
    if (auto error = store.open()) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return false;
    }
  }
  sqlite3* db = nullptr;
  if (!ok(sqlite3_open((folder + "/history.sqlite3").c_str(), &db), db, "opening")) return false;
  sqlite3_stmt* conversation = nullptr;
  sqlite3_stmt* message = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO conversations VALUES (?1, ?2, ?3, ?4)", -1, &conversation, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO messages VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &message, nullptr);
  const long long start = 1'700'000'000'000;
  int written = 0;
  for (int c = 0; c < conversations; ++c) {
    const std::string id = c == 0 ? long_id : "conversation-" + std::to_string(c);
    const int count = c == 0 ? long_conversation
                             : (messages - long_conversation) / (conversations - 1) +
                                   (c <= (messages - long_conversation) % (conversations - 1) ? 1 : 0);
    const std::string title = "محادثة " + std::to_string(c) + " about topic " + std::to_string(c % 97);
    sqlite3_bind_text(conversation, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(conversation, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(conversation, 3, start + c * 60'000LL);
    sqlite3_bind_int64(conversation, 4, start + c * 60'000LL + count * 1000LL);
    if (!ok(sqlite3_step(conversation), db, "a conversation")) return false;
    sqlite3_reset(conversation);
    for (int m = 0; m < count; ++m, ++written) {
      const std::string message_id = "m" + std::to_string(written);
      const std::string text = text_of(written);
      const char* details = m % 2 ? R"({"modelReply":{"model":"qwen3","completionTokens":120,"tokensPerSecond":42.5}})" : "{}";
      sqlite3_bind_text(message, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(message, 2, m);
      sqlite3_bind_text(message, 3, message_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(message, 4, m % 2 ? "assistant" : "user", -1, SQLITE_STATIC);
      sqlite3_bind_text(message, 5, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(message, 6, start + c * 60'000LL + m * 1000LL);
      sqlite3_bind_text(message, 7, details, -1, SQLITE_STATIC);
      if (!ok(sqlite3_step(message), db, "a message")) return false;
      sqlite3_reset(message);
    }
  }
  sqlite3_finalize(conversation);
  sqlite3_finalize(message);
  bool done = ok(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "committing");
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close(db);
  std::printf("filled: %d conversations, %d messages\n", conversations, written);
  return done;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_bench <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!std::filesystem::exists(folder + "/history.sqlite3")) {
    const auto start = Clock::now();
    if (!fill(folder)) return 1;
    std::printf("fill: %.0f ms\n", ms_since(start));
  }

  // Opening and listing, as the first commands after sign-in do, each with a new store: the
  // sidebar's first page, then the whole list.
  std::vector<double> first_ms, list_ms, load_ms, save_ms;
  std::size_t first = 0, listed = 0, loaded = 0;
  for (int i = 0; i < 7; ++i) {
    HistoryStore store(folder);
    auto start = Clock::now();
    auto page = store.list(100);
    first_ms.push_back(ms_since(start));
    first = std::get<std::vector<ConversationHead>>(page).size();
    start = Clock::now();
    auto heads = store.list();
    list_ms.push_back(ms_since(start));
    listed = std::get<std::vector<ConversationHead>>(heads).size();
  }
  HistoryStore store(folder);
  for (int i = 0; i < 7; ++i) {
    const auto start = Clock::now();
    auto rows = store.load(long_id);
    load_ms.push_back(ms_since(start));
    loaded = std::get<std::vector<StoredMessage>>(rows).size();
  }
  // Appended to a conversation of its own, which is deleted afterwards so that runs repeat.
  const ConversationHead head{"bench-save", "bench", 1, 1, 0};
  for (int i = 0; i < 200; ++i) {
    const StoredMessage message{"s" + std::to_string(i), i % 2 ? "assistant" : "user", text_of(i), 1, "{}"};
    const auto start = Clock::now();
    if (auto error = store.save_message(head, i, message, false)) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return 1;
    }
    save_ms.push_back(ms_since(start));
  }
  store.remove("bench-save");

  std::printf("list the first %zu conversations (open + one query): median %.1f ms\n", first, median(first_ms));
  std::printf("list all %zu conversations (one query): median %.1f ms\n", listed, median(list_ms));
  std::printf("load a %zu-message conversation: median %.1f ms\n", loaded, median(load_ms));
  std::printf("save one message (synchronous=FULL): median %.2f ms, slowest %.2f ms\n", median(save_ms),
              *std::max_element(save_ms.begin(), save_ms.end()));
  std::printf("file size: %.1f MiB\n", static_cast<double>(store.size_on_disk()) / (1024.0 * 1024.0));
  return 0;
}
