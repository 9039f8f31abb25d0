// The history's store where POSIX systems differ: file modes, a folder the user cannot write, a
// disk that refuses writes.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sqlite3.h>

#include <thread>

#include "core/history_store.hpp"
#include "tests/history_fixture.hpp"

namespace nakhlora {
namespace {

using namespace history_testing;

// Runs `body` on a thread that the file permissions bind even when the tests run as root:
// capabilities are per thread, and this one gives up overriding them.
template <class Body>
void without_file_override(Body body) {
  std::thread([&] {
    if (geteuid() == 0) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[0].effective &= ~(1u << cap);
      ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
    }
    body();
  }).join();
}

TEST_F(HistoryStoreTest, TheFileAndItsFolderAreTheUsersOnly) {
  ASSERT_FALSE(HistoryStore(folder_).save_message(head("c", "t"), 0, msg("m", "user", "hi"), false));
  struct stat info {};
  ASSERT_EQ(stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
}

TEST_F(HistoryStoreTest, AReadOnlyFolderIsReportedAndWhatWasSavedStays) {
  {
    HistoryStore store(folder_);
    ASSERT_FALSE(store.save_message(head("c", "t"), 0, msg("m", "user", "saved before"), false));
  }
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  const auto bytes = file_bytes(file());
  without_file_override([&] {
    HistoryStore store(folder_);
    auto error = store.save_message(head("c", "t"), 0, msg("m", "user", "lost"), true);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HistoryError::Kind::unavailable) << error->message;
  });
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(file_bytes(file()), bytes);
  HistoryStore store(folder_);
  auto kept = value(store.load("c"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].content, "saved before");
}

TEST_F(HistoryStoreTest, AFullDiskIsReportedWithoutLosingWhatWasSaved) {
  HistoryStore store(folder_);
  ASSERT_FALSE(store.save_message(head("c", "t"), 0, msg("m0", "user", "saved before"), false));

  // Writing past the limit fails with EFBIG, as on a full disk, rather than ending the program.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  auto error = store.save_message(head("c", "t"), 1, msg("m1", "assistant", std::string(512 * 1024, 'y')), false);
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, HistoryError::Kind::full) << error->message;
  auto kept = value(store.load("c"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].content, "saved before");
  // The store carries on once there is room again.
  ASSERT_FALSE(store.save_message(head("c", "t"), 1, msg("m1", "assistant", "short"), false));
  EXPECT_EQ(value(HistoryStore(folder_).load("c")).size(), 2u);
}

// Once armed, the next commit on any connection leaves the process no room to write: the clear's
// own commit goes through, and the reclaiming after it finds the disk full.
bool fill_disk_after_commit = false;
rlimit room_before{};

int on_commit(void*, sqlite3*, const char*, int) {
  if (fill_disk_after_commit) {
    fill_disk_after_commit = false;
    rlimit none = room_before;
    none.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  return SQLITE_OK;
}

// The store's connection, caught as it opens.
sqlite3* opened = nullptr;

int catch_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  opened = db;
  return SQLITE_OK;
}

TEST_F(HistoryStoreTest, AClearIsDoneOnceCommittedWhenGivingTheSpaceBackFails) {
  const std::string secret = "cleared-on-a-full-disk";
  ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(catch_connection)), SQLITE_OK);
  HistoryStore store(folder_);
  ASSERT_FALSE(store.save_message(head("c", "t"), 0, msg("m", "user", secret), false));
  ASSERT_FALSE(store.save_message(head("c", "t"), 1, msg("m2", "assistant", std::string(300'000, 'z')), false));
  sqlite3_reset_auto_extension();
  ASSERT_NE(opened, nullptr);
  sqlite3_wal_hook(opened, on_commit, nullptr);  // in place of the automatic checkpoints

  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  getrlimit(RLIMIT_FSIZE, &room_before);
  fill_disk_after_commit = true;
  auto cleared = store.clear();
  const bool filled = !fill_disk_after_commit;
  setrlimit(RLIMIT_FSIZE, &room_before);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_TRUE(filled);
  EXPECT_FALSE(cleared) << cleared->message;
  EXPECT_TRUE(value(HistoryStore(folder_).list()).empty());
  // The store carries on, and the next clear gives the space back.
  ASSERT_FALSE(store.save_message(head("d", "t"), 0, msg("n", "user", "after"), false));
  ASSERT_FALSE(store.clear());
  EXPECT_TRUE(value(store.list()).empty());
  EXPECT_FALSE(in_files(file(), secret));
}

}  // namespace
}  // namespace nakhlora
