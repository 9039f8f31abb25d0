// The saved history at the size of a long-time user's: 10,000 conversations and 200,000
// messages, one of them 2,000 messages long. Fills a file of that size in `folder` (once: a
// file already there is reused), then times what the workspace waits for: the sidebar's list,
// opening the long conversation, and saving one message with every commit synced to the disk.
// Then counts the bytes a 1 MiB reply streamed at 2,000 chunks a second writes to a file of its
// own (its log included): appended once a second and finished, beside the earlier way of saving
// the whole message again every 2 seconds. The file is filled as the version before the search
// index wrote it, and upgraded by each run (the index built for it), then searched.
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
#include "core/search_text.hpp"
#include "core/utf8.hpp"

namespace {

using nakhlora::ConversationHead;
using nakhlora::HistoryStore;
using nakhlora::StoredMessage;
using Clock = std::chrono::steady_clock;

// The message total includes the long conversation; fill() spreads the remainder over the other
// 9,999.
constexpr int conversations = 10'000;
constexpr int messages = 200'000;
constexpr int long_conversation = 2'000;
const std::string long_id = "long-conversation";

// Repeatable text of one to four pieces, chosen by n alone. For n = 6, 6 % 4 = 2 gives three
// pieces, starting at index 2 and wrapping round: parts 2, 3 and 0.
std::string text_of(int n) {
  static const char* parts[] = {"مرحبا، كيف يمكنني مساعدتك اليوم؟ ", "Here is the function you asked for:\n```cpp\nint add(int a, int b) { return a + b; }\n```\n",
                                "النخلة شجرة مباركة 🌴 ", "A longer answer with a list:\n- one\n- two\n- three\n"};
  std::string out;
  for (int i = 0; i < 1 + n % 4; ++i) out += parts[(n + i) % 4];
  return out;
}

// One of 20,000 made-up words, each in 10 of the messages: Latin ones, and Arabic ones written
// with their diacritics and teh marbuta, as a search would not type them.
constexpr int vocabulary = 20'000;
std::string word_of(int n) {
  n %= vocabulary;
  std::string out = n % 2 ? "" : "q";
  n /= 2;
  static const char* arabic[] = {"ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز", "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ", "ف", "ق"};
  const bool latin = out == "q";
  for (int i = 0; i < 4; ++i, n /= 20) out += latin ? std::string(1, static_cast<char>('a' + n % 20)) : std::string(arabic[n % 20]) + "َ";
  return latin ? out : out + "ة";
}

// Stepping a statement reports success as SQLITE_DONE or SQLITE_ROW rather than SQLITE_OK, so one
// check serves opening, stepping and executing. The message is read from the connection, so it
// must be called before another call on that connection replaces the error.
bool ok(int code, sqlite3* db, const char* doing) {
  if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return true;
  std::fprintf(stderr, "%s: %s\n", doing, sqlite3_errmsg(db));
  return false;
}

// The store makes the file and its tables, as the version before the search index; the rows go in
// by one transaction of bound inserts.
bool fill(const std::string& folder) {
  {
    HistoryStore store(folder, nakhlora::history_migrations().first(2));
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
  sqlite3_stmt* text = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO conversations VALUES (?1, ?2, ?3, ?4)", -1, &conversation, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages (conversation_id, position, id, role, state, created_at, details) "
                     "VALUES (?1, ?2, ?3, ?4, 'complete', ?6, ?7)",
                     -1, &message, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO texts (message, field, units, bytes, text) VALUES (last_insert_rowid(), 0, ?1, ?2, ?3)",
                     -1, &text, nullptr);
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
      const std::string content = text_of(written) + " " + word_of(written);
      const char* details = m % 2 ? R"({"modelReply":{"model":"qwen3","completionTokens":120,"tokensPerSecond":42.5}})" : "{}";
      sqlite3_bind_text(message, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(message, 2, m);
      sqlite3_bind_text(message, 3, message_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(message, 4, m % 2 ? "assistant" : "user", -1, SQLITE_STATIC);
      sqlite3_bind_int64(message, 6, start + c * 60'000LL + m * 1000LL);
      sqlite3_bind_text(message, 7, details, -1, SQLITE_STATIC);
      if (!ok(sqlite3_step(message), db, "a message")) return false;
      sqlite3_reset(message);
      sqlite3_bind_int64(text, 1, static_cast<sqlite3_int64>(nakhlora::utf16_length(content)));
      sqlite3_bind_int64(text, 2, static_cast<sqlite3_int64>(content.size()));
      sqlite3_bind_text(text, 3, content.c_str(), -1, SQLITE_TRANSIENT);
      if (!ok(sqlite3_step(text), db, "a message's text")) return false;
      sqlite3_reset(text);
    }
  }
  sqlite3_finalize(conversation);
  sqlite3_finalize(message);
  sqlite3_finalize(text);
  bool done = ok(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "committing");
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close(db);
  std::printf("filled: %d conversations, %d messages\n", conversations, written);
  return done;
}

// What this process has written to files so far (write and pwrite calls), in bytes.
unsigned long long bytes_written() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return 0;
  char line[128];
  unsigned long long value = 0;
  while (std::fgets(line, sizeof line, io) != nullptr) {
    if (std::sscanf(line, "wchar: %llu", &value) == 1) break;
  }
  std::fclose(io);
  return value;
}

constexpr std::size_t reply_bytes = 1024 * 1024;
constexpr int chunks_per_second = 2'000;

// The reply's chunks: a few bytes each, as a model server streams its tokens (Arabic, prose and
// code: text_of's parts cut into `chunk_bytes` pieces on character boundaries).
std::vector<std::string> reply_chunks(std::size_t chunk_bytes) {
  std::string reply;
  for (int n = 0; reply.size() < reply_bytes; ++n) reply += text_of(n);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < reply_bytes;) {
    std::size_t end = std::min(reply_bytes, at + chunk_bytes);
    while (end < reply.size() && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80) ++end;
    out.push_back(reply.substr(at, end - at));
    at = end;
  }
  return out;
}

