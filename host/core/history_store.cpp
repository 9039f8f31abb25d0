// The history's file: opening and upgrading it, what a failure means, and the operations on whole
// conversations. The operations on messages are in history_messages.cpp.
#include "core/history_store.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "core/files.hpp"
#include "core/history_sql.hpp"
#include "core/search_text.hpp"
#include "core/utf8.hpp"

namespace nakhlora {

namespace {

constexpr int history_page_size = 1024;

bool is_damage(int code) {
  // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 0xff is 11, SQLITE_CORRUPT.
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Made for file names: no colons or blanks, and sorting by name sorts by time.
std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// utf16_length(text), for the schema's steps that split a text into its pieces.
void utf16_length_function(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(utf16_length(std::string_view(text ? text : "", bytes))));
}

// search_text(text): what the search index holds for a text, for the schema's steps.
void search_text_function(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
  const std::string folded = search_index_text(std::string_view(text ? text : "", bytes));
  sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string_view history_error_kind_name(HistoryError::Kind kind) {
  switch (kind) {
    case HistoryError::Kind::unavailable: return "unavailable";
    case HistoryError::Kind::full: return "full";
    case HistoryError::Kind::busy: return "busy";
    case HistoryError::Kind::damaged: return "damaged";
    case HistoryError::Kind::stopped: return "stopped";
    case HistoryError::Kind::newer: return "newer";
    case HistoryError::Kind::not_found: return "notFound";
    case HistoryError::Kind::mismatch: return "mismatch";
    case HistoryError::Kind::too_long: return "tooLong";
    case HistoryError::Kind::failed: return "failed";
  }
  return "failed";
}

bool is_message_state(std::string_view state) {
  for (std::string_view known : {"streaming", "complete", "stopped", "failed", "length", "filtered"}) {
    if (state == known) return true;
  }
  return false;
}

struct HistoryStore::Statements {
  std::unordered_map<const char*, sqlite3_stmt*> by_text;

  ~Statements() {
    for (auto& [sql, s] : by_text) sqlite3_finalize(s);
  }
};

HistoryStore::HistoryStore(std::string folder, std::span<const HistoryMigration> migrations)
    : folder_(std::move(folder)), path_(folder_ + "/" + std::string(file_name)), migrations_(migrations) {}

HistoryStore::~HistoryStore() { close(); }

int HistoryStore::schema_version() const { return migrations_.empty() ? 0 : migrations_.back().from + 1; }

// The statements go before the connection, since sqlite3_close_v2 keeps a connection alive while
// it has unfinalized ones. Both pointers end up null, so a second call does nothing and open()
// starts afresh.
void HistoryStore::close() {
  delete statements_;
  statements_ = nullptr;
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::uint64_t HistoryStore::size_on_disk() const { return file_size(path_) + file_size(path_ + "-wal"); }

HistoryQuery HistoryStore::query(const char* sql) {
  auto [at, made] = statements_->by_text.try_emplace(sql, nullptr);
  if (!made) return {at->second, SQLITE_OK};
  int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &at->second, nullptr);
  if (code == SQLITE_OK) return {at->second, SQLITE_OK};
  statements_->by_text.erase(at);
  return {nullptr, code};
}

HistoryError HistoryStore::fail(int code, std::string_view doing) {
  const int system = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  std::string message = std::string(doing) + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code)) +
                        " (" + std::to_string(code) + ", " + std::to_string(system) + ")";
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  const int primary = code & 0xff;
  if (is_damage(code) && opened_) {
    // The sidebar lists this file's conversations: a new file made now would take what follows
    // while they vanish. Nothing more is written this run; the file stays where it is for the
    // user to copy or mend. The connection is closed by the next operation, once no statement
    // of this one is in use.
    stopped_ = HistoryError{HistoryError::Kind::damaged, message};
    return *stopped_;
  }
  if (is_damage(code)) {
    // Kept for the user (and whoever can mend it) under a name of its own; the next operation
    // starts a new file. Its log goes with it, since it belongs to it; the shared-memory index
    // is rebuilt from the log.
    close();
    const std::string aside = path_ + ".damaged-" + utc_stamp();
    if (rename_file(path_, aside) == 0) {
      rename_file(path_ + "-wal", aside + "-wal");
      remove_file(path_ + "-shm");
      moved_aside_ = aside;
      message += " (moved to " + aside + ")";
    }
    return {HistoryError::Kind::damaged, message};
  }
  // A write the disk refused: SQLite tells a full disk apart only when part of the write went
  // through, so a refused one (a file-size limit, a quota) reads as a failed write.
  if (primary == SQLITE_FULL || code == SQLITE_IOERR_WRITE || is_disk_full_error(system)) {
    return {HistoryError::Kind::full, message};
  }
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return {HistoryError::Kind::busy, message};
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH) {
    return {HistoryError::Kind::unavailable, message};
  }
  return {HistoryError::Kind::failed, message};
}

