#include "core/history_store.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/files.hpp"

namespace nakhlora {

namespace {

// Version 1. A later version adds its step after this one and raises schema_version; every
// file that shipped reaches the latest version through the steps after its own.
constexpr const char* schema_v1 = R"sql(
CREATE TABLE conversations (
  id TEXT PRIMARY KEY NOT NULL,
  title TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE INDEX conversations_by_change ON conversations (updated_at DESC);
CREATE TABLE messages (
  conversation_id TEXT NOT NULL REFERENCES conversations (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  id TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('user', 'assistant')),
  content TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  details TEXT NOT NULL DEFAULT '{}',
  PRIMARY KEY (conversation_id, position)
) STRICT, WITHOUT ROWID;
-- The list's message counts read this instead of the messages' text: at 10,000 conversations,
-- a quarter of the time.
CREATE INDEX messages_by_conversation ON messages (conversation_id);
PRAGMA user_version = 1;
)sql";

struct Migration {
  int from;
  const char* sql;
};
constexpr Migration migrations[] = {{0, schema_v1}};

// The statement's bindings and state are let go when the scope ends, so that the next use
// starts clean and no read keeps the file's snapshot open.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& text(int i, const std::string& v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  Use& integer(int i, std::int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int step() { return sqlite3_step(s_); }
  std::string column_text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i)));
  }
  std::int64_t column_int(int i) const { return sqlite3_column_int64(s_, i); }

 private:
  sqlite3_stmt* s_;
};

bool is_damage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

std::string_view history_error_kind_name(HistoryError::Kind kind) {
  switch (kind) {
    case HistoryError::Kind::unavailable: return "unavailable";
    case HistoryError::Kind::full: return "full";
    case HistoryError::Kind::damaged: return "damaged";
    case HistoryError::Kind::newer: return "newer";
    case HistoryError::Kind::failed: return "failed";
  }
  return "failed";
}

struct HistoryStore::Statements {
  sqlite3_stmt* list = nullptr;
  sqlite3_stmt* load = nullptr;
  sqlite3_stmt* upsert_conversation = nullptr;
  sqlite3_stmt* upsert_message = nullptr;
  sqlite3_stmt* truncate = nullptr;
  sqlite3_stmt* rename = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;

  ~Statements() {
    for (sqlite3_stmt* s : {list, load, upsert_conversation, upsert_message, truncate, rename, remove, begin, commit}) {
      sqlite3_finalize(s);
    }
  }
};

HistoryStore::HistoryStore(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/" + std::string(file_name)) {}

HistoryStore::~HistoryStore() { close(); }

void HistoryStore::close() {
  delete statements_;
  statements_ = nullptr;
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::uint64_t HistoryStore::size_on_disk() const { return file_size(path_) + file_size(path_ + "-wal"); }

HistoryError HistoryStore::fail(int code, std::string_view doing) {
  const int system = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  std::string message = std::string(doing) + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code)) +
                        " (" + std::to_string(code) + ", " + std::to_string(system) + ")";
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  const int primary = code & 0xff;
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
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH) {
    return {HistoryError::Kind::unavailable, message};
  }
  return {HistoryError::Kind::failed, message};
}

HistoryOutcome HistoryStore::exec(const char* sql, std::string_view doing) {
  int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return fail(code, doing);
  return std::nullopt;
}

HistoryOutcome HistoryStore::open() {
  if (db_ != nullptr) return std::nullopt;
  auto outcome = open_file();
  // A file moved aside as damaged leaves the place to a new one at once.
  if (outcome && outcome->kind == HistoryError::Kind::damaged && moved_aside_) {
    return open_file();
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
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);

  // Reading the version reads the file's header and its list of tables: a file that is not a
  // database, or a damaged one, fails here.
  int version = 0;
  {
    sqlite3_stmt* s = nullptr;
    code = sqlite3_prepare_v2(db_, "SELECT (SELECT count(*) FROM sqlite_schema), (SELECT user_version FROM pragma_user_version)",
                              -1, &s, nullptr);
    if (code == SQLITE_OK) {
      code = sqlite3_step(s);
      if (code == SQLITE_ROW) version = sqlite3_column_int(s, 1);
    }
    sqlite3_finalize(s);
    if (code != SQLITE_ROW) {
      auto error = fail(code, "reading the history");
      close();
      return error;
    }
  }
  if (version > schema_version) {
    close();
    return HistoryError{HistoryError::Kind::newer,
                        "the history was written by a later version (" + std::to_string(version) + ")"};
  }

  // A committed change is on the disk before it is answered, the log included.
  for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON",
                             "PRAGMA secure_delete = ON"}) {
    if (auto error = exec(pragma, "setting up the history")) {
      close();
      return error;
    }
  }
  for (const Migration& step : migrations) {
    if (step.from < version) continue;
    if (auto error = exec("BEGIN IMMEDIATE", "upgrading the history")) return close(), error;
    if (auto error = exec(step.sql, "upgrading the history")) return close(), error;
    if (auto error = exec("COMMIT", "upgrading the history")) return close(), error;
  }
  if (auto error = prepare()) {
    close();
    return error;
  }
  return std::nullopt;
}

