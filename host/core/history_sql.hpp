// What the history's store files share: a prepared statement in use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace nakhlora {

// The statement's bindings and state are let go when the scope ends, so that the next use
// starts clean and no read keeps the file's snapshot open. A statement that did not prepare
// steps to the error it failed with.
class HistoryQuery {
 public:
  HistoryQuery(sqlite3_stmt* s, int prepared) : s_(s), prepared_(prepared) {}
  ~HistoryQuery() {
    if (s_ == nullptr) return;
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  HistoryQuery(const HistoryQuery&) = delete;
  HistoryQuery& operator=(const HistoryQuery&) = delete;

  HistoryQuery& text(int i, const std::string& v) {
    if (s_ != nullptr) sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  HistoryQuery& integer(int i, std::int64_t v) {
    if (s_ != nullptr) sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int step() { return s_ != nullptr ? sqlite3_step(s_) : prepared_; }
  std::string column_text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i)));
  }
  std::int64_t column_int(int i) const { return sqlite3_column_int64(s_, i); }

 private:
  sqlite3_stmt* s_;
  int prepared_;
};

}  // namespace nakhlora