// `sql` may hold several statements. They run in order up to the first error, and a transaction
// they began is then rolled back by fail().
HistoryOutcome HistoryStore::exec(const char* sql, std::string_view doing) {
  int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return fail(code, doing);
  return std::nullopt;
}

HistoryOutcome HistoryStore::begin(std::string_view doing) {
  int code = query("BEGIN IMMEDIATE").step();
  if (code != SQLITE_DONE) return fail(code, doing);
  return std::nullopt;
}

HistoryOutcome HistoryStore::commit(std::string_view doing) {
  int code = query("COMMIT").step();
  if (code != SQLITE_DONE) return fail(code, doing);
  return std::nullopt;
}

HistoryOutcome HistoryStore::open() { return open(true); }

HistoryOutcome HistoryStore::open(bool create) {
  if (stopped_) {
    close();
    return HistoryError{HistoryError::Kind::stopped, "the history stopped: " + stopped_->message};
  }
  if (db_ != nullptr) return std::nullopt;
  if (!create && !file_exists(path_)) return std::nullopt;
  auto outcome = open_file();
  // A file moved aside as damaged leaves the place to a new one at once, when one is wanted.
  if (outcome && outcome->kind == HistoryError::Kind::damaged && moved_aside_) {
    return create ? open_file() : std::nullopt;
  }
  return outcome;
}

HistoryOutcome HistoryStore::open_file() {
  if (make_folders(folder_, 0700) != 0) {
    return HistoryError{HistoryError::Kind::unavailable, "cannot make " + folder_ + ": " + std::strerror(errno)};
  }
  // Made by hand so that it is the user's only from the start; SQLite gives its log and index
  // the file's own mode.
  if (create_private_file(path_) != 0) {
    return HistoryError{HistoryError::Kind::unavailable, "cannot open " + path_ + ": " + std::strerror(errno)};
  }

  int code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (code != SQLITE_OK) {
    auto error = fail(code, "opening the history");
    close();
    return error;
  }
  statements_ = new Statements;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
  sqlite3_create_function(db_, "utf16_length", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                          utf16_length_function, nullptr, nullptr);
  sqlite3_create_function(db_, "search_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                          search_text_function, nullptr, nullptr);
  // foreign_keys must be set outside a transaction; journal_mode after the upgrade, so that a
  // file of a later version is left exactly as it is. A new file takes small pages: each commit
  // of a streaming reply writes its new text and a few pages around it (the table's last page,
  // its index's, the header), and at 4 KiB those few cost more than a second of text. A file
  // that exists keeps its size (see small_pages).
  const std::string page_size = "PRAGMA page_size = " + std::to_string(history_page_size);
  for (const char* pragma : {page_size.c_str(), "PRAGMA foreign_keys = ON", "PRAGMA secure_delete = ON"}) {
    if (auto error = exec(pragma, "setting up the history")) return close(), error;
  }
  bool upgraded = false;
  if (auto error = migrate(upgraded)) return close(), error;
  if (upgraded) small_pages();
  // A committed change is on the disk before it is answered, the log included.
  for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"}) {
    if (auto error = exec(pragma, "setting up the history")) return close(), error;
  }
  opened_ = true;
  return std::nullopt;
}

