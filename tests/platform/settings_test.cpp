#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files/files.h"
#include "platform/settings/user_defaults.h"
#include "support/test_support/left_temporaries.h"
#include "support/test_support/recorded_store_notices.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A settings file in a fresh folder; `open()` makes a new UserDefaults over it, like a new launch.
class SettingsFileTest : public testing::TemporaryFolderTest {
 protected:
  SettingsFileTest() : TemporaryFolderTest("tavix-settings") {}
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    file_ = root_ / "Tavix" / "defaults.json";
  }
  std::unique_ptr<UserDefaults> open() const {
    return std::make_unique<UserDefaults>(std::make_unique<FileSettingsStorage>(file_));
  }
  // Starts the settings folder afresh, holding `contents` as the file when given.
  void resetFolder(std::optional<std::string_view> contents = std::nullopt) const {
    fs::remove_all(file_.parent_path());
    files::createDirectories(file_.parent_path());
    if (contents) files::writeAtomically(file_, *contents);
  }
  std::vector<fs::path> keptAside() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
      if (entry.path().filename().string().starts_with("defaults.json.corrupt-")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  fs::path file_;
};

// The typed form of an array holding an array … `depth` levels deep, with a flag at the bottom.
std::string nestedArrayEntry(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"array":[)";
  text += R"({"bool":true})";
  for (std::size_t i = 0; i < depth; ++i) text += "]}";
  return text;
}

std::string settingsFileWith(const std::string& entry) { return R"({"format":1,"values":{"k":)" + entry + "}}"; }

DefaultsValue nestedArray(std::size_t depth) {
  DefaultsValue value = true;
  for (std::size_t i = 1; i < depth; ++i) value = DefaultsArray{value};
  return value;
}

DefaultsDictionary sampleValues() {
  return {
      {"flag", true},
      {"one", std::int64_t{1}},
      {"big", std::int64_t{-9007199254740993}},
      {"ratio", 1.0},
      {"pi", 3.141592653589793},
      {"text", "héllo \"quoted\" / slash"},
      {"empty", ""},
      {"blob", DefaultsData{0, 1, 2, 0xff}},
      {"list", DefaultsArray{true, std::int64_t{2}, "three", DefaultsArray{}}},
      {"nested", DefaultsDictionary{{"inner", DefaultsDictionary{{"k", 0.5}}}, {"b", false}}},
  };
}

// Tests that every value type survives a save and a fresh load with its type, so a flag, the
// integer 1 and the floating 1.0 stay three different things.
TEST_F(SettingsFileTest, KeepsValuesWithTheirTypesAcrossLaunches) {
  {
    auto defaults = open();
    for (const auto& [key, value] : sampleValues()) {
      defaults->set(key, value);
    }
    defaults->flush();
    EXPECT_FALSE(defaults->lastSaveError().has_value());
  }
  auto reopened = open();
  EXPECT_EQ(reopened->dictionaryRepresentation(), sampleValues());
  EXPECT_EQ(reopened->object("one")->type(), DefaultsType::integer);
  EXPECT_EQ(reopened->object("ratio")->type(), DefaultsType::floating);
  EXPECT_EQ(reopened->object("flag")->type(), DefaultsType::boolean);
  EXPECT_EQ(reopened->object("blob")->type(), DefaultsType::data);
  EXPECT_EQ(reopened->object("text")->type(), DefaultsType::string);
}

// Tests that non-finite floating values are kept too.
TEST_F(SettingsFileTest, KeepsNonFiniteFloatingValues) {
  open()->set("nan", std::nan(""));
  open()->set("inf", -INFINITY);
  auto reopened = open();
  ASSERT_TRUE(reopened->floating("nan").hasValue());
  EXPECT_TRUE(std::isnan(*reopened->floating("nan")));
  EXPECT_EQ(*reopened->floating("inf"), -INFINITY);
}

