#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/files/file_lease.h"
#include "platform/files/files.h"
#include "support/test_support/recorded_store_notices.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::files {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A fresh folder for one test, removed afterwards.
class FilesTest : public testing::TemporaryFolderTest {
 protected:
  FilesTest() : TemporaryFolderTest("tavix-files") {}
  std::size_t entryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_), fs::directory_iterator()));
  }
};

// Tests that an atomic write creates the file with the chosen mode whatever the umask.
TEST_F(FilesTest, AtomicWriteSetsTheChosenMode) {
  struct Case {
    const char* name;
    mode_t mode;
    mode_t umask;
  };
  const Case cases[] = {{"private", 0600, 022}, {"shared", 0644, 077}, {"readonly", 0400, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mode_t previous = ::umask(c.umask);
    writeAtomically(root_ / c.name, std::string_view("contents"), c.mode);
    ::umask(previous);
    EXPECT_EQ(modeOf(root_ / c.name), c.mode);
    EXPECT_EQ(readFile(root_ / c.name), "contents");
  }
}

// Tests that an atomic write replaces the old contents whole and leaves no temporary file behind.
TEST_F(FilesTest, AtomicWriteReplacesAndCleansUp) {
  const fs::path file = root_ / "state.json";
  writeAtomically(file, std::string_view(std::string(100000, 'a')));
  writeAtomically(file, std::string_view("short"));
  EXPECT_EQ(readFile(file), "short");
  EXPECT_EQ(entryCount(), 1u);

  const std::uint8_t binary[] = {0, 1, 2, 0xff, 0};
  writeAtomically(file, std::span<const std::uint8_t>(binary));
  EXPECT_EQ(readFile(file), std::string("\0\1\2\xff\0", 5));
}

// Tests that a write that cannot finish leaves the target as it was and no temporary file.
TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldStateAndNoTemporaryFile) {
  const fs::path folderInTheWay = root_ / "target";
  fs::create_directory(folderInTheWay);
  try {
    writeAtomically(folderInTheWay, std::string_view("x"));
    FAIL() << "writing over a folder succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), folderInTheWay);
    EXPECT_EQ(error.code(), EISDIR);
  }
  EXPECT_TRUE(fs::is_directory(folderInTheWay));
  EXPECT_EQ(entryCount(), 1u);

  try {
    writeAtomically(root_ / "missing" / "file", std::string_view("x"));
    FAIL() << "writing into a missing folder succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), ENOENT);
  }
}

// Tests that new folders get exactly 0700 (even under a umask that removes owner bits), with
// their missing parents, while existing folders keep their mode.
TEST_F(FilesTest, CreateDirectoriesMakesPrivateFolders) {
  fs::create_directory(root_ / "existing");
  fs::permissions(root_ / "existing", fs::perms(0755));
  const fs::path deep = root_ / "existing" / "a" / "b" / "c";
  const mode_t previous = ::umask(0277);
  createDirectories(deep);
  ::umask(previous);
  EXPECT_EQ(modeOf(root_ / "existing"), 0755u);
  EXPECT_EQ(modeOf(root_ / "existing" / "a"), 0700u);
  EXPECT_EQ(modeOf(root_ / "existing" / "a" / "b"), 0700u);
  EXPECT_EQ(modeOf(deep), 0700u);
  EXPECT_NO_THROW(createDirectories(deep));  // an existing folder is accepted
  EXPECT_NO_THROW(createDirectories(deep / ""));
}

// Tests that a file in the way of a folder is reported, not taken for the folder.
TEST_F(FilesTest, CreateDirectoriesRefusesAFileInTheWay) {
  writeAtomically(root_ / "plain", std::string_view("x"));
  try {
    createDirectories(root_ / "plain" / "inner");
    FAIL() << "a folder was made under a file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), ENOTDIR);
  }
  EXPECT_THROW(createDirectories(root_ / "plain"), FileError);
}

// Tests the read helpers on present, missing and unreadable paths.
TEST_F(FilesTest, ReadsTellMissingFromFailing) {
  writeAtomically(root_ / "present", std::string_view("hello"));
  EXPECT_EQ(readFileIfExists(root_ / "present"), "hello");
  EXPECT_EQ(readFileIfExists(root_ / "absent"), std::nullopt);
  try {
    (void)readFile(root_ / "absent");
    FAIL();
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_NE(std::string(error.what()).find("absent"), std::string::npos);
  }
  EXPECT_THROW((void)readFileIfExists(root_), FileError);  // a folder is not a readable file
}

