// The history file's schema, as the steps from each version that shipped to the next. A later
// version adds its step at the end; every file reaches the latest version through the steps after
// its own, all in one transaction.
#include "core/history_store.hpp"

namespace nakhlora {

namespace {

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
CREATE INDEX messages_by_conversation ON messages (conversation_id);
)sql";

// A reply's state, a message's id unique in its conversation, and the text apart from the
// message, in the pieces it was written in (in the order of their rowids): appending to a
// streaming reply writes the new piece only. The reasoning leaves the details for a field of its
// own. Ids that were saved twice in one conversation get their position added, so that no
// message is lost.
constexpr const char* schema_v2 = R"sql(
DROP INDEX messages_by_conversation;
ALTER TABLE messages RENAME TO messages_v1;
CREATE TABLE messages (
  key INTEGER PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  id TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('user', 'assistant')),
  state TEXT NOT NULL CHECK (state IN ('streaming', 'complete', 'stopped', 'failed', 'length', 'filtered')),
  created_at INTEGER NOT NULL,
  details TEXT NOT NULL DEFAULT '{}',
  UNIQUE (conversation_id, position),
  UNIQUE (conversation_id, id)
) STRICT;
CREATE TABLE texts (
  message INTEGER NOT NULL REFERENCES messages (key) ON DELETE CASCADE,
  field INTEGER NOT NULL CHECK (field IN (0, 1)),
  units INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  text TEXT NOT NULL
) STRICT;
CREATE INDEX texts_by_message ON texts (message, field);
INSERT INTO messages (conversation_id, position, id, role, state, created_at, details)
  SELECT conversation_id, position,
         CASE WHEN row_number() OVER same_id > 1 THEN substr(id, 1, 48) || '-' || position ELSE id END,
         role, 'complete', created_at,
         CASE WHEN json_valid(details) AND json_type(details, '$.reasoning') = 'text'
              THEN json_remove(details, '$.reasoning') ELSE details END
  FROM messages_v1 WINDOW same_id AS (PARTITION BY conversation_id, id ORDER BY position);
INSERT INTO texts (message, field, units, bytes, text)
  SELECT m.key, 0, utf16_length(o.content), length(CAST(o.content AS BLOB)), o.content
  FROM messages_v1 o JOIN messages m USING (conversation_id, position) WHERE o.content <> '';
INSERT INTO texts (message, field, units, bytes, text)
  SELECT key, 1, utf16_length(reasoning), length(CAST(reasoning AS BLOB)), reasoning FROM (
    SELECT m.key, json_extract(o.details, '$.reasoning') AS reasoning
    FROM messages_v1 o JOIN messages m USING (conversation_id, position)
    WHERE json_valid(o.details) AND json_type(o.details, '$.reasoning') = 'text')
  WHERE reasoning <> '';
DROP TABLE messages_v1;
)sql";

// The search index: the titles and the messages' text, folded (search_text(), registered by the
// store), in one table so that bm25 weighs them together. A message's entry has its key for a
// rowid, a title's the negative of its own key (a conversation's rowid may change in a VACUUM).
// Deletes follow the rows they index, cascades included, by triggers that call nothing of the
// program's; entries are written by the store's operations.
constexpr const char* schema_v3 = R"sql(
CREATE TABLE search_titles (
  key INTEGER PRIMARY KEY,
  conversation TEXT NOT NULL UNIQUE REFERENCES conversations (id) ON DELETE CASCADE
) STRICT;
CREATE VIRTUAL TABLE search USING fts5 (title, body, tokenize = 'ascii');
CREATE TRIGGER search_message_deleted AFTER DELETE ON messages BEGIN
  DELETE FROM search WHERE rowid = old.key;
END;
CREATE TRIGGER search_title_deleted AFTER DELETE ON search_titles BEGIN
  DELETE FROM search WHERE rowid = -old.key;
END;
INSERT INTO search_titles (conversation) SELECT id FROM conversations;
INSERT INTO search (rowid, title)
  SELECT -t.key, search_text(c.title) FROM search_titles t JOIN conversations c ON c.id = t.conversation;
INSERT INTO search (rowid, body)
  SELECT message, search_text(group_concat(text, '')) FROM (
    SELECT message, text FROM texts WHERE field = 0 ORDER BY message, rowid)
  GROUP BY message;
)sql";

constexpr HistoryMigration steps[] = {{0, schema_v1}, {1, schema_v2}, {2, schema_v3}};

}  // namespace

std::span<const HistoryMigration> history_migrations() { return steps; }

}  // namespace nakhlora