struct Streamed {
  unsigned long long bytes = 0;
  std::size_t writes = 0;
};

// Streams the reply into a new file in `folder`: every `every` chunks the store is given what
// came since (appended) or the whole text so far (saved again), then the reply is finished.
Streamed stream(const std::string& folder, const std::vector<std::string>& chunks, bool append, std::size_t every) {
  std::filesystem::remove_all(folder);
  Streamed out;
  unsigned long long before = 0;
  bool whole = false;
  {
    HistoryStore store(folder);
    store.create_conversation({"c", "bench", 1, 1, 0});
    StoredMessage question{"u", "user", "اكتب لي شرحاً طويلاً", 1, "{}", "", "complete"};
    store.add_message("c", 2, question);
    before = bytes_written();
    StoredMessage reply{"a", "assistant", "", 3, "{}", "", "streaming"};
    if (append) store.add_message("c", 3, reply), ++out.writes;
    std::string text, pending;
    std::int64_t units = 0;
    auto flush = [&](bool last) {
      if (append) {
        if (last) {
          store.finish_message("c", "a", 4, "complete", "{}", nakhlora::TextTail{units, pending}, std::nullopt);
        } else {
          store.append_text("c", "a", nakhlora::TextField::content, {units, pending});
        }
        units += static_cast<std::int64_t>(nakhlora::utf16_length(pending));
      } else {
        reply.content = text;
        reply.state = last ? "complete" : "streaming";
        store.save_message({"c", "bench", 1, 4, 0}, 1, reply, false);
      }
      pending.clear();
      ++out.writes;
    };
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      text += chunks[i];
      pending += chunks[i];
      if ((i + 1) % every == 0 && i + 1 < chunks.size()) flush(false);
    }
    flush(true);
    auto saved = store.load("c");
    auto* messages = std::get_if<std::vector<StoredMessage>>(&saved);
    whole = messages != nullptr && messages->size() == 2 && (*messages)[1].content == text;
  }
  // Counted once the store has closed the file: the last checkpoint is part of the cost.
  out.bytes = bytes_written() - before;
  if (!whole) {
    std::fprintf(stderr, "the streamed reply did not read back whole\n");
    out.bytes = 0;
  }
  std::filesystem::remove_all(folder);
  return out;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty; with
// an even count it returns the upper middle value, index 100 of 200.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() * 95 / 100];
}

// Brings a copy of the filled file up to this version, the index built for it.
bool upgrade(const std::string& earlier, const std::string& folder) {
  namespace fs = std::filesystem;
  for (const char* end : {"", "-wal", "-shm"}) fs::remove(folder + "/history.sqlite3" + end);
  fs::copy_file(earlier + "/history.sqlite3", folder + "/history.sqlite3");
  const auto start = Clock::now();
  {
    HistoryStore store(folder);
    if (auto error = store.open()) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return false;
    }
    std::printf("build the search index on upgrade: %.0f ms\n", ms_since(start));
  }
  // Closed: the log is back in the file.
  const double mib = 1024.0 * 1024.0;
  const auto before = fs::file_size(earlier + "/history.sqlite3"), after = fs::file_size(folder + "/history.sqlite3");
  std::printf("search index: %.1f MiB (the file %.1f MiB before, %.1f MiB after)\n",
              static_cast<double>(after - before) / mib, static_cast<double>(before) / mib,
              static_cast<double>(after) / mib);
  return true;
}