// Tests that the file is private (0600) in a private folder (0700) and that remove persists.
TEST_F(SettingsFileTest, WritesAPrivateFileAndPersistsRemoval) {
  auto defaults = open();
  defaults->set("a", "1");
  defaults->set("b", "2");
  defaults->flush();
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  defaults->remove("a");
  defaults->remove("never-set");
  defaults->flush();
  auto reopened = open();
  EXPECT_FALSE(reopened->object("a").has_value());
  EXPECT_EQ(reopened->string("b").valueOr(""), "2");
}

// Tests that the file is read once: a change made to it behind the store's back is not seen by
// this store, and is kept by its next write.
TEST_F(SettingsFileTest, ReadsTheFileOnce) {
  auto defaults = open();
  defaults->set("k", "mine");
  defaults->flush();
  files::writeAtomically(file_, std::string_view(R"({"format":1,"values":{"k":{"string":"theirs"}}})"));
  EXPECT_EQ(*defaults->string("k"), "mine");
  defaults->set("other", true);
  defaults->flush();
  auto reopened = open();
  EXPECT_EQ(*reopened->string("k"), "theirs");
  EXPECT_TRUE(reopened->boolean("other").valueOr(false));
}

// Tests that two copies of the application sharing the file keep each other's keys: each write
// applies only its own changes, removals included.
TEST_F(SettingsFileTest, TwoCopiesKeepEachOthersKeys) {
  auto first = open();
  auto second = open();
  EXPECT_FALSE(second->object("shared").has_value());  // the second copy has read the file now
  // Each copy's write reaches the file before the other's next one, as the copies take turns here.
  first->set("shared", "from first");
  first->flush();
  EXPECT_FALSE(second->object("shared").has_value());
  second->set("queue", DefaultsData{1, 2, 3});
  second->flush();
  first->set("flag", true);
  first->flush();
  second->remove("shared");
  second->flush();
  auto reopened = open();
  const DefaultsDictionary expected = {{"queue", DefaultsData{1, 2, 3}}, {"flag", true}};
  EXPECT_EQ(reopened->dictionaryRepresentation(), expected);
}