HistoryOutcome HistoryStore::prepare() {
  statements_ = new Statements;
  struct Row {
    sqlite3_stmt** into;
    const char* sql;
  };
  const Row rows[] = {
      {&statements_->list,
       "SELECT id, title, created_at, updated_at, "
       "(SELECT count(*) FROM messages WHERE conversation_id = conversations.id) FROM conversations "
       "WHERE ?1 IS NULL OR updated_at < ?1 OR (updated_at = ?1 AND id > ?2) "
       "ORDER BY updated_at DESC, id LIMIT ?3"},
      {&statements_->load,
       "SELECT id, role, content, created_at, details FROM messages WHERE conversation_id = ?1 ORDER BY position"},
      {&statements_->upsert_conversation,
       "INSERT INTO conversations (id, title, created_at, updated_at) VALUES (?1, ?2, ?3, ?4) "
       "ON CONFLICT (id) DO UPDATE SET title = excluded.title, updated_at = excluded.updated_at"},
      {&statements_->upsert_message,
       "INSERT INTO messages (conversation_id, position, id, role, content, created_at, details) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (conversation_id, position) DO UPDATE SET "
       "id = excluded.id, role = excluded.role, content = excluded.content, created_at = excluded.created_at, "
       "details = excluded.details"},
      {&statements_->truncate, "DELETE FROM messages WHERE conversation_id = ?1 AND position > ?2"},
      {&statements_->rename, "UPDATE conversations SET title = ?2, updated_at = ?3 WHERE id = ?1"},
      {&statements_->remove, "DELETE FROM conversations WHERE id = ?1"},
      {&statements_->begin, "BEGIN IMMEDIATE"},
      {&statements_->commit, "COMMIT"},
  };
  for (const Row& row : rows) {
    int code = sqlite3_prepare_v3(db_, row.sql, -1, SQLITE_PREPARE_PERSISTENT, row.into, nullptr);
    if (code != SQLITE_OK) return fail(code, "preparing the history's queries");
  }
  return std::nullopt;
}

void HistoryStore::checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr); }

HistoryResult<std::vector<ConversationHead>> HistoryStore::list(std::int64_t limit, const std::optional<ListCursor>& after) {
  if (auto error = open()) return *error;
  std::vector<ConversationHead> out;
  Use q(statements_->list);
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
  Use q(statements_->load);
  q.text(1, conversation_id);
  int code;
  while ((code = q.step()) == SQLITE_ROW) {
    out.push_back({q.column_text(0), q.column_text(1), q.column_text(2), q.column_int(3), q.column_text(4)});
  }
  if (code != SQLITE_DONE) return fail(code, "loading a conversation");
  return out;
}

HistoryOutcome HistoryStore::save_message(const ConversationHead& head, std::int64_t index,
                                          const StoredMessage& message, bool truncate) {
  if (auto error = open()) return error;
  int code;
  {
    Use begin(statements_->begin);
    if ((code = begin.step()) != SQLITE_DONE) return fail(code, "saving a message");
  }
  {
    Use q(statements_->upsert_conversation);
    q.text(1, head.id).text(2, head.title).integer(3, head.created_at).integer(4, head.updated_at);
    if ((code = q.step()) != SQLITE_DONE) return fail(code, "saving a message");
  }
  {
    Use q(statements_->upsert_message);
    q.text(1, head.id).integer(2, index).text(3, message.id).text(4, message.role).text(5, message.content);
    q.integer(6, message.timestamp).text(7, message.details);
    if ((code = q.step()) != SQLITE_DONE) return fail(code, "saving a message");
  }
  if (truncate) {
    Use q(statements_->truncate);
    q.text(1, head.id).integer(2, index);
    if ((code = q.step()) != SQLITE_DONE) return fail(code, "saving a message");
  }
  Use commit(statements_->commit);
  if ((code = commit.step()) != SQLITE_DONE) return fail(code, "saving a message");
  return std::nullopt;
}

HistoryResult<bool> HistoryStore::rename(const std::string& conversation_id, const std::string& title,
                                         std::int64_t updated_at) {
  if (auto error = open()) return *error;
  Use q(statements_->rename);
  q.text(1, conversation_id).text(2, title).integer(3, updated_at);
  int code = q.step();
  if (code != SQLITE_DONE) return fail(code, "renaming a conversation");
  return sqlite3_changes(db_) > 0;
}

HistoryResult<bool> HistoryStore::remove(const std::string& conversation_id) {
  if (auto error = open()) return *error;
  bool removed;
  {
    Use q(statements_->remove);
    q.text(1, conversation_id);
    int code = q.step();
    if (code != SQLITE_DONE) return fail(code, "deleting a conversation");
    removed = sqlite3_changes(db_) > 0;
  }
  // Its pages were zeroed as they were freed; the log still holds them until it is written back.
  if (removed) checkpoint();
  return removed;
}

HistoryOutcome HistoryStore::clear() {
  if (auto error = open()) return error;
  if (auto error = exec("BEGIN IMMEDIATE; DELETE FROM messages; DELETE FROM conversations; COMMIT", "clearing the history")) {
    return error;
  }
  if (auto error = exec("VACUUM", "clearing the history")) return error;
  checkpoint();
  return std::nullopt;
}

}  // namespace nakhlora
