// The saved conversation history: one SQLite file, history.sqlite3, in the program's data folder.
// One row per conversation and one per message, each message at its place in its conversation.
// The file is the user's only, written ahead (WAL) and synced on each commit, so that a change
// that was answered survives a crash or a power cut. Every query is a prepared statement with
// bound values.
//
// Not thread-safe: one thread owns a store (see HistoryService).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nakhlora {

struct HistoryError {
  enum class Kind {
    unavailable,  // the file cannot be opened or made (permissions, a missing folder)
    full,         // a write was refused: the disk, a quota or the file-size limit is full
    damaged,      // the file is not a database, or a damaged one (it was moved aside)
    newer,        // a later version of the program wrote it: left alone
    failed,       // any other failure
  };
  Kind kind;
  std::string message;
};

std::string_view history_error_kind_name(HistoryError::Kind kind);

// Times are milliseconds since the epoch, as the pages keep them.
struct ConversationHead {
  std::string id;
  std::string title;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t message_count = 0;
};

struct StoredMessage {
  std::string id;
  std::string role;  // "user" or "assistant"
  std::string content;
  std::int64_t timestamp = 0;
  std::string details;  // a JSON object: feedback, reasoning, the reply's model and usage, ...
};

// Where a page of the list ends: its last conversation's change time and id.
struct ListCursor {
  std::int64_t updated_at = 0;
  std::string id;
};

template <class T>
using HistoryResult = std::variant<T, HistoryError>;
using HistoryOutcome = std::optional<HistoryError>;  // empty on success

class HistoryStore {
 public:
  static constexpr int schema_version = 1;
  static constexpr std::string_view file_name = "history.sqlite3";

  // Opens nothing yet: the first operation does.
  explicit HistoryStore(std::string folder);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }

  // Opens the file, making the folder and the file when they are missing. Done already: nothing.
  // A file that is not a database, or a damaged one, is renamed to history.sqlite3.damaged-<UTC
  // time> (never deleted) and a new one started. A failure is retried by the next operation.
  HistoryOutcome open();
  bool is_open() const { return db_ != nullptr; }
  // Where a damaged file was moved this run, if one was.
  const std::optional<std::string>& moved_aside() const { return moved_aside_; }
  // The file's bytes with its write-ahead log.
  std::uint64_t size_on_disk() const;

  // The conversations, the most recently changed first, without their messages: at most `limit`
  // (all when it is 0) of those that come after `after` in that order (from the first when it is
  // empty). A list read page by page misses none and repeats none, whatever was changed or
  // deleted before the cursor between two pages.
  HistoryResult<std::vector<ConversationHead>> list(std::int64_t limit = 0, const std::optional<ListCursor>& after = {});
  // One conversation's messages in order; none when there is no such conversation.
  HistoryResult<std::vector<StoredMessage>> load(const std::string& conversation_id);
  // Keeps `message` at `index` of the conversation `head` (whose title and times are kept too,
  // the conversation made when new). With `truncate`, the messages after it go: an edit or a
  // regenerated reply drops what followed. One transaction.
  HistoryOutcome save_message(const ConversationHead& head, std::int64_t index, const StoredMessage& message,
                              bool truncate);
  // False in the answer's place when there is no such conversation.
  HistoryResult<bool> rename(const std::string& conversation_id, const std::string& title, std::int64_t updated_at);
  HistoryResult<bool> remove(const std::string& conversation_id);
  // Deletes everything and gives the file's free space back, so that no deleted text stays in it.
  HistoryOutcome clear();

 private:
  struct Statements;

  HistoryOutcome open_file();
  HistoryOutcome prepare();
  void close();
  // The error of the last call on the connection; a damaged file is moved aside on the way.
  HistoryError fail(int code, std::string_view doing);
  HistoryOutcome exec(const char* sql, std::string_view doing);
  // Writes the log back into the file and empties it, so that deleted text leaves the log too.
  void checkpoint();

  std::string folder_;
  std::string path_;
  sqlite3* db_ = nullptr;
  Statements* statements_ = nullptr;
  std::optional<std::string> moved_aside_;
};

}  // namespace nakhlora