// Tests that a file that cannot be used is kept aside, the settings start empty, and the next
// save writes a new file without touching the kept copy.
TEST_F(SettingsFileTest, KeepsACorruptFileAsideAndStartsEmpty) {
  struct Case {
    const char* label;
    std::string contents;
  };
  const Case cases[] = {
      {"not JSON", "{\"format\": 1, \"values\": {"},
      {"empty file", ""},
      {"array root", "[]"},
      {"no format", R"({"values":{}})"},
      {"format as text", R"({"format":"2","values":{}})"},
      {"format below one", R"({"format":0,"values":{}})"},
      {"no values", R"({"format":1})"},
      {"values not an object", R"({"format":1,"values":[{"bool":true}]})"},
      {"NUL after the JSON", std::string(R"({"format":1,"values":{"k":{"bool":true}}})") + '\0' + "rest"},
      {"30000 nested arrays", settingsFileWith(nestedArrayEntry(30000))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFolder(c.contents);

    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    ASSERT_TRUE(defaults->loadProblem().has_value());
    EXPECT_NE(defaults->loadProblem()->find("could not be read"), std::string::npos);
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(files::readFile(aside[0]), c.contents);
    EXPECT_FALSE(fs::exists(file_));

    defaults->set("fresh", true);
    defaults->flush();
    EXPECT_FALSE(defaults->lastSaveError().has_value());
    EXPECT_EQ(files::readFile(aside[0]), c.contents);
    EXPECT_TRUE(open()->boolean("fresh").valueOr(false));
  }
}

// Tests that one entry that cannot be read costs only itself: every other entry is read, the bad
// one is copied aside byte for byte (as the file holds it, odd spacing and escapes included) into a
// settings file of its own that the problem names, and it leaves the settings file, so that neither
// a save nor the next launch keeps it aside a second time.
TEST_F(SettingsFileTest, KeepsEveryReadableEntryAndSetsAsideTheRest) {
  struct Case {
    const char* label;
    std::string entry;
  };
  const Case cases[] = {
      {"untyped value", "true"},
      {"mistyped bool", R"({"bool":1})"},
      {"fractional int", R"({"int":1.5})"},
      {"bad Base64", R"({"data":"Zg"})"},
      {"unknown type", R"({"date":"2024"})"},
      {"two type members", R"({"bool":true,"int":1})"},
      {"bad nested value", R"({ "array" : [ {"string":"}]{["}, {"int":"x"} ] })"},
      {"a value nested past the settings limit", nestedArrayEntry(kMaxDefaultsNesting + 1)},
  };
  // Readable entries around the bad one, with brackets and quotes inside strings and keys.
  const std::string before = R"("queue":{"array":[{"string":"a \"}\" b"},{"dictionary":{"[k]":{"int":2}}}]})";
  const std::string badMember = R"("we\"ird\\key" :  )";
  const std::string after = R"("flag":{"bool":true})";
  const DefaultsDictionary readable = {
      {"queue", DefaultsArray{"a \"}\" b", DefaultsDictionary{{"[k]", std::int64_t{2}}}}},
      {"flag", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFolder("{\"format\":1,\n \"values\": {" + before + ",\n  " + badMember + c.entry + " ,\n" + after + "}}");

    auto defaults = open();
    EXPECT_EQ(defaults->dictionaryRepresentation(), readable);
    ASSERT_TRUE(defaults->loadProblem().has_value());
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    const std::string problem = *defaults->loadProblem();
    EXPECT_NE(problem.find(R"("we\"ird\\key")"), std::string::npos) << problem;
    EXPECT_NE(problem.find(aside[0].string()), std::string::npos) << problem;
    EXPECT_EQ(files::readFile(aside[0]), R"({"format":1,"values":{)" + badMember + c.entry + "}}");

    defaults->set("fresh", true);
    defaults->flush();
    EXPECT_FALSE(defaults->lastSaveError().has_value());
    auto relaunched = open();
    DefaultsDictionary expected = readable;
    expected["fresh"] = true;
    EXPECT_EQ(relaunched->dictionaryRepresentation(), expected);
    EXPECT_FALSE(relaunched->loadProblem().has_value());
    EXPECT_EQ(keptAside().size(), 1u);
  }
}

// Tests that entries that cannot be read and cannot be kept aside either (the folder takes no new
// file) are not dropped by a save: the readable ones are read, and saving is refused for the run.
TEST_F(SettingsFileTest, RefusesToSaveWhatItCouldNotKeepAside) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into a read-only folder";
  const std::string contents = R"({"format":1,"values":{"good":{"bool":true},"bad":{"bool":1}}})";
  resetFolder(contents);
  fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

  auto defaults = open();
  EXPECT_EQ(defaults->dictionaryRepresentation(), (DefaultsDictionary{{"good", true}}));
  ASSERT_TRUE(defaults->loadProblem().has_value());
  EXPECT_NE(defaults->loadProblem()->find("nor kept aside"), std::string::npos) << *defaults->loadProblem();
  fs::permissions(file_.parent_path(), fs::perms::owner_all);
  defaults->set("fresh", true);
  defaults->flush();
  EXPECT_TRUE(defaults->lastSaveError().has_value());
  EXPECT_EQ(files::readFile(file_), contents);
  EXPECT_TRUE(keptAside().empty());
}

// Lowers the limit of open descriptors to those open now, so that the next open() fails with
// EMFILE, and restores it when it goes away.
// The sanitizers' runtime opens a pipe to check that memory is readable before it reports on it,
// so with no descriptor left it reports every dynamic type check as a bad object; the case with
// exhausted descriptors runs only in the plain build.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kDescriptorsCanRunOut = false;
#else
constexpr bool kDescriptorsCanRunOut = true;
#endif