// The errno of the FileError that readFileIfExists(path) throws, read in a child process whose
// memory is bounded and which an alarm ends, so that a read that waits forever or never ends fails
// the test instead of hanging it or exhausting the machine. -1: the read returned; -2: it ran out of
// memory; -3: another exception; -4: the child ended otherwise (the alarm).
int readErrorInChild(const fs::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(30);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
    const rlimit limit{bound, bound};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
      (void)readFileIfExists(path);
      ::_exit(255);
    } catch (const FileError& error) {
      ::_exit(error.code() & 0xff);
    } catch (const std::bad_alloc&) {
      ::_exit(254);
    } catch (...) {
      ::_exit(253);
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return -4;
  switch (const int code = WEXITSTATUS(status)) {
    case 255: return -1;
    case 254: return -2;
    case 253: return -3;
    default: return code;
  }
}

// The sanitizers reserve far more address space than a bounded child may have.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kAddressSpaceCanBeBounded = false;
#else
constexpr bool kAddressSpaceCanBeBounded = true;
#endif

// Tests that only regular files are read: a FIFO is refused at once instead of waiting for a
// writer, a device such as /dev/zero (directly or behind a link) instead of being read until
// memory runs out, and a folder as a folder.
TEST_F(FilesTest, ReadsOnlyRegularFiles) {
  struct Case {
    const char* label;
    std::function<fs::path()> place;
    int code;
  };
  const Case cases[] = {
      {"FIFO",
       [&] {
         EXPECT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
         return root_ / "fifo";
       },
       EINVAL},
      {"/dev/zero", [] { return fs::path("/dev/zero"); }, EINVAL},
      {"link to /dev/zero",
       [&] {
         fs::create_symlink("/dev/zero", root_ / "zero-link");
         return root_ / "zero-link";
       },
       EINVAL},
      {"folder", [&] { return root_; }, EISDIR},
  };
  if (!kAddressSpaceCanBeBounded) GTEST_SKIP() << "reads that could run away are checked in the plain build";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(readErrorInChild(c.place()), c.code);
  }
}

// Tests the size bound: a file of exactly the bound is read, one byte more is refused.
TEST_F(FilesTest, ReadsAreBoundedInSize) {
  writeAtomically(root_ / "ten", std::string_view("0123456789"));
  EXPECT_EQ(readFile(root_ / "ten", 10), "0123456789");
  try {
    (void)readFileIfExists(root_ / "ten", 9);
    FAIL() << "a file above the bound was read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), EFBIG);
    EXPECT_NE(std::string(error.what()).find("larger than 9 bytes"), std::string::npos) << error.what();
  }
}

// Tests which names are the temporaries of writeAtomically(), and for which file.
TEST(TemporaryNames, AreTheWritersOwnPatternOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {".defaults.json.tmp-Ab12Cd", "defaults.json"},
      {"..hidden.tmp-000000", ".hidden"},
      {".a.tmp-b.tmp-XXXXXX", "a.tmp-b"},
      {"defaults.json.tmp-Ab12Cd", std::nullopt},
      {".defaults.json.tmp-Ab12C", std::nullopt},
      {".defaults.json.tmp-Ab12Cde", std::nullopt},
      {".defaults.json.tmp-Ab12C!", std::nullopt},
      {".defaults.json.tmpAb12Cd", std::nullopt},
      {"..tmp-Ab12Cd", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(temporaryTarget(c.name), c.target);
  }
}

