// A history folder of its own for each test, removed afterwards, and what the history tests
// read back from the files themselves.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace nakhlora::history_testing {

namespace fs = std::filesystem;

struct HistoryFolder {
  HistoryFolder() {
    char pattern[] = "/tmp/nakhlora-history-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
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

}  // namespace nakhlora::history_testing
