#include "core/download_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace nakhlora {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFileName, TakesTheLastComponentAndRefusesHiddenOrEmptyNames) {
  struct Case {
    std::string_view suggested;
    std::optional<std::string> name;
  } cases[] = {
      {"Nakhlora AI_1.0.0_x64-setup.exe", "Nakhlora AI_1.0.0_x64-setup.exe"},
      {"nakhlora-conversations.json", "nakhlora-conversations.json"},
      {"../../.config/autostart/x.desktop", "x.desktop"},
      {"/etc/passwd", "passwd"},
      {"folder/", "folder"},
      {"", "download"},
      {".bashrc", std::nullopt},
      {"a/.profile", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"/", std::nullopt},
      {"x/..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

TEST(DownloadFolder, IsTheDesktopsDownloadFolderOrDownloadsInTheHomeFolder) {
  struct Case {
    const char* configured;
    std::string folder;
  } cases[] = {
      {"/home/u/Fetched", "/home/u/Fetched"},
      {nullptr, "/home/u/Downloads"},
      {"", "/home/u/Downloads"},
      {"/home/u", "/home/u/Downloads"},  // "$HOME/" in user-dirs.dirs: no download folder
      {"/home/u/", "/home/u/Downloads"},
      {"/home/u2", "/home/u2"},
  };
  for (const Case& c : cases) EXPECT_EQ(download_folder(c.configured, "/home/u"), c.folder) << (c.configured ? c.configured : "(none)");
  EXPECT_EQ(download_folder(nullptr, "/home/u/"), "/home/u/Downloads");
}

class ReserveDownloadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nakhlora-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string reserve(const fs::path& folder, const std::string& name) {
    auto reserved = reserve_download_file(folder, name);
    if (!reserved) return "(none)";
    close(reserved->fd);
    return fs::path(reserved->path).filename();
  }

  fs::path root_;
};

TEST_F(ReserveDownloadFile, CreatesTheFolderAndNeverReusesAName) {
  const fs::path folder = root_ / "home" / "Downloads";
  std::ofstream(fs::path(root_) / "existing") << "x";
  EXPECT_EQ(reserve(folder, "setup.exe"), "setup.exe");
  EXPECT_EQ(reserve(folder, "setup.exe"), "setup (1).exe");
  EXPECT_EQ(reserve(folder, "setup.exe"), "setup (2).exe");
  EXPECT_EQ(reserve(folder, "archive.tar.gz"), "archive.tar.gz");
  EXPECT_EQ(reserve(folder, "archive.tar.gz"), "archive.tar (1).gz");
  EXPECT_EQ(reserve(folder, "README"), "README");
  EXPECT_EQ(reserve(folder, "README"), "README (1)");
  EXPECT_EQ(fs::file_size(folder / "setup.exe"), 0u);
  // A folder that cannot be made is no place to save in.
  EXPECT_EQ(reserve(fs::path(root_) / "existing" / "sub", "setup.exe"), "(none)");
}

}  // namespace
}  // namespace nakhlora