void HistoryStore::small_pages() {
  int size = 0;
  {
    auto q = query("PRAGMA page_size");
    if (q.step() == SQLITE_ROW) size = static_cast<int>(q.column_int(0));
  }
  if (size == 0 || size == history_page_size) return;
  // A file of an earlier version has the larger pages: rewritten once with the small ones,
  // which takes leaving the log for a moment. Should it fail (no room for the copy), the file
  // stays as it was, and works as it did.
  sqlite3_exec(db_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  const std::string set = "PRAGMA page_size = " + std::to_string(history_page_size);
  sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
}

HistoryOutcome HistoryStore::migrate(bool& upgraded) {
  // The version is read and written in one transaction that holds the file's write lock from
  // its start: a second program starting at the same moment waits, then finds the file upgraded.
  // Reading the version reads the file's header and its list of tables: a file that is not a
  // database, or a damaged one, fails here.
  if (auto error = begin("opening the history")) return error;
  int version = 0;
  int code;
  {
    // Let go before a failure closes the connection.
    auto q = query("SELECT (SELECT count(*) FROM sqlite_schema), (SELECT user_version FROM pragma_user_version)");
    code = q.step();
    if (code == SQLITE_ROW) version = static_cast<int>(q.column_int(1));
  }
  if (code != SQLITE_ROW) return fail(code, "reading the history");
  if (version > schema_version()) {
    exec("ROLLBACK", "reading the history");
    return HistoryError{HistoryError::Kind::newer,
                        "the history was written by a later version (" + std::to_string(version) + ")"};
  }
  if (version < schema_version()) {
    for (const HistoryMigration& step : migrations_) {
      if (step.from < version) continue;
      if (auto error = exec(step.sql, "upgrading the history")) return error;
    }
    // The program's own number, not outside input: a pragma takes no bound value.
    const std::string set = "PRAGMA user_version = " + std::to_string(schema_version());
    if (auto error = exec(set.c_str(), "upgrading the history")) return error;
    upgraded = version > 0;
  }
  return commit("upgrading the history");
}

// Writes the log back into the database and cuts it to zero length. The result is not looked at:
// the change is already committed, and if another connection is in the way the log simply stays
// for a later checkpoint.
void HistoryStore::checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr); }

HistoryResult<std::vector<ConversationHead>> HistoryStore::list(std::int64_t limit, const std::optional<ListCursor>& after) {
  if (auto error = open()) return *error;
  std::vector<ConversationHead> out;
  auto q = query(
      "SELECT id, title, created_at, updated_at, "
      "(SELECT count(*) FROM messages WHERE conversation_id = conversations.id) FROM conversations "
      "WHERE ?1 IS NULL OR updated_at < ?1 OR (updated_at = ?1 AND id > ?2) "
      "ORDER BY updated_at DESC, id LIMIT ?3");
  if (after) q.integer(1, after->updated_at).text(2, after->id);
  q.integer(3, limit > 0 ? limit : -1);  // a negative limit is none
  int code;
  while ((code = q.step()) == SQLITE_ROW) {
    out.push_back({q.column_text(0), q.column_text(1), q.column_int(2), q.column_int(3), q.column_int(4)});
  }
  if (code != SQLITE_DONE) return fail(code, "listing the conversations");
  return out;
}

HistoryResult<std::vector<StoredMessage>> HistoryStore::load(const std::string& conversation_id) {
  if (auto error = open()) return *error;
  std::vector<StoredMessage> out;
  std::vector<std::int64_t> keys;
  {
    auto q = query(
        "SELECT key, id, role, state, created_at, details FROM messages WHERE conversation_id = ?1 ORDER BY position");
    q.text(1, conversation_id);
    int code;
    while ((code = q.step()) == SQLITE_ROW) {
      keys.push_back(q.column_int(0));
      StoredMessage m;
      m.id = q.column_text(1);
      m.role = q.column_text(2);
      m.state = q.column_text(3);
      m.timestamp = q.column_int(4);
      m.details = q.column_text(5);
      out.push_back(std::move(m));
    }
    if (code != SQLITE_DONE) return fail(code, "loading a conversation");
  }
  if (auto error = read_texts(conversation_id, out, keys)) return *error;
  return out;
}

