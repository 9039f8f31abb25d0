// The history's search: its index kept in step by the operations (inside their transactions),
// and the query, whose words reach FTS5 only as quoted prefix terms in a bound value.

#include "core/history_sql.hpp"
#include "core/history_store.hpp"
#include "core/search_snippet.hpp"
#include "core/search_text.hpp"

namespace nakhlora {

namespace {

// Each term as an FTS5 string (a quote in it doubled) that matches the words it begins.
std::string match_expression(const std::vector<std::string>& terms) {
  std::string out;
  for (const auto& term : terms) {
    if (!out.empty()) out += " AND ";
    out += '"';
    for (char c : term) {
      if (c == '"') out += '"';
      out += c;
    }
    out += "\"*";
  }
  return out;
}

}  // namespace

HistoryOutcome HistoryStore::index_title(const std::string& conversation_id, const std::string& title,
                                         std::string_view doing) {
  std::int64_t key = 0;
  {
    auto q = query(
        "INSERT INTO search_titles (conversation) VALUES (?1) "
        "ON CONFLICT (conversation) DO UPDATE SET conversation = excluded.conversation RETURNING key");
    int code = q.text(1, conversation_id).step();
    if (code != SQLITE_ROW) return fail(code, doing);
    key = q.column_int(0);
  }
  {
    auto q = query("DELETE FROM search WHERE rowid = ?1");
    int code = q.integer(1, -key).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  auto q = query("INSERT INTO search (rowid, title) VALUES (?1, ?2)");
  int code = q.integer(1, -key).text(2, search_index_text(title)).step();
  if (code != SQLITE_DONE) return fail(code, doing);
  return std::nullopt;
}

HistoryResult<std::string> HistoryStore::message_content(std::int64_t message, std::string_view doing) {
  std::string out;
  auto q = query("SELECT text FROM texts WHERE message = ?1 AND field = 0 ORDER BY rowid");
  q.integer(1, message);
  int code;
  while ((code = q.step()) == SQLITE_ROW) out += q.column_text(0);
  if (code != SQLITE_DONE) return fail(code, doing);
  return out;
}

HistoryOutcome HistoryStore::index_message(std::int64_t message, std::string_view doing) {
  auto content = message_content(message, doing);
  if (auto* error = std::get_if<HistoryError>(&content)) return *error;
  {
    auto q = query("DELETE FROM search WHERE rowid = ?1");
    int code = q.integer(1, message).step();
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  const auto& text = std::get<std::string>(content);
  if (text.empty()) return std::nullopt;
  auto q = query("INSERT INTO search (rowid, body) VALUES (?1, ?2)");
  int code = q.integer(1, message).text(2, search_index_text(text)).step();
  if (code != SQLITE_DONE) return fail(code, doing);
  return std::nullopt;
}

HistoryResult<std::vector<SearchResult>> HistoryStore::search(std::string_view query_text, std::int64_t limit) {
  constexpr std::string_view doing = "searching the history";
  std::vector<SearchResult> out;
  const auto terms = search_query_terms(query_text);
  if (terms.empty()) return out;
  if (auto error = open(false)) return *error;
  if (db_ == nullptr) return out;  // no file: nothing saved, and none is made for it

  // Each conversation ranks by its best entry, a title weighing more than a message's words; it
  // opens at its best message, since titles are mostly their first message's words: at its title
  // only when no message matched.
  std::vector<std::int64_t> keys;
  const std::string match = match_expression(terms);  // bound as it is, not copied
  {
    auto q = query(
        "WITH hits AS MATERIALIZED (SELECT rowid AS doc, bm25(search, 4.0, 1.0) AS score FROM search WHERE search MATCH ?1), "
        "found AS (SELECT coalesce(m.conversation_id, t.conversation) AS conversation, m.key AS message, "
        "  m.id AS message_id, score FROM hits "
        "  LEFT JOIN messages m ON hits.doc > 0 AND m.key = hits.doc "
        "  LEFT JOIN search_titles t ON hits.doc < 0 AND t.key = -hits.doc), "
        "picked AS (SELECT conversation, message, message_id, "
        "  min(score) OVER (PARTITION BY conversation) AS best, "
        "  row_number() OVER (PARTITION BY conversation ORDER BY message IS NULL, score) AS place FROM found) "
        "SELECT c.id, c.title, c.updated_at, message, message_id, best "
        "FROM picked JOIN conversations c ON c.id = picked.conversation "
        "WHERE place = 1 ORDER BY best, c.updated_at DESC LIMIT ?2");
    q.text(1, match).integer(2, limit);
    int code;
    while ((code = q.step()) == SQLITE_ROW) {
      SearchResult r;
      r.conversation_id = q.column_text(0);
      r.title = q.column_text(1);
      r.updated_at = q.column_int(2);
      keys.push_back(q.column_int(3));  // 0 (NULL) for a title
      if (keys.back() != 0) r.message_id = q.column_text(4);
      out.push_back(std::move(r));
    }
    if (code != SQLITE_DONE) return fail(code, doing);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::string text = out[i].title;
    if (keys[i] != 0) {
      auto content = message_content(keys[i], doing);
      if (auto* error = std::get_if<HistoryError>(&content)) return *error;
      text = std::move(std::get<std::string>(content));
    }
    auto snippet = make_snippet(text, terms);
    out[i].snippet = std::move(snippet.text);
    out[i].marks = std::move(snippet.marks);
  }
  return out;
}

}  // namespace nakhlora
