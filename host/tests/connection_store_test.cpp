// The connection settings file, in a real temporary folder.
#include "platform/glib/connection_store.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace nakhlora {
namespace {

// A temporary home for the program's folder, which does not exist until something is written.
class ConnectionStoreTest : public ::testing::Test {
 protected:
  // Only the root is made here. The program's folder inside it stays missing, so the tests can see
  // whether loading creates it and with which mode saving does.
  void SetUp() override {
    gchar* made = g_dir_make_tmp("connection-store-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    root = made;
    g_free(made);
    folder = root + "/nakhlora-ai";
    store = ConnectionStore(folder);
  }
  // Goes from the inside out because g_rmdir removes a folder only when it is empty. Results are
  // ignored: a test may have removed the file already.
  void TearDown() override {
    g_remove(store.path().c_str());
    g_rmdir(folder.c_str());
    g_rmdir(root.c_str());
  }
  // Gives the permission bits alone, without the file type, or -1 if the path cannot be read,
  // which equals no expected mode.
  static int mode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
  }
  // Puts text into the file without going through save(), so that it can hold what save() would
  // not write. The length is passed, so an empty text gives an empty file.
  void write(const std::string& text) {
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
    ASSERT_TRUE(g_file_set_contents(store.path().c_str(), text.data(), static_cast<gssize>(text.size()), nullptr));
  }

  std::string root;
  std::string folder;
  ConnectionStore store{""};
};

// An empty result means two things here: from load() that there is no connection, from save() and
// remove() that there was no error.
TEST_F(ConnectionStoreTest, NothingIsThereBeforeConnectingAndASavedConnectionReadsBackPrivate) {
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_FALSE(g_file_test(folder.c_str(), G_FILE_TEST_EXISTS));

  const ConnectionSettings settings{"http://127.0.0.1:11434/v1", "qwen3:8b"};
  EXPECT_EQ(store.save(settings), std::nullopt);
  EXPECT_EQ(store.load(), settings);
  EXPECT_EQ(mode_of(folder), 0700);
  EXPECT_EQ(mode_of(store.path()), 0600);

  const ConnectionSettings other{"https://api.example.com/openai/v1", "gpt"};
  EXPECT_EQ(store.save(other), std::nullopt);
  EXPECT_EQ(store.load(), other);
  // Checked again after the second save, since replacing a file can bring a new one with other
  // permissions.
  EXPECT_EQ(mode_of(store.path()), 0600);

  EXPECT_EQ(store.remove(), std::nullopt);
  EXPECT_FALSE(g_file_test(store.path().c_str(), G_FILE_TEST_EXISTS));
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_EQ(store.remove(), std::nullopt) << "removing what is gone";
}

TEST_F(ConnectionStoreTest, ADamagedFileIsNoConnectionAndStaysWhereItIs) {
  const std::vector<std::string> damaged{
      "",
      "{\"baseUrl\": \"http://127.0.0.1:11434/v1\"",
      "[]",
      R"({"baseUrl": "http://127.0.0.1:11434/v1"})",
      R"({"baseUrl": "http://127.0.0.1:11434", "model": "m"})",  // not in its normal form
      R"({"baseUrl": "ftp://h/v1", "model": "m"})",
      R"({"baseUrl": "http://h/v1", "model": ""})",
      R"({"baseUrl": "http://h/v1", "model": "a\nb"})",
      R"({"baseUrl": "http://h/v1", "model": 3})",
      R"({"baseUrl": "http://h/v1", "model": "m", "apiKey": "k"})",
  };
  // Each text goes through the same path and replaces the one before. Loading has to refuse it and
  // still leave the file byte for byte as it was, so nothing is lost that a user could repair.
  for (const auto& text : damaged) {
    write(text);
    EXPECT_EQ(store.load(), std::nullopt) << text;
    gchar* kept = nullptr;
    ASSERT_TRUE(g_file_get_contents(store.path().c_str(), &kept, nullptr, nullptr));
    EXPECT_EQ(std::string(kept), text);
    g_free(kept);
  }
}

}  // namespace
}  // namespace nakhlora