HistoryOutcome HistoryStore::read_texts(const std::string& conversation_id, std::vector<StoredMessage>& messages,
                                        const std::vector<std::int64_t>& keys) {
  std::unordered_map<std::int64_t, StoredMessage*> by_key;
  for (std::size_t i = 0; i < keys.size(); ++i) by_key[keys[i]] = &messages[i];
  auto q = query(
      "SELECT t.message, t.field, t.text FROM texts t JOIN messages m ON t.message = m.key "
      "WHERE m.conversation_id = ?1 ORDER BY t.message, t.field, t.rowid");
  q.text(1, conversation_id);
  int code;
  while ((code = q.step()) == SQLITE_ROW) {
    auto found = by_key.find(q.column_int(0));
    if (found == by_key.end()) continue;
    auto& into = q.column_int(1) == static_cast<int>(TextField::reasoning) ? found->second->reasoning : found->second->content;
    into += q.column_text(2);
  }
  if (code != SQLITE_DONE) return fail(code, "loading a conversation");
  return std::nullopt;
}

HistoryResult<bool> HistoryStore::rename(const std::string& conversation_id, const std::string& title,
                                         std::int64_t updated_at) {
  constexpr std::string_view doing = "renaming a conversation";
  if (auto error = open()) return *error;
  if (auto error = begin(doing)) return *error;
  bool renamed;
  {
    auto q = query("UPDATE conversations SET title = ?2, updated_at = ?3 WHERE id = ?1");
    q.text(1, conversation_id).text(2, title).integer(3, updated_at);
    int code = q.step();
    if (code != SQLITE_DONE) return fail(code, doing);
    renamed = sqlite3_changes(db_) > 0;
  }
  if (renamed) {
    if (auto error = index_title(conversation_id, title, doing)) return *error;
  }
  if (auto error = commit(doing)) return *error;
  return renamed;
}

HistoryResult<bool> HistoryStore::remove(const std::string& conversation_id) {
  if (auto error = open(false)) return *error;
  if (db_ == nullptr) return false;  // no file: nothing to delete, and none is made for it
  bool removed;
  {
    auto q = query("DELETE FROM conversations WHERE id = ?1");
    q.text(1, conversation_id);
    int code = q.step();
    if (code != SQLITE_DONE) return fail(code, "deleting a conversation");
    removed = sqlite3_changes(db_) > 0;
  }
  // Its pages were zeroed as they were freed; the log still holds them until it is written back.
  // The search index keeps a deleted entry's words until its segments are merged: merged now,
  // so that none of them stays.
  if (removed) {
    sqlite3_exec(db_, "INSERT INTO search (search) VALUES ('optimize')", nullptr, nullptr, nullptr);
    checkpoint();
  }
  return removed;
}

HistoryOutcome HistoryStore::clear() {
  if (auto error = open(false)) return error;
  if (db_ == nullptr) return std::nullopt;
  if (auto error = exec("BEGIN IMMEDIATE; DELETE FROM search; INSERT INTO search (search) VALUES ('rebuild'); DELETE FROM texts; "
                        "DELETE FROM messages; DELETE FROM search_titles; DELETE FROM conversations; COMMIT",
                        "clearing the history")) {
    return error;
  }
  // Committed: the user's texts are gone. Giving the space back may fail on the full disk that
  // is the usual reason to clear; the freed pages were zeroed already, and the next clear or
  // delete tries again.
  sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
  checkpoint();
  return std::nullopt;
}

HistoryOutcome HistoryStore::each_conversation(
    const std::function<bool(const ConversationHead&, std::vector<StoredMessage>&)>& each) {
  auto heads = list();
  if (auto* error = std::get_if<HistoryError>(&heads)) return *error;
  for (const auto& head : std::get<std::vector<ConversationHead>>(heads)) {
    auto messages = load(head.id);
    if (auto* error = std::get_if<HistoryError>(&messages)) return *error;
    if (!each(head, std::get<std::vector<StoredMessage>>(messages))) break;
  }
  return std::nullopt;
}

}  // namespace nakhlora