// Searches as the sidebar's field does: a word of a few messages, the same word's beginning, one
// in Arabic typed without its diacritics and with heh for teh marbuta, two words; then words that
// half of the messages or every title hold.
bool search(HistoryStore& store) {
  std::vector<double> selective, common;
  std::size_t found = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string latin = word_of(2 * (i * 37 % (vocabulary / 2)));
    std::string arabic = nakhlora::search_fold(word_of(2 * (i * 53 % (vocabulary / 2)) + 1));
    for (const std::string& query : {latin, latin.substr(0, 4), arabic, latin + " مرحبا"}) {
      const auto start = Clock::now();
      auto results = store.search(query, 50);
      selective.push_back(ms_since(start));
      auto* rows = std::get_if<std::vector<nakhlora::SearchResult>>(&results);
      if (rows == nullptr || rows->empty()) {
        std::fprintf(stderr, "nothing found for %s\n", query.c_str());
        return false;
      }
      found += rows->size();
    }
    for (const char* query : {"نخلة", "topic", "function add"}) {
      const auto start = Clock::now();
      auto results = store.search(query, 50);
      common.push_back(ms_since(start));
      if (!std::holds_alternative<std::vector<nakhlora::SearchResult>>(results)) return false;
    }
  }
  std::printf("search, a word of a few conversations (%zu queries, %.1f results each): median %.1f ms, p95 %.1f ms\n",
              selective.size(), static_cast<double>(found) / static_cast<double>(selective.size()), median(selective),
              p95(selective));
  std::printf("search, a word of half the messages or of every title (%zu queries): median %.1f ms, p95 %.1f ms\n",
              common.size(), median(common), p95(common));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_bench <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string earlier = folder + "/version-2";
  if (!std::filesystem::exists(earlier + "/history.sqlite3")) {
    const auto start = Clock::now();
    if (!fill(earlier)) return 1;
    std::printf("fill: %.0f ms\n", ms_since(start));
  }
  if (!upgrade(earlier, folder)) return 1;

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
    const StoredMessage message{"s" + std::to_string(i), i % 2 ? "assistant" : "user", text_of(i), 1, "{}", "", "complete"};
    const auto start = Clock::now();
    if (auto error = store.save_message(head, i, message, false)) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      return 1;
    }
    save_ms.push_back(ms_since(start));
  }
  // Deleting merges the search index whole, so that none of the deleted words stays in it.
  const auto removing = Clock::now();
  store.remove("bench-save");
  const double remove_ms = ms_since(removing);
  if (!search(store)) return 1;

  std::printf("list the first %zu conversations (open + one query): median %.1f ms\n", first, median(first_ms));
  std::printf("list all %zu conversations (one query): median %.1f ms\n", listed, median(list_ms));
  std::printf("load a %zu-message conversation: median %.1f ms\n", loaded, median(load_ms));
  std::printf("save one message with its index (synchronous=FULL): median %.2f ms, slowest %.2f ms\n", median(save_ms),
              *std::max_element(save_ms.begin(), save_ms.end()));
  std::printf("delete a conversation (the index merged): %.0f ms\n", remove_ms);
  std::printf("file size: %.1f MiB\n", static_cast<double>(store.size_on_disk()) / (1024.0 * 1024.0));

  // Chunks of 4 bytes (a token of Arabic or code) and of 16.
  for (std::size_t chunk_bytes : {4, 16}) {
    const auto chunks = reply_chunks(chunk_bytes);
    const auto appended = stream(folder + "/stream", chunks, true, chunks_per_second);
    const auto saved = stream(folder + "/stream", chunks, false, 2 * chunks_per_second);
    if (appended.bytes == 0 || saved.bytes == 0) return 1;
    const double mib = 1024.0 * 1024.0;
    std::printf("a 1 MiB reply in %zu chunks of %zu bytes at %d/s: appended each second and finished, %zu writes: "
                "%.2f MiB written (%.2fx the reply)\n",
                chunks.size(), chunk_bytes, chunks_per_second, appended.writes, static_cast<double>(appended.bytes) / mib,
                static_cast<double>(appended.bytes) / static_cast<double>(reply_bytes));
    std::printf("  the same saved whole every 2 s, %zu writes: %.2f MiB written (%.2fx the reply)\n", saved.writes,
                static_cast<double>(saved.bytes) / mib, static_cast<double>(saved.bytes) / static_cast<double>(reply_bytes));
  }
  return 0;
}
