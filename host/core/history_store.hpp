// The saved conversation history: one SQLite file, history.sqlite3, in the program's data folder.
// One row per conversation and one per message, each message at its place in its conversation,
// and a message's text as the pieces it was written in: a streaming reply is appended to, never
// written again whole, so the bytes written grow with the reply rather than with its square.
// The file is the user's only, written ahead (WAL) and synced on each commit, so that a change
// that was answered survives a crash or a power cut. Every query is a prepared statement with
// bound values.
//
// Not thread-safe: one thread owns a store (see HistoryService).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/limits.hpp"

namespace nakhlora {

class HistoryQuery;

struct HistoryError {
  enum class Kind {
    unavailable,  // the file cannot be opened or made (permissions, a missing folder)
    full,         // a write was refused: the disk, a quota or the file-size limit is full
    busy,         // another connection holds the file, or the store is closing
    damaged,      // the file is not a database, or a damaged one
    stopped,      // damage was found earlier this run: nothing is written any more
    newer,        // a later version of the program wrote it: left alone
    not_found,    // the conversation or the message named is not in the file
    mismatch,     // an append's offset is not the length the file holds (`length`)
    too_long,     // the text would pass the message limit
    failed,       // any other failure
  };
  Kind kind;
  std::string message;
  std::int64_t length = 0;  // mismatch: the UTF-16 length the file holds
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

// A reply's state is one of these; a user's message is "complete".
bool is_message_state(std::string_view state);

struct StoredMessage {
  std::string id;
  std::string role;  // "user" or "assistant"
  std::string content;
  std::int64_t timestamp = 0;
  std::string details = "{}";  // a JSON object: feedback, the reply's model and usage, ...
  std::string reasoning;
  std::string state = "complete";
};

enum class TextField { content = 0, reasoning = 1 };

// Text to add at the end of a field that holds `offset` UTF-16 code units.
struct TextTail {
  std::int64_t offset = 0;
  std::string text;
};

// Where a page of the list ends: its last conversation's change time and id.
struct ListCursor {
  std::int64_t updated_at = 0;
  std::string id;
};

// A conversation a search found, with the excerpt of its best match.
struct SearchResult {
  std::string conversation_id;
  std::string title;
  std::int64_t updated_at = 0;
  std::optional<std::string> message_id;  // none when only the title matched
  std::string snippet;
  std::vector<std::pair<std::size_t, std::size_t>> marks;  // [start, end) in UTF-16 units of the snippet
};

// One step of the schema: from version `from` to `from + 1`.
struct HistoryMigration {
  int from;
  const char* sql;
};
std::span<const HistoryMigration> history_migrations();

template <class T>
using HistoryResult = std::variant<T, HistoryError>;
using HistoryOutcome = std::optional<HistoryError>;  // empty on success

class HistoryStore {
 public:
  static constexpr std::string_view file_name = "history.sqlite3";
  // A message's text, and its reasoning apart, in UTF-8 bytes.
  static constexpr std::size_t max_text_bytes = limits::message_bytes;

  // Opens nothing yet: the first operation does. `migrations` are the schema's steps, the last
  // one's version the file's (tests add steps of their own).
  explicit HistoryStore(std::string folder, std::span<const HistoryMigration> migrations = history_migrations());
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }
  int schema_version() const;

  // Opens the file, making the folder and the file when they are missing. Done already: nothing.
  // A file that is not a database, or a damaged one, is renamed to history.sqlite3.damaged-<UTC
  // time> (never deleted) and a new one started. A failure is retried by the next operation.
  // Damage found once the file was open stops the store instead: see stopped().
  HistoryOutcome open();
  bool is_open() const { return db_ != nullptr; }
  // Where a damaged file was moved this run, if one was.
  const std::optional<std::string>& moved_aside() const { return moved_aside_; }
  // Why the store stopped writing, once damage was found in the open file.
  const std::optional<HistoryError>& stopped() const { return stopped_; }
  // The file's bytes with its write-ahead log.
  std::uint64_t size_on_disk() const;

  // The conversations, the most recently changed first, without their messages: at most `limit`
  // (all when it is 0) of those that come after `after` in that order (from the first when it is
  // empty). A list read page by page misses none and repeats none, whatever was changed or
  // deleted before the cursor between two pages.
  HistoryResult<std::vector<ConversationHead>> list(std::int64_t limit = 0, const std::optional<ListCursor>& after = {});
  // One conversation's messages in order; none when there is no such conversation.
  HistoryResult<std::vector<StoredMessage>> load(const std::string& conversation_id);

