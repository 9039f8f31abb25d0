// The history's operations on messages, each one transaction: a failure leaves the file as it was.
#include <algorithm>

#include "core/history_sql.hpp"
#include "core/history_store.hpp"
#include "core/utf8.hpp"

namespace nakhlora {

namespace {

// `what` is the start of the sentence: "the message" gives "the message is not saved".
HistoryError not_found(std::string what) { return {HistoryError::Kind::not_found, std::move(what) + " is not saved"}; }

HistoryResult<bool> or_value(const HistoryOutcome& error, bool value) {
  if (error) return *error;
  return value;
}

// A message that is not there answers "not found" as false.
HistoryResult<bool> absent_or(const HistoryError& error) {
  // Only a missing row becomes false; other errors pass through, so the caller can tell "nothing
  // to change" from "could not change it".
  if (error.kind == HistoryError::Kind::not_found) return false;
  return error;
}

}  // namespace

// For errors found by this code's own checks while a transaction may be open. Autocommit is off
// exactly while one is, so ROLLBACK runs only when there is something to roll back. Its own result
// is ignored, and the caller gets the first error.
HistoryError HistoryStore::fail_after(HistoryError error) {
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return error;
}

// Also serves as the test that the conversation exists: an UPDATE that matches no row is no error
// to SQLite, so the count of changed rows decides. The "not found" leaves the transaction open,
// and the caller has to end it, by fail_after or, as retain does, by a commit.
HistoryOutcome HistoryStore::touch(const std::string& conversation_id, std::int64_t updated_at, std::string_view doing) {
  auto q = query("UPDATE conversations SET updated_at = ?2 WHERE id = ?1");
  int code = q.text(1, conversation_id).integer(2, updated_at).step();
  if (code != SQLITE_DONE) return fail(code, doing);
  if (sqlite3_changes(db_) == 0) return not_found("the conversation");
  return std::nullopt;
}

// Has three answers: an error, an empty optional when no such message is saved, or the message's
// key and position. Absence is not an error here because add_message takes it as the sign to
// insert.
HistoryResult<std::optional<HistoryStore::MessageKey>> HistoryStore::find_message(const std::string& conversation_id,
                                                                                 const std::string& message_id,
                                                                                 std::string_view doing) {
  std::optional<MessageKey> found;
  int code;
  {
    auto q = query("SELECT key, position FROM messages WHERE conversation_id = ?1 AND id = ?2");
    code = q.text(1, conversation_id).text(2, message_id).step();
    if (code == SQLITE_ROW) found = MessageKey{q.column_int(0), q.column_int(1)};
  }
  if (code != SQLITE_ROW && code != SQLITE_DONE) return fail(code, doing);
  return found;
}

// On success the transaction is still open, and the caller must commit it or roll it back. For a
// missing message it is rolled back here, so callers can return that error as it is.
HistoryResult<HistoryStore::MessageKey> HistoryStore::begin_on_message(const std::string& conversation_id,
                                                                      const std::string& message_id,
                                                                      std::string_view doing) {
  if (auto error = open()) return *error;
  if (auto error = begin(doing)) return *error;
  auto found = find_message(conversation_id, message_id, doing);
  if (auto* error = std::get_if<HistoryError>(&found)) return *error;
  const auto& at = std::get<std::optional<MessageKey>>(found);
  if (!at) return fail_after(not_found("the message"));
  return *at;
}

// Stores one piece of a field as a row of its own, together with its length in UTF-16 units and in
// bytes, which append adds up later. An emoji outside the basic plane counts 2 units and 4 bytes.
// Empty text gets no row, so a field without rows reads as length 0.
HistoryOutcome HistoryStore::put_text(std::int64_t message, TextField field, const std::string& text,
                                      std::string_view doing) {
  if (text.empty()) return std::nullopt;
  auto q = query("INSERT INTO texts (message, field, units, bytes, text) VALUES (?1, ?2, ?3, ?4, ?5)");
  q.integer(1, message).integer(2, static_cast<int>(field));
  q.integer(3, static_cast<std::int64_t>(utf16_length(text))).integer(4, static_cast<std::int64_t>(text.size()));
  int code = q.text(5, text).step();
  if (code != SQLITE_DONE) return fail(code, doing);
  return std::nullopt;
}

// Adds a piece only where the saved text ends. With "Hello" and "é" saved, the field is 6 units
// and 7 bytes long: a tail at offset 6 is taken, while one sent twice, still at offset 5, is a
// mismatch. Errors from the two checks leave the transaction open, so callers pass them through
// fail_after.
HistoryOutcome HistoryStore::append(std::int64_t message, TextField field, const TextTail& tail, std::string_view doing) {
  std::int64_t units = 0;
  std::int64_t bytes = 0;
  int code;
  {
    // The pieces' lengths, read from the start of each row: the texts themselves are not read.
    auto q = query("SELECT coalesce(sum(units), 0), coalesce(sum(bytes), 0) FROM texts WHERE message = ?1 AND field = ?2");
    code = q.integer(1, message).integer(2, static_cast<int>(field)).step();
    if (code == SQLITE_ROW) units = q.column_int(0), bytes = q.column_int(1);
  }
  if (code != SQLITE_ROW) return fail(code, doing);
  if (tail.offset != units) {
    // The saved length goes along with the error, so the caller can learn where the next tail has
    // to start.
    return HistoryError{HistoryError::Kind::mismatch,
                        "the text is " + std::to_string(units) + " long, not " + std::to_string(tail.offset), units};
  }
  // Checked in bytes, unlike the offset, and before anything is written; a text of exactly
  // max_text_bytes still fits.
  if (static_cast<std::uint64_t>(bytes) + tail.text.size() > max_text_bytes) {
    return HistoryError{HistoryError::Kind::too_long, "a message holds at most " + std::to_string(max_text_bytes) + " bytes"};
  }
  return put_text(message, field, tail.text, doing);
}

HistoryOutcome HistoryStore::insert_message(const std::string& conversation_id, std::int64_t position,
                                            const StoredMessage& message, std::string_view doing) {
  std::int64_t key = 0;
  {
    auto q = query(
        "INSERT INTO messages (conversation_id, position, id, role, state, created_at, details) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.text(1, conversation_id).integer(2, position).text(3, message.id).text(4, message.role).text(5, message.state);
    int code = q.integer(6, message.timestamp).text(7, message.details).step();
    if (code != SQLITE_DONE) return fail(code, doing);
    // Has to be read before put_text runs, because its own INSERT may replace the last row id, and
    // the texts would then be filed under a wrong key.
    key = sqlite3_last_insert_rowid(db_);
  }
  if (auto error = put_text(key, TextField::content, message.content, doing)) return error;
  if (auto error = put_text(key, TextField::reasoning, message.reasoning, doing)) return error;
  // A message without content gets no index entry yet; one that is streamed in gets it from
  // finish_message.
  if (message.content.empty()) return std::nullopt;
  return index_message(key, doing);
}

// Answers false when the id is already taken, and the saved conversation keeps its title and
// times. The commit runs in that case too, since the transaction has to end either way.
HistoryResult<bool> HistoryStore::create_conversation(const ConversationHead& head) {
  constexpr std::string_view doing = "saving a conversation";
  if (auto error = open()) return *error;
  if (auto error = begin(doing)) return *error;
  bool created;
  {
    auto q = query("INSERT INTO conversations (id, title, created_at, updated_at) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (id) DO NOTHING");
    int code = q.text(1, head.id).text(2, head.title).integer(3, head.created_at).integer(4, head.updated_at).step();
    if (code != SQLITE_DONE) return fail(code, doing);
    created = sqlite3_changes(db_) > 0;
  }
  // Indexing the title of a refused insert would make the index name a title that is not saved.
  if (created) {
    if (auto error = index_title(head.id, head.title, doing)) return *error;
  }
  if (auto error = commit(doing)) return *error;
  return created;
}

HistoryOutcome HistoryStore::add_message(const std::string& conversation_id, std::int64_t updated_at,
                                         const StoredMessage& message) {
  constexpr std::string_view doing = "saving a message";
  if (auto error = open()) return error;
  if (auto error = begin(doing)) return error;
  // Comes first, so that a message for an unknown conversation is refused before a message row is
  // written.
  if (auto error = touch(conversation_id, updated_at, doing)) return fail_after(*error);
  auto found = find_message(conversation_id, message.id, doing);
  if (auto* error = std::get_if<HistoryError>(&found)) return *error;
  if (const auto& at = std::get<std::optional<MessageKey>>(found)) {
    // Sent again (a retry, or the whole message saved once more): replaced where it is.
    {
      // Role, creation time and position stay as first saved; only state, details and texts are
      // replaced.
      auto q = query("UPDATE messages SET state = ?2, details = ?3 WHERE key = ?1");
      int code = q.integer(1, at->key).text(2, message.state).text(3, message.details).step();
      if (code != SQLITE_DONE) return fail(code, doing);
    }
    {
      // Takes the pieces of both fields. Left in place, they would be counted and read together
      // with the new text.
      auto q = query("DELETE FROM texts WHERE message = ?1");
      int code = q.integer(1, at->key).step();
      if (code != SQLITE_DONE) return fail(code, doing);
    }
    if (auto error = put_text(at->key, TextField::content, message.content, doing)) return error;
    if (auto error = put_text(at->key, TextField::reasoning, message.reasoning, doing)) return error;
    // Runs even for empty content, unlike in insert_message, because the text replaced may have
    // been indexed before.
    if (auto error = index_message(at->key, doing)) return error;
    return commit(doing);
  }
  std::int64_t position = 0;
  int code;
  {
    // Without messages, max is null and -1 + 1 gives position 0. After deletions that left
    // positions 0, 1 and 4, the next is 5: gaps are not filled, so the order holds.
    auto q = query("SELECT coalesce(max(position), -1) + 1 FROM messages WHERE conversation_id = ?1");
    code = q.text(1, conversation_id).step();
    if (code == SQLITE_ROW) position = q.column_int(0);
  }
  if (code != SQLITE_ROW) return fail(code, doing);
  if (auto error = insert_message(conversation_id, position, message, doing)) return error;
  return commit(doing);
}

// Neither the conversation's updated_at nor the index changes here; finish_message brings both up
// to date when the reply ends.
HistoryOutcome HistoryStore::append_text(const std::string& conversation_id, const std::string& message_id,
                                         TextField field, const TextTail& tail) {
  constexpr std::string_view doing = "saving a reply";
  auto at = begin_on_message(conversation_id, message_id, doing);
  if (auto* error = std::get_if<HistoryError>(&at)) return *error;
  if (auto error = append(std::get<MessageKey>(at).key, field, tail, doing)) return fail_after(*error);
  return commit(doing);
}

// Adds the last pieces, indexes the text and sets the final state in one transaction, so a reply
// is never marked finished without its end. When a tail does not fit, the state stays as it was
// too, and the call can be repeated with a corrected tail.
HistoryOutcome HistoryStore::finish_message(const std::string& conversation_id, const std::string& message_id,
                                            std::int64_t updated_at, const std::string& state,
                                            const std::string& details, const std::optional<TextTail>& content,
                                            const std::optional<TextTail>& reasoning) {
  constexpr std::string_view doing = "saving a reply";
  auto found = begin_on_message(conversation_id, message_id, doing);
  if (auto* error = std::get_if<HistoryError>(&found)) return *error;
  // Points into `found`, which therefore has to stay unchanged for the rest of the function.
  const MessageKey* at = &std::get<MessageKey>(found);
  // A tail with empty text is not the same as none: its offset is still checked against the saved
  // length.
  if (content) {
    if (auto error = append(at->key, TextField::content, *content, doing)) return fail_after(*error);
  }
  if (reasoning) {
    if (auto error = append(at->key, TextField::reasoning, *reasoning, doing)) return fail_after(*error);
  }
  // A streaming reply's text is indexed once, whole, as it ends: its appends stay as cheap as
  // the piece they add.
  if (auto error = index_message(at->key, doing)) return error;
  {
    auto q = query("UPDATE messages SET state = ?2, details = ?3 WHERE key = ?1");
    int code = q.integer(1, at->key).text(2, state).text(3, details).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  if (auto error = touch(conversation_id, updated_at, doing)) return fail_after(*error);
  return commit(doing);
}

// Merges `changes` into the saved details key by key, at the top level only: {"a":1,"b":2} with
// {"a":null,"c":3} becomes {"b":2,"c":3}, and a nested object is replaced whole. The
// conversation's updated_at stays as it is. A missing message gives false.
HistoryResult<bool> HistoryStore::update_details(const std::string& conversation_id, const std::string& message_id,
                                                 const nlohmann::json& changes) {
  constexpr std::string_view doing = "saving a message";
  auto found = begin_on_message(conversation_id, message_id, doing);
  if (auto* error = std::get_if<HistoryError>(&found)) return absent_or(*error);
  const MessageKey* at = &std::get<MessageKey>(found);
  std::string text;
  int code;
  {
    auto q = query("SELECT details FROM messages WHERE key = ?1");
    code = q.integer(1, at->key).step();
    if (code == SQLITE_ROW) text = q.column_text(0);
  }
  if (code != SQLITE_ROW) return fail(code, doing);
  // Details that do not read back are started again rather than keeping the message from changing.
  auto details = nlohmann::json::parse(text, nullptr, false);
  if (!details.is_object()) details = nlohmann::json::object();
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      details.erase(key);
    } else {
      details[key] = value;
    }
  }
  {
    auto q = query("UPDATE messages SET details = ?2 WHERE key = ?1");
    code = q.integer(1, at->key).text(2, details.dump()).step();
  }
  if (code != SQLITE_DONE) return fail(code, doing);
  if (auto error = commit(doing)) return *error;
  return true;
}

// Cuts the conversation off at a message. For the one at position 2 of 0 to 4, `keep` deletes 3
// and 4, otherwise 2 goes as well. New content is used only with `keep`, since without it the
// message itself is gone.
HistoryResult<bool> HistoryStore::truncate(const std::string& conversation_id, const std::string& message_id, bool keep,
                                           const std::optional<std::string>& content, std::int64_t updated_at) {
  constexpr std::string_view doing = "editing a conversation";
  auto found = begin_on_message(conversation_id, message_id, doing);
  if (auto* error = std::get_if<HistoryError>(&found)) return absent_or(*error);
  const MessageKey* at = &std::get<MessageKey>(found);
  {
    auto q = query("DELETE FROM messages WHERE conversation_id = ?1 AND position >= ?2");
    int code = q.text(1, conversation_id).integer(2, at->position + (keep ? 1 : 0)).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  if (keep && content) {
    {
      // The 0 stands for TextField::content and must match the number put_text stores for it. The
      // reasoning is left alone.
      auto q = query("DELETE FROM texts WHERE message = ?1 AND field = 0");
      int code = q.integer(1, at->key).step();
      if (code != SQLITE_DONE) return fail(code, doing);
    }
    if (auto error = put_text(at->key, TextField::content, *content, doing)) return *error;
    if (auto error = index_message(at->key, doing)) return *error;
  }
  if (auto error = touch(conversation_id, updated_at, doing)) return fail_after(*error);
  if (auto error = commit(doing)) return *error;
  return true;
}

// Deletes the messages whose ids are not listed; an empty list deletes all of the conversation's
// messages. Those kept do not move up, so their positions may have gaps. An unknown conversation
// gives false.
HistoryResult<bool> HistoryStore::retain(const std::string& conversation_id, const std::vector<std::string>& ids,
                                         std::int64_t updated_at) {
  constexpr std::string_view doing = "saving a conversation";
  if (auto error = open()) return *error;
  if (auto error = begin(doing)) return *error;
  if (auto error = touch(conversation_id, updated_at, doing)) {
    if (error->kind != HistoryError::Kind::not_found) return *error;
    // No row was changed, so this commit only ends the transaction begun above.
    return or_value(commit(doing), false);
  }
  {
    // The ids as one bound JSON array, read by SQLite's own json_each.
    auto q = query("DELETE FROM messages WHERE conversation_id = ?1 AND id NOT IN (SELECT value FROM json_each(?2))");
    int code = q.text(1, conversation_id).text(2, nlohmann::json(ids).dump()).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  if (auto error = commit(doing)) return *error;
  return true;
}

// Puts a message at a given position, creating the conversation or updating its title and time as
// needed. Unlike add_message, which finds the place itself, it replaces whatever is in the way.
HistoryOutcome HistoryStore::save_message(const ConversationHead& head, std::int64_t index,
                                          const StoredMessage& message, bool truncate) {
  constexpr std::string_view doing = "saving a message";
  if (auto error = open()) return error;
  if (auto error = begin(doing)) return error;
  // Read before the upsert below, which overwrites it; stays empty when the conversation is new.
  std::optional<std::string> title;
  {
    auto q = query("SELECT title FROM conversations WHERE id = ?1");
    int code = q.text(1, head.id).step();
    if (code == SQLITE_ROW) title = q.column_text(0);
    if (code != SQLITE_ROW && code != SQLITE_DONE) return fail(code, doing);
  }
  {
    // On a conflict created_at is not in the list of updates, so the first saved creation time
    // stays.
    auto q = query(
        "INSERT INTO conversations (id, title, created_at, updated_at) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (id) DO UPDATE SET title = excluded.title, updated_at = excluded.updated_at");
    int code = q.text(1, head.id).text(2, head.title).integer(3, head.created_at).integer(4, head.updated_at).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  // An empty optional differs from every string, even an empty title, so a new conversation is
  // always indexed and an unchanged title is not indexed again.
  if (title != head.title) {
    if (auto error = index_title(head.id, head.title, doing)) return error;
  }
  {
    // What held that place, or that id elsewhere, gives way to it.
    auto q = query("DELETE FROM messages WHERE conversation_id = ?1 AND (position = ?2 OR id = ?3)");
    int code = q.text(1, head.id).integer(2, index).text(3, message.id).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  if (auto error = insert_message(head.id, index, message, doing)) return error;
  // Drops what follows the saved message: with index 2, positions 3 and up go.
  if (truncate) {
    auto q = query("DELETE FROM messages WHERE conversation_id = ?1 AND position > ?2");
    int code = q.text(1, head.id).integer(2, index).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  return commit(doing);
}

}  // namespace nakhlora