// Tests that preparing a store's folder gives it and everything in it the private modes, never
// following a symbolic link to what lies outside, and removes only its own stale temporaries.
TEST_F(FilesTest, PreparingAStoreFolderTightensItAndNothingOutside) {
  const fs::path store = root_ / "store";
  fs::create_directories(store / "inner" / "deeper");
  writeAtomically(store / "inner" / "deeper" / "record.json", std::string_view("{}"), 0644);
  writeAtomically(store / "written-only", std::string_view("x"), 0200);
  writeAtomically(root_ / "outside.json", std::string_view("{}"), 0644);
  fs::create_directory(root_ / "outside");
  ASSERT_EQ(::chmod((root_ / "outside").c_str(), 0755), 0);
  fs::create_symlink(root_ / "outside.json", store / "link.json");
  fs::create_symlink(root_ / "outside", store / "inner" / "linked-folder");
  ASSERT_EQ(::mkfifo((store / "pipe").c_str(), 0644), 0);
  for (const auto* folder : {"", "inner", "inner/deeper"}) ASSERT_EQ(::chmod((store / folder).c_str(), 0755), 0);
  const auto old = fs::file_time_type::clock::now() - kStaleTemporaryAge - 1min;
  const auto temporary = [&](const fs::path& path, bool stale) {
    writeAtomically(path, std::string_view("{"), 0644);
    if (stale) fs::last_write_time(path, old);
    return path;
  };
  const fs::path staleOwn = temporary(store / "inner" / ".record.json.tmp-Ab12Cd", true);
  const fs::path freshOwn = temporary(store / "inner" / ".record.json.tmp-Xy34Zw", false);
  const fs::path staleOther = temporary(store / ".notes.txt.tmp-Ab12Cd", true);

  prepareStoreFolder(store, [](std::string_view name) { return name.ends_with(".json"); });
  for (const auto* folder : {"", "inner", "inner/deeper"}) EXPECT_EQ(modeOf(store / folder), 0700u) << folder;
  EXPECT_EQ(modeOf(store / "inner" / "deeper" / "record.json"), 0600u);
  EXPECT_EQ(modeOf(store / "written-only"), 0600u);
  EXPECT_EQ(modeOf(store / "pipe"), 0644u);
  EXPECT_EQ(modeOf(root_ / "outside.json"), 0644u);
  EXPECT_EQ(modeOf(root_ / "outside"), 0755u);
  EXPECT_FALSE(fs::exists(staleOwn));
  EXPECT_EQ(modeOf(freshOwn), 0600u);
  EXPECT_EQ(modeOf(staleOther), 0600u);

  prepareStoreFolder(root_ / "missing");
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// Tests that a store folder replaced by a symbolic link is neither followed nor used: the link is
// set aside (its target and what it holds keep their modes), the user is told where it went, and
// the store's next write makes a private folder of its own.
TEST_F(FilesTest, AStoreFolderThatIsALinkIsSetAside) {
  auto notices = testing::RecordedStoreNotices::make();
  const fs::path target = root_ / "elsewhere";
  fs::create_directory(target);
  ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
  writeAtomically(target / "record.json", std::string_view("{}"), 0644);
  const fs::path store = root_ / "linked-store";
  fs::create_symlink(target, store);

  prepareStoreFolder(store);
  EXPECT_FALSE(fs::exists(fs::symlink_status(store))) << "nothing stands in the store's place";
  EXPECT_EQ(modeOf(target), 0755u);
  EXPECT_EQ(modeOf(target / "record.json"), 0644u);
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(root_)) {
    if (entry.path().filename().string().starts_with("linked-store.corrupt-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside[0])));
  EXPECT_EQ(fs::read_symlink(aside[0]), target);
  EXPECT_EQ(notices->holding(aside[0].string()).size(), 1u) << ::testing::PrintToString(notices->notices);

  createDirectories(store);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(store)));
  EXPECT_EQ(modeOf(store), 0700u);
}

// Tests that a file another process removes while a store's folder is prepared (a live write's
// temporary renamed, a cache entry dropped) costs only itself: every file after it is still made
// private. The removal is made from the name check, which runs amid the walk of the folder.
TEST_F(FilesTest, PreparingAStoreFolderGoesOnPastAFileRemovedMeanwhile) {
  const fs::path store = root_ / "busy";
  fs::create_directories(store);
  constexpr int kFiles = 40;
  for (int n = 0; n < kFiles; ++n) {
    writeAtomically(store / ("kept-" + std::to_string(n)), std::string_view("x"), 0644);
    writeAtomically(store / ("removed-" + std::to_string(n)), std::string_view("x"), 0644);
    writeAtomically(store / (".record-" + std::to_string(n) + ".tmp-Ab12Cd"), std::string_view("{"), 0644);
  }
  bool removed = false;
  prepareStoreFolder(store, [&](std::string_view) {
    if (!removed) {
      removed = true;
      for (int n = 0; n < kFiles; ++n) fs::remove(store / ("removed-" + std::to_string(n)));
    }
    return false;
  });
  ASSERT_TRUE(removed);
  for (int n = 0; n < kFiles; ++n) {
    EXPECT_EQ(modeOf(store / ("kept-" + std::to_string(n))), 0600u) << n;
  }
}

// Tests that openFile refuses a symbolic link as the last component unless asked to follow it.
TEST_F(FilesTest, OpenWithoutFollowingLinks) {
  writeAtomically(root_ / "real", std::string_view("x"));
  fs::create_symlink(root_ / "real", root_ / "link");
  try {
    (void)openFile(root_ / "link", O_RDONLY);
    FAIL() << "the link was followed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), ELOOP);
  }
  EXPECT_TRUE(openFile(root_ / "link", O_RDONLY, 0600, /*noFollow=*/false).valid());
  UniqueFd created = openFile(root_ / "new", O_RDWR | O_CREAT, 0600);
  EXPECT_TRUE(created.valid());
  EXPECT_EQ(modeOf(root_ / "new"), 0600u);
}

// Tests that two leases on one file exclude each other inside one process, and that letting one
// go (release or destruction) frees the file for the next.
TEST_F(FilesTest, LeasesExcludeEachOtherInOneProcess) {
  const fs::path lock = root_ / "session.lock";
  std::optional<FileLease> first = FileLease::tryAcquire(lock);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->held());
  EXPECT_EQ(modeOf(lock), 0600u);
  EXPECT_FALSE(FileLease::tryAcquire(lock).has_value());

  FileLease moved = std::move(*first);
  first.reset();  // the moved-from lease must not unlock the moved-to one
  EXPECT_FALSE(FileLease::tryAcquire(lock).has_value());

  moved.release();
  EXPECT_FALSE(moved.held());
  {
    std::optional<FileLease> second = FileLease::tryAcquire(lock);
    ASSERT_TRUE(second.has_value());
  }
  EXPECT_TRUE(FileLease::tryAcquire(lock).has_value());
  EXPECT_TRUE(fs::exists(lock));  // the lock file stays for the next holder
}