class DescriptorsExhausted {
 public:
  DescriptorsExhausted() {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
    const int next = ::dup(0);
    ::close(next);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(next);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~DescriptorsExhausted() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorsExhausted(const DescriptorsExhausted&) = delete;
  DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

 private:
  rlimit saved_{};
};

// Tests that a file that is not damaged is never moved aside or overwritten: one that cannot be
// read at the moment, and one written by a newer version. The settings start empty, saving is
// refused for the run, and the next launch reads the file again.
TEST_F(SettingsFileTest, LeavesAFileItMustNotReplaceInPlace) {
  struct Case {
    const char* label;
    std::string contents;
    bool exhaustDescriptors;
    const char* problem;
  };
  const Case cases[] = {
      {"too many open files", R"({"format":1,"values":{"k":{"string":"kept"}}})", true, "Too many open files"},
      {"newer format", R"({"format":2,"values":{"k":{"string":"kept"}},"more":{}})", false, "newer version"},
      {"far newer format", R"({"format":18446744073709551615,"values":[]})", false, "newer version"},
  };
  for (const Case& c : cases) {
    if (c.exhaustDescriptors && !kDescriptorsCanRunOut) continue;
    SCOPED_TRACE(c.label);
    resetFolder(c.contents);

    auto defaults = open();
    {
      std::optional<DescriptorsExhausted> exhausted;
      if (c.exhaustDescriptors) exhausted.emplace();
      EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    }
    ASSERT_TRUE(defaults->loadProblem().has_value());
    EXPECT_NE(defaults->loadProblem()->find(c.problem), std::string::npos) << *defaults->loadProblem();

    defaults->set("mine", true);
    defaults->flush();
    ASSERT_TRUE(defaults->lastSaveError().has_value());
    EXPECT_TRUE(defaults->boolean("mine").valueOr(false));  // kept for this run
    EXPECT_EQ(files::readFile(file_), c.contents);
    EXPECT_TRUE(keptAside().empty());
    if (c.exhaustDescriptors) {
      EXPECT_EQ(open()->string("k").valueOr(""), "kept");
    }
  }
}

// Tests that whatever stands at the path in place of a regular file is neither followed, waited
// on nor read without end: it is moved aside as it is and the settings start empty.
TEST_F(SettingsFileTest, MovesAsideWhatIsNotARegularFile) {
  const fs::path elsewhere = root_ / "elsewhere.json";
  const std::string elsewhereContents = R"({"format":1,"values":{"foreign":{"bool":true}}})";
  struct Case {
    const char* label;
    std::function<void()> place;
    fs::file_type keptAs;
  };
  const Case cases[] = {
      {"link to a settings file elsewhere", [&] { fs::create_symlink(elsewhere, file_); }, fs::file_type::symlink},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file_); }, fs::file_type::symlink},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"folder", [&] { fs::create_directory(file_); }, fs::file_type::directory},
      {"file beyond the size limit",
       [&] {
         // Valid settings padded with white space: only the size is wrong.
         std::string contents = R"({"format":1,"values":{"foreign":{"bool":true}}})";
         contents.resize(FileSettingsStorage::kMaxFileSize + 1, ' ');
         files::writeAtomically(file_, std::string_view(contents));
       },
       fs::file_type::regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFolder();
    files::writeAtomically(elsewhere, std::string_view(elsewhereContents));
    c.place();

    auto defaults = open();
    auto loading = std::async(std::launch::async, [&] { return defaults->dictionaryRepresentation(); });
    if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Release a load stuck in open() on the FIFO before failing.
      const int writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      FAIL() << "the load did not finish";
    }
    EXPECT_TRUE(loading.get().empty());
    ASSERT_TRUE(defaults->loadProblem().has_value());
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.keptAs);

    defaults->set("fresh", true);
    defaults->flush();
    EXPECT_FALSE(defaults->lastSaveError().has_value());
    EXPECT_EQ(fs::symlink_status(file_).type(), fs::file_type::regular);
    EXPECT_EQ(open()->dictionaryRepresentation(), (DefaultsDictionary{{"fresh", true}}));
    EXPECT_EQ(files::readFile(elsewhere), elsewhereContents);
  }
}

