// A history folder of its own for each test, removed afterwards, and what the history tests
// read back from the files themselves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include <sqlite3.h>

#include "core/history_store.hpp"

namespace nakhlora::history_testing {

namespace fs = std::filesystem;

struct HistoryFolder {
  HistoryFolder() {
    // A new name in the system's temporary folder, as mkdtemp would make it.
    std::random_device random;
    for (int attempt = 0; root.empty(); ++attempt) {
      if (attempt == 100) throw std::runtime_error("cannot make a temporary folder");
      const fs::path candidate = fs::temp_directory_path() / ("nakhlora-history-" + std::to_string(random()));
      std::error_code error;
      if (fs::create_directory(candidate, error)) root = candidate;
    }
    folder = (root / "data" / "nakhlora-ai").string();
  }
  ~HistoryFolder() {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, ignored);
    fs::remove_all(root);
  }
  HistoryFolder(const HistoryFolder&) = delete;
  HistoryFolder& operator=(const HistoryFolder&) = delete;

  std::string file() const { return folder + "/history.sqlite3"; }

  fs::path root;
  std::string folder;  // made by the store
};

inline std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether `text` is anywhere in the history's file or its log.
inline bool in_files(const std::string& file, const std::string& text) {
  return file_bytes(file).find(text) != std::string::npos || file_bytes(file + "-wal").find(text) != std::string::npos;
}

// Damages the file under a store that has it open: everything written back into the file, then
// the pages after the first scribbled over, as a failing disk would; a change made through
// another connection has the store read them again.
inline void damage_while_open(const std::string& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(4096);
    const std::string junk(static_cast<std::size_t>(fs::file_size(file)) - 4096, '\x5a');
    out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

inline ConversationHead head(const std::string& id, const std::string& title, std::int64_t updated = 2000) {
  return {id, title, 1000, updated, 0};
}

inline StoredMessage msg(const std::string& id, const std::string& role, const std::string& content,
                  const std::string& details = "{}") {
  StoredMessage m;
  m.id = id;
  m.role = role;
  m.content = content;
  m.timestamp = 1'700'000'000'123;
  m.details = details;
  return m;
}

template <class T>
T value(HistoryResult<T> result) {
  if (auto* error = std::get_if<HistoryError>(&result)) {
    ADD_FAILURE() << error->message;
    return T{};
  }
  return std::get<T>(std::move(result));
}

inline void expect_same(const StoredMessage& a, const StoredMessage& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.role, b.role);
  EXPECT_EQ(a.content, b.content);
  EXPECT_EQ(a.timestamp, b.timestamp);
  EXPECT_EQ(a.details, b.details);
  EXPECT_EQ(a.reasoning, b.reasoning);
  EXPECT_EQ(a.state, b.state);
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  std::string file() const { return dir_.file(); }

  HistoryFolder dir_;
  const std::string folder_ = dir_.folder;
};

}  // namespace nakhlora::history_testing
