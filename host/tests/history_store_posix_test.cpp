// The history's store where POSIX systems differ: file modes, a folder the user cannot write, a
// disk that refuses writes.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

}  // namespace
}  // namespace nakhlora