// Tests that a value nested up to the limit is kept across launches, and that a deeper one is
// refused by set() without holding up the saves that follow.
TEST_F(SettingsFileTest, RefusesValuesNestedPastTheLimit) {
  auto defaults = open();
  defaults->set("deepest", nestedArray(kMaxDefaultsNesting));
  defaults->flush();
  EXPECT_FALSE(defaults->lastSaveError().has_value());
  defaults->set("too deep", nestedArray(kMaxDefaultsNesting + 1));
  ASSERT_TRUE(defaults->lastSaveError().has_value());
  EXPECT_FALSE(defaults->object("too deep").has_value());
  defaults->set("after", true);
  defaults->flush();
  EXPECT_FALSE(defaults->lastSaveError().has_value());

  auto reopened = open();
  EXPECT_FALSE(reopened->loadProblem().has_value());
  EXPECT_EQ(reopened->object("deepest"), nestedArray(kMaxDefaultsNesting));
  EXPECT_TRUE(reopened->boolean("after").valueOr(false));
  EXPECT_THROW((void)encodeDefaultsValue(nestedArray(kMaxDefaultsNesting + 1)), std::invalid_argument);
}

// Tests that a missing file is simply an empty store, not a problem.
TEST_F(SettingsFileTest, MissingFileIsEmptyWithoutProblem) {
  auto defaults = open();
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
  EXPECT_FALSE(defaults->loadProblem().has_value());
  EXPECT_FALSE(fs::exists(file_));
}

// Tests that a save that cannot be written is reported, keeps the value for this run, and does
// not crash.
TEST_F(SettingsFileTest, ReportsAFailedSave) {
  fs::create_directories(root_);
  files::writeAtomically(root_ / "Tavix", std::string_view("a file where the folder should be"));
  auto defaults = open();
  defaults->set("kept", std::int64_t{7});
  defaults->flush();
  ASSERT_TRUE(defaults->lastSaveError().has_value());
  EXPECT_EQ(defaults->integer("kept").valueOr(0), 7);
  fs::remove(root_ / "Tavix");
  defaults->set("second", true);
  defaults->flush();
  EXPECT_FALSE(defaults->lastSaveError().has_value());
  auto reopened = open();
  EXPECT_EQ(reopened->integer("kept").valueOr(0), 7);  // the first value reached disk with the second
}

