/*
 * Covers the way of a download to disk: a suggested name is cut down to a plain file name, a
 * folder is chosen, and an empty file is created there to hold the name. The file tests work in a
 * temporary folder of their own. A separate test checks that the same file is not being saved
 * twice at once.
 */
#include "core/download_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/bundle_saves.hpp"

namespace nakhlora {
namespace {

namespace fs = std::filesystem;

// Folders in the suggestion are dropped before the name is judged, so "a/.profile" is refused for
// its last part. An empty suggestion gets a default name, while "/" has no name left and is
// refused.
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

// The home folder itself does not count as a download folder, with or without a slash at its end.
// "/home/u2" begins with the same characters but is another folder and has to be kept.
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
  // A null pointer must not be streamed as text, so the message shows a word in its place.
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

  // The name reserved, or why none was.
  std::string reserve(const fs::path& folder, const std::string& name) {
    auto reserved = reserve_download_file(folder, name);
    // The result holds either an error text or a reserved file whose descriptor is open and is the
    // caller's to close.
    if (auto* error = std::get_if<std::string>(&reserved)) return *error;
    const auto& file = std::get<ReservedFile>(reserved);
    // Closing leaves the empty file in place, which is why the next call with the same name gets a
    // number.
    close(file.fd);
    return fs::path(file.path).filename();
  }

  fs::path root_;
};

TEST_F(ReserveDownloadFile, CreatesTheFolderAndNeverReusesAName) {
  // Two levels are missing here, so the reservation has to create the parent as well.
  const fs::path folder = root_ / "home" / "Downloads";
  std::ofstream(fs::path(root_) / "existing") << "x";
  EXPECT_EQ(reserve(folder, "setup.exe"), "setup.exe");
  EXPECT_EQ(reserve(folder, "setup.exe"), "setup (1).exe");
  EXPECT_EQ(reserve(folder, "setup.exe"), "setup (2).exe");
  EXPECT_EQ(reserve(folder, "archive.tar.gz"), "archive.tar.gz");
  // The number goes before the last dot only: "archive.tar (1).gz", not "archive (1).tar.gz". A
  // name without a dot gets it at the end.
  EXPECT_EQ(reserve(folder, "archive.tar.gz"), "archive.tar (1).gz");
  EXPECT_EQ(reserve(folder, "README"), "README");
  EXPECT_EQ(reserve(folder, "README"), "README (1)");
  EXPECT_EQ(fs::file_size(folder / "setup.exe"), 0u);
}

TEST_F(ReserveDownloadFile, SaysWhichFolderOrFileFailedAndWhy) {
  std::ofstream(fs::path(root_) / "existing") << "x";
  // 304 characters, more than the 255 bytes that common Linux file systems allow for one name.
  const std::string long_name = std::string(300, 'a') + ".exe";
  struct Case {
    fs::path folder;
    std::string name;
    std::string error;
  } cases[] = {
      {root_ / "existing" / "sub", "setup.exe",
       "cannot create the folder " + (root_ / "existing" / "sub").string() + ": Not a directory"},
      {root_ / "existing", "setup.exe", "cannot create the folder " + (root_ / "existing").string() + ": Not a directory"},
      {root_, long_name, "cannot create " + (root_ / long_name).string() + ": File name too long"},
  };
  for (const Case& c : cases) EXPECT_EQ(reserve(c.folder, c.name), c.error) << c.folder;
}

// Saves are tracked by name: ending one frees that name alone, so the other file still counts as
// being saved at the end.
TEST(BundleSaves, AFileIsSavedOnceAtATimeAndAgainOnceTheSaveHasEnded) {
  BundleSaves saves;
  EXPECT_TRUE(saves.begin("Nakhlora AI_1.0.0_x64-setup.exe"));
  EXPECT_FALSE(saves.begin("Nakhlora AI_1.0.0_x64-setup.exe"));
  EXPECT_TRUE(saves.begin("nakhlora-conversations.json"));
  saves.end("Nakhlora AI_1.0.0_x64-setup.exe");
  EXPECT_TRUE(saves.begin("Nakhlora AI_1.0.0_x64-setup.exe"));
  EXPECT_FALSE(saves.begin("nakhlora-conversations.json"));
}

}  // namespace
}  // namespace nakhlora