  // True when it was made, false when it was there already (and is left as it was).
  HistoryResult<bool> create_conversation(const ConversationHead& head);
  // After the conversation's last message; a message of that id there already is replaced in
  // place, so that sending it again is harmless.
  HistoryOutcome add_message(const std::string& conversation_id, std::int64_t updated_at, const StoredMessage& message);
  HistoryOutcome append_text(const std::string& conversation_id, const std::string& message_id, TextField field,
                             const TextTail& tail);
  // The tails appended, then the state and the details (replaced whole): one transaction.
  HistoryOutcome finish_message(const std::string& conversation_id, const std::string& message_id,
                                std::int64_t updated_at, const std::string& state, const std::string& details,
                                const std::optional<TextTail>& content, const std::optional<TextTail>& reasoning);
  // The keys of `changes` (an object) set in the message's details, those whose value is null
  // removed.
  HistoryResult<bool> update_details(const std::string& conversation_id, const std::string& message_id,
                                     const nlohmann::json& changes);
  // Deletes the messages after `message_id`, and that one too unless `keep`; with `content`, the
  // kept message's text becomes it (an edit). False, and nothing deleted, when it is not there.
  HistoryResult<bool> truncate(const std::string& conversation_id, const std::string& message_id, bool keep,
                               const std::optional<std::string>& content, std::int64_t updated_at);
  // Deletes the conversation's messages whose id is not in `ids`.
  HistoryResult<bool> retain(const std::string& conversation_id, const std::vector<std::string>& ids,
                             std::int64_t updated_at);
  // Keeps `message` at `index` of the conversation `head` (made when new); with `truncate`, the
  // messages after it go. The pages' earlier way of saving, kept while they still use it.
  HistoryOutcome save_message(const ConversationHead& head, std::int64_t index, const StoredMessage& message,
                              bool truncate);
  // False in the answer's place when there is no such conversation.
  HistoryResult<bool> rename(const std::string& conversation_id, const std::string& title, std::int64_t updated_at);
  // Neither makes the file: with none there is nothing to delete.
  HistoryResult<bool> remove(const std::string& conversation_id);
  // Deletes everything; success once that is committed. Giving the file's free space back (so
  // that no deleted text stays in it) follows, and its failure changes nothing of the answer.
  HistoryOutcome clear();

  // The conversations whose title or messages hold words that begin with each word of `query`
  // (folded as search_text.hpp says), the best match first, at most `limit`. Makes no file.
  HistoryResult<std::vector<SearchResult>> search(std::string_view query, std::int64_t limit);

  // Every conversation with its messages, one at a time, the most recently changed first, until
  // `each` returns false. Reads one conversation's messages at a time.
  HistoryOutcome each_conversation(const std::function<bool(const ConversationHead&, std::vector<StoredMessage>&)>& each);

 private:
  struct Statements;
  struct MessageKey {
    std::int64_t key = 0;  // its row
    std::int64_t position = 0;
  };

  // `create`: make the folder and the file when missing. Without it, no file is no error and
  // leaves the store closed.
  HistoryOutcome open(bool create);
  HistoryOutcome open_file();
  // `upgraded`: a file of an earlier version was brought up to this one.
  HistoryOutcome migrate(bool& upgraded);
  // Rewrites a file of larger pages with the small ones new files take, best-effort.
  void small_pages();
  // The statement of `sql` (a literal), prepared on its first use.
  HistoryQuery query(const char* sql);
  void close();
  // The error of the last call on the connection: damage moves a file found damaged at open aside,
  // and stops the store when it is found later.
  HistoryError fail(int code, std::string_view doing);
  // `error` (not one of SQLite's) after the transaction it ended was rolled back.
  HistoryError fail_after(HistoryError error);
  HistoryOutcome exec(const char* sql, std::string_view doing);
  HistoryOutcome begin(std::string_view doing);
  HistoryOutcome commit(std::string_view doing);
  // Writes the log back into the file and empties it, so that deleted text leaves the log too.
  void checkpoint();
  HistoryOutcome touch(const std::string& conversation_id, std::int64_t updated_at, std::string_view doing);
  HistoryResult<std::optional<MessageKey>> find_message(const std::string& conversation_id, const std::string& message_id,
                                                        std::string_view doing);
  // Opens the file and a transaction for a change of one message: its row, or not_found.
  HistoryResult<MessageKey> begin_on_message(const std::string& conversation_id, const std::string& message_id,
                                             std::string_view doing);
  HistoryOutcome put_text(std::int64_t message, TextField field, const std::string& text, std::string_view doing);
  HistoryOutcome append(std::int64_t message, TextField field, const TextTail& tail, std::string_view doing);
  HistoryOutcome insert_message(const std::string& conversation_id, std::int64_t position, const StoredMessage& message,
                                std::string_view doing);
  // The search index's entries for a conversation's title and a message's text, written again.
  HistoryOutcome index_title(const std::string& conversation_id, const std::string& title, std::string_view doing);
  HistoryOutcome index_message(std::int64_t message, std::string_view doing);
  HistoryResult<std::string> message_content(std::int64_t message, std::string_view doing);
  HistoryOutcome read_texts(const std::string& conversation_id, std::vector<StoredMessage>& messages,
                            const std::vector<std::int64_t>& keys);

  std::string folder_;
  std::string path_;
  std::span<const HistoryMigration> migrations_;
  sqlite3* db_ = nullptr;
  Statements* statements_ = nullptr;
  bool opened_ = false;  // the file was open once this run: damage now stops the store
  std::optional<std::string> moved_aside_;
  std::optional<HistoryError> stopped_;
};

}  // namespace nakhlora