// Another process holding the settings lock until release() or destruction.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& lockFile) {
    int locked[2];
    int release[2];
    EXPECT_EQ(::pipe(locked), 0);
    EXPECT_EQ(::pipe(release), 0);
    child_ = ::fork();
    if (child_ == 0) {
      ::close(locked[0]);
      ::close(release[1]);
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(locked[1], &ok, 1);
      char ignored;
      while (::read(release[0], &ignored, 1) != 0) {  // until the parent closes its end (or dies)
      }
      ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    releaseFd_ = release[1];
    char ok = 'n';
    EXPECT_EQ(::read(locked[0], &ok, 1), 1);
    ::close(locked[0]);
    EXPECT_EQ(ok, 'y') << "the child could not take the lock";
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  void release() {
    if (releaseFd_ < 0) return;
    ::close(releaseFd_);
    releaseFd_ = -1;
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  [[nodiscard]] bool holding() const { return releaseFd_ >= 0 && ::waitpid(child_, nullptr, WNOHANG) == 0; }

 private:
  pid_t child_ = -1;
  int releaseFd_ = -1;
};

// Tests that a save waits for another process's settings lock only a bounded time, then fails with
// an error that names the lock, keeps the value for this run, and writes it with the next save
// once the lock is free.
TEST_F(SettingsFileTest, GivesUpOnALockHeldElsewhere) {
  auto defaults = std::make_unique<UserDefaults>(std::make_unique<FileSettingsStorage>(file_, 200ms));
  files::createDirectories(file_.parent_path());
  LockHolder holder(file_.string() + ".lock");
  defaults->set("kept", true);
  defaults->flush();
  const auto error = defaults->lastSaveError();
  ASSERT_TRUE(error.has_value()) << "the save waited for the lock and took it";
  EXPECT_NE(error->find("settings lock " + file_.string() + ".lock"), std::string::npos) << *error;
  EXPECT_NE(error->find("200 milliseconds"), std::string::npos) << *error;
  EXPECT_TRUE(defaults->boolean("kept").valueOr(false));
  EXPECT_FALSE(fs::exists(file_));

  holder.release();
  defaults->set("after", true);
  defaults->flush();
  EXPECT_FALSE(defaults->lastSaveError().has_value());
  EXPECT_EQ(open()->dictionaryRepresentation(), (DefaultsDictionary{{"kept", true}, {"after", true}}));
}

// Tests that a change returns without waiting for the file: while another process holds the lock
// the value is already there to read and the file is not yet written; it is written once the lock
// is free. A value nested too deeply is refused, and reported, without waiting either (the refusal
// used to wait for the writes in flight).
TEST_F(SettingsFileTest, ChangesDoNotWaitForTheFile) {
  auto defaults = std::make_unique<UserDefaults>(std::make_unique<FileSettingsStorage>(file_, 120s));
  files::createDirectories(file_.parent_path());
  LockHolder holder(file_.string() + ".lock");
  defaults->set("queued", "job");
  auto refusing = std::async(std::launch::async, [&] {
    defaults->set("too deep", nestedArray(kMaxDefaultsNesting + 1));
    return defaults->lastSaveError();
  });
  if (refusing.wait_for(60s) != std::future_status::ready) {
    holder.release();  // lets the refusal end before the test does
    FAIL() << "the refusal waited for the file";
  }
  const auto refusal = refusing.get();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("\"too deep\" nests more than"), std::string::npos) << *refusal;
  EXPECT_FALSE(defaults->object("too deep").has_value());
  defaults->remove("other");
  EXPECT_EQ(defaults->string("queued").valueOr(""), "job");
  EXPECT_TRUE(holder.holding());
  EXPECT_FALSE(fs::exists(file_));

  holder.release();
  defaults->flush();
  EXPECT_FALSE(defaults->lastSaveError().has_value());
  EXPECT_EQ(open()->string("queued").valueOr(""), "job");
}