// Tests that a lease excludes another process, and that the lock is on the file, not the process.
TEST_F(FilesTest, LeaseExcludesAnotherProcess) {
  const fs::path lock = root_ / "shared.lock";
  std::optional<FileLease> held = FileLease::tryAcquire(lock);
  ASSERT_TRUE(held.has_value());
  auto childCanLock = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(lock.c_str(), O_RDWR);
      ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  EXPECT_FALSE(childCanLock());
  held.reset();
  EXPECT_TRUE(childCanLock());
}

// Tests that a symbolic link at the lock path is not followed.
TEST_F(FilesTest, LeaseRefusesASymbolicLink) {
  writeAtomically(root_ / "target", std::string_view(""));
  fs::create_symlink(root_ / "target", root_ / "linked.lock");
  try {
    (void)FileLease::tryAcquire(root_ / "linked.lock");
    FAIL() << "the link was followed";
  } catch (const LeaseError& error) {
    EXPECT_EQ(error.kind(), LeaseError::Kind::cannotOpen);
  }
  EXPECT_THROW((void)FileLease::tryAcquire(root_ / "missing" / "x.lock"), LeaseError);
}

// Awaits an acquisition and reports whether the lease was held (spawned tasks need a copyable result).
Task<bool> acquireAndHold(fs::path lock, std::chrono::milliseconds timeout) {
  FileLease lease = co_await FileLease::acquire(lock, 40ms, timeout);
  co_return lease.held();
}

Task<void> releaseAfter(std::optional<FileLease>& lease, std::chrono::milliseconds delay) {
  co_await sleepFor(delay);
  lease.reset();
}

Task<bool> acquireWhileAnotherReleases(fs::path lock, std::optional<FileLease>& held) {
  auto releaser = spawn(releaseAfter(held, 100ms));
  FileLease lease = co_await FileLease::acquire(lock, 40ms, 5s);
  co_await releaser.value();
  co_return lease.held();
}

// Tests that a waiting acquisition gets the lease on a retry after the holder lets it go.
TEST_F(FilesTest, AcquireWaitsForTheHolder) {
  const fs::path lock = root_ / "wait.lock";
  std::optional<FileLease> held = FileLease::tryAcquire(lock);
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(blockOn(acquireWhileAnotherReleases(lock, held)));
  EXPECT_FALSE(held.has_value());
}

// Tests that a lease still held at the deadline fails as "not acquired", and a symbolic link as
// "cannot open".
TEST_F(FilesTest, AcquireGivesUpAtTheDeadline) {
  const fs::path lock = root_ / "busy.lock";
  std::optional<FileLease> held = FileLease::tryAcquire(lock);
  ASSERT_TRUE(held.has_value());
  try {
    (void)blockOn(acquireAndHold(lock, 200ms));
    FAIL() << "acquired a held lease";
  } catch (const LeaseError& error) {
    EXPECT_EQ(error.kind(), LeaseError::Kind::notAcquired);
  }
  fs::create_symlink(lock, root_ / "link.lock");
  try {
    (void)blockOn(acquireAndHold(root_ / "link.lock", 200ms));
    FAIL() << "followed a link";
  } catch (const LeaseError& error) {
    EXPECT_EQ(error.kind(), LeaseError::Kind::cannotOpen);
  }
}

Task<std::string> cancelWaitingAcquisition(fs::path lock) {
  auto waiting = spawn(acquireAndHold(lock, 10s));
  co_await sleepFor(60ms);
  waiting.cancel();
  try {
    (void)co_await waiting.value();
    co_return "acquired";
  } catch (const CancellationError&) {
    co_return "cancelled";
  } catch (const LeaseError&) {
    co_return "lease error";
  }
}

// Tests that cancelling a waiting acquisition ends it with a cancellation, not a lease error.
TEST_F(FilesTest, AcquireEndsOnCancellation) {
  const fs::path lock = root_ / "cancel.lock";
  std::optional<FileLease> held = FileLease::tryAcquire(lock);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(blockOn(cancelWaitingAcquisition(lock)), "cancelled");
  held.reset();
  EXPECT_TRUE(FileLease::tryAcquire(lock).has_value());
}

}  // namespace
}  // namespace tavix::files