// Tests that a settings lock that is no plain file (a folder, a symbolic link to a file elsewhere,
// one that points nowhere, one that points to itself) is set aside and made anew, so that the
// changes are saved and read by the next launch, and what a link pointed to is left untouched.
TEST_F(SettingsFileTest, SetsAsideALockThatIsNoPlainFile) {
  const fs::path lockFile = file_.string() + ".lock";
  const fs::path elsewhere = root_ / "elsewhere";
  struct Case {
    const char* label;
    std::function<void()> place;
    fs::file_type keptAs;
  };
  const Case cases[] = {
      {"folder", [&] { fs::create_directory(lockFile); }, fs::file_type::directory},
      {"link to a file elsewhere", [&] { fs::create_symlink(elsewhere, lockFile); }, fs::file_type::symlink},
      {"link to nothing", [&] { fs::create_symlink(root_ / "missing", lockFile); }, fs::file_type::symlink},
      {"link to itself", [&] { fs::create_symlink(lockFile, lockFile); }, fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFolder();
    files::writeAtomically(elsewhere, std::string_view("not a lock"), 0644);
    c.place();

    auto defaults = open();
    defaults->set("kept", std::int64_t{1});
    defaults->flush();
    EXPECT_FALSE(defaults->lastSaveError().has_value()) << defaults->lastSaveError().value_or("");
    defaults->set("later", std::int64_t{2});
    defaults->flush();
    EXPECT_FALSE(defaults->lastSaveError().has_value()) << defaults->lastSaveError().value_or("");
    EXPECT_EQ(fs::symlink_status(lockFile).type(), fs::file_type::regular);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
      if (entry.path().filename().string().starts_with("defaults.json.lock.corrupt-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.keptAs);
    EXPECT_EQ(files::readFile(elsewhere), "not a lock");
    EXPECT_EQ(modeOf(elsewhere), 0644u);
    defaults.reset();
    EXPECT_EQ(open()->dictionaryRepresentation(),
              (DefaultsDictionary{{"kept", std::int64_t{1}}, {"later", std::int64_t{2}}}));
  }
}

// Tests that a save that cannot be made is said on screen once, naming the settings not kept, and
// that the failures after it add no second notice.
TEST_F(SettingsFileTest, SaysOnceWhatASaveCouldNotKeep) {
  auto notices = testing::RecordedStoreNotices::make();
  auto defaults = open();
  (void)defaults->dictionaryRepresentation();
  fs::remove_all(file_.parent_path());
  files::writeAtomically(file_.parent_path(), std::string_view("a file where the folder should be"));
  defaults->set("first.setting", true);
  defaults->flush();
  ASSERT_TRUE(defaults->lastSaveError().has_value());
  defaults->set("second.setting", true);
  defaults->flush();
  const auto said = notices->holding(file_.parent_path().string());
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(notices->notices);
  EXPECT_NE(said[0].find("could not save your settings"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("Not kept: first.setting"), std::string::npos) << said[0];
}

// Tests that what load() sets aside is said on screen, naming the copy: a damaged file, and an
// entry that cannot be read.
TEST_F(SettingsFileTest, SaysOnScreenWhatItKeptAside) {
  struct Case {
    const char* label;
    std::string contents;
    std::string says;
  };
  const Case cases[] = {
      {"damaged file", "{\"format\": 1, \"values\": {", "Your settings could not be read"},
      {"unreadable entry", R"({"format":1,"values":{"good":{"bool":true},"bad":{"bool":1}}})",
       "One of your settings could not be read"},
      {"unreadable named entry", R"({"format":1,"values":{"good":{"bool":true},"test.queue.abc":{"data":7}}})",
       "Your test queue could not be read and Tavix goes on without it"},
      {"unreadable entries, one named",
       R"({"format":1,"values":{"bad":{"bool":1},"test.queue.abc":{"data":7},"test.queue.abc.older":{"int":"x"}}})",
       "Some of your settings (your test queue and 1 other) could not be read"},
  };
  settings_names::nameKeys("test.queue.", "your test queue");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFolder(c.contents);
    auto notices = testing::RecordedStoreNotices::make();
    (void)open()->dictionaryRepresentation();
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    const auto said = notices->holding(aside[0].string());
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(notices->notices);
    EXPECT_EQ(said[0].rfind(c.says, 0), 0u) << said[0];
  }
}

// Tests that opening the settings gives the folder 0700 and the file, the lock and a copy kept
// aside 0600, as an older build may have left them open, before anything is saved.
TEST_F(SettingsFileTest, TightensModesWhenOpened) {
  resetFolder(R"({"format":1,"values":{"k":{"bool":true}}})");
  const fs::path lockFile = file_.string() + ".lock";
  const fs::path aside = file_.string() + ".corrupt-20260101T000000Z";
  files::writeAtomically(lockFile, std::string_view(""), 0644);
  files::writeAtomically(aside, std::string_view("{"), 0644);
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(file_.parent_path().c_str(), 0755), 0);

  EXPECT_EQ(open()->dictionaryRepresentation(), (DefaultsDictionary{{"k", true}}));
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(modeOf(lockFile), 0600u);
  EXPECT_EQ(modeOf(aside), 0600u);
}

// Tests that opening the settings clears the temporaries killed saves left beside the file: every
// one while no other copy holds the lock, only those not changed for minutes while one does (its
// save may be writing one now); temporaries of other files and names of another form stay.
TEST_F(SettingsFileTest, ClearsTheTemporariesOfKilledSaves) {
  struct Case {
    const char* label;
    bool lockHeldElsewhere;
  };
  const Case cases[] = {{"lock free", false}, {"lock held by another copy", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFolder(R"({"format":1,"values":{"k":{"bool":true}}})");
    const fs::path old = testing::temporaryBeside(file_, "Ab12Cd", true);
    const fs::path fresh = testing::temporaryBeside(file_, "Xy34Zw", false);
    const std::vector<fs::path> others{testing::temporaryBeside(file_.parent_path() / "elsewhere.json", "Ab12Cd", true),
                                       testing::temporaryBeside(file_, "Ab1", true)};
    std::optional<LockHolder> holder;
    if (c.lockHeldElsewhere) holder.emplace(file_.string() + ".lock");

    EXPECT_EQ(open()->dictionaryRepresentation(), (DefaultsDictionary{{"k", true}}));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(fs::exists(fresh), c.lockHeldElsewhere);
    for (const auto& other : others) EXPECT_TRUE(fs::exists(other)) << other;
  }
}

// Tests that each typed getter tells an absent key from one holding another type.
TEST(SettingsLookup, TellsAbsentFromOtherType) {
  auto defaults = UserDefaults::inMemory(sampleValues());
  struct Case {
    const char* key;
    DefaultsType storedType;
  };
  const Case cases[] = {
      {"flag", DefaultsType::boolean}, {"one", DefaultsType::integer},  {"ratio", DefaultsType::floating},
      {"text", DefaultsType::string},  {"blob", DefaultsType::data},    {"list", DefaultsType::array},
      {"nested", DefaultsType::dictionary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto expectState = [&](auto lookup, DefaultsType getterType) {
      EXPECT_FALSE(lookup.isAbsent());
      EXPECT_EQ(lookup.hasValue(), getterType == c.storedType);
      EXPECT_EQ(lookup.isOtherType(), getterType != c.storedType);
    };
    expectState(defaults->boolean(c.key), DefaultsType::boolean);
    expectState(defaults->integer(c.key), DefaultsType::integer);
    expectState(defaults->floating(c.key), DefaultsType::floating);
    expectState(defaults->string(c.key), DefaultsType::string);
    expectState(defaults->data(c.key), DefaultsType::data);
    expectState(defaults->array(c.key), DefaultsType::array);
    expectState(defaults->dictionary(c.key), DefaultsType::dictionary);
  }
  const auto missing = defaults->boolean("missing");
  EXPECT_TRUE(missing.isAbsent());
  EXPECT_FALSE(missing.isOtherType());
  EXPECT_TRUE(missing.valueOr(true));
  EXPECT_FALSE(defaults->object("missing").has_value());
  EXPECT_EQ(defaults->integer("one").valueOr(0), 1);
  EXPECT_EQ(*defaults->string("text"), "héllo \"quoted\" / slash");
}

// Tests that set replaces a value of another type and remove makes the key absent.
TEST(SettingsLookup, SetReplacesAndRemoveDeletes) {
  auto defaults = UserDefaults::inMemory();
  defaults->set("key", "text");
  defaults->set("key", false);
  EXPECT_TRUE(defaults->string("key").isOtherType());
  EXPECT_FALSE(defaults->boolean("key").valueOr(true));
  defaults->remove("key");
  EXPECT_TRUE(defaults->boolean("key").isAbsent());
}

// Tests that the standard store lives under $XDG_CONFIG_HOME/Tavix and can be replaced for tests.
TEST(SettingsStandard, UsesTheConfigFolderAndCanBeReplaced) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string previous = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/config-for-test", 1);
  EXPECT_EQ(UserDefaults::standardFile(), "/config-for-test/Tavix/defaults.json");
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }

  auto replacement = UserDefaults::inMemory({{"marker", true}});
  UserDefaults::setStandard(replacement);
  EXPECT_EQ(&UserDefaults::standard(), replacement.get());
  EXPECT_TRUE(UserDefaults::standard().boolean("marker").valueOr(false));
  UserDefaults::setStandard(nullptr);
  EXPECT_NE(&UserDefaults::standard(), replacement.get());
  UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tavix
