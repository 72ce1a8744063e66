// Tests of the answer files: what is kept per application, the limits, the permissions from the
// first byte on, and the collection of reusable answers that skips a damaged or foreign file.
#include "answers/application_answer_store.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "platform/files/files.h"
#include "support/test_support/left_temporaries.h"
#include "support/test_support/recorded_store_notices.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

PlannedField storedField(std::string label, std::string type = "text", std::vector<FormOption> options = {}) {
  PlannedField result{.id = "f", .label = std::move(label), .type = std::move(type)};
  if (!options.empty()) result.options = std::move(options);
  return result;
}

// A question asked per application: it names the employer, so it is never reusable.
const PlannedField kWhyUs = storedField("Why do you want to work at this company?");
const std::vector<FormOption> kStoredChoices = {{"Yes", "Y"}, {"No", "N"}};

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string errorMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

class AnswerStoreTest : public TemporaryFolderTest {
 protected:
  AnswerStoreTest() : TemporaryFolderTest("answer-store") {}
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    store_.emplace(root_ / "ApplicationAnswers");
  }
  void writeRaw(const std::string& scope, const std::string& url, const std::string& bytes) {
    const auto path = store_->file(scope, url);
    files::createDirectories(path.parent_path());
    files::writeAtomically(path, bytes);
  }
  std::optional<ApplicationAnswerStore> store_;
};

// Tests that an application never answered reads as empty and creates nothing.
TEST_F(AnswerStoreTest, LoadingAnUnansweredApplicationCreatesNothing) {
  EXPECT_TRUE(store_->load("scope", "https://jobs.example/1").empty());
  EXPECT_FALSE(std::filesystem::exists(store_->directory()));
}

// Tests which answers the store keeps: only accepted answers of asked, per-application questions.
TEST_F(AnswerStoreTest, KeepsOnlyAcceptedPerApplicationAnswers) {
  struct Case {
    const char* name;
    PlannedField field;
    std::string value;
    std::string scope;
    std::string url;
    bool stored;
  } cases[] = {
      {"reusable", storedField("Are you 18 or older?"), "Yes", "s", "u", false},
      {"not_asked", storedField("Password", "password"), "x", "s", "u", false},
      {"empty_scope", kWhyUs, "Growth", "", "u", false},
      {"empty_url", kWhyUs, "Growth", "s", "", false},
      {"not_an_option", storedField("Why this company?", "select", kStoredChoices), "Maybe", "s", "u", false},
      {"per_application", kWhyUs, "  Growth ", "s", "u", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store_->remember(c.field, c.value, c.scope, c.url), c.stored);
    EXPECT_EQ(std::filesystem::exists(store_->file(c.scope, c.url)), c.stored);
  }
  EXPECT_EQ(store_->load("s", "u").at("why do you want to work at this company?").value, "Growth");
}

// Tests that a choice is kept by its label with the offered options, and a later answer replaces it.
TEST_F(AnswerStoreTest, LaterAnswerReplacesTheEarlierOne) {
  const PlannedField choice = storedField("Why this company?", "select", kStoredChoices);
  ASSERT_TRUE(store_->remember(choice, "y", "s", "u"));
  ASSERT_TRUE(store_->remember(choice, "No", "s", "u"));
  const auto answers = store_->load("s", "u");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers.at("why this company?"), (ApplicationAnswerStore::Entry{"No", kStoredChoices}));
}

// Tests that folders are 0700 and the answer file 0600, and that the file never has its mode
// changed after it took its name: it was private from its creation.
TEST_F(AnswerStoreTest, FilesArePrivateFromTheirCreation) {
  ASSERT_TRUE(store_->remember(kWhyUs, "first", "s", "u"));
  const auto file = store_->file("s", "u");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, file.parent_path().c_str(), IN_ATTRIB | IN_CREATE | IN_MOVED_TO), 0);
  ASSERT_TRUE(store_->remember(kWhyUs, "second", "s", "u"));

  alignas(inotify_event) char buffer[16 * 1024];
  const ssize_t length = ::read(watch, buffer, sizeof buffer);
  ::close(watch);
  ASSERT_GT(length, 0);
  bool movedIn = false;
  for (ssize_t offset = 0; offset < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
    const std::string name = event->len ? event->name : "";
    if (name == file.filename().string()) {
      EXPECT_FALSE(event->mask & IN_ATTRIB) << "the answer file's mode was changed after it was written";
      movedIn = movedIn || (event->mask & IN_MOVED_TO);
    }
    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  EXPECT_TRUE(movedIn);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(store_->directory()), 0700u);
}

// Tests the answer limit: a new question past 250 fails and changes nothing, a known one is stored.
TEST_F(AnswerStoreTest, TwoHundredFiftyAnswersAtMost) {
  for (int index = 0; index < 250; ++index) {
    ASSERT_TRUE(store_->remember(storedField("Why this company " + std::to_string(index)), "a", "s", "u"));
  }
  const std::string before = files::readFile(store_->file("s", "u"));
  EXPECT_EQ(errorMessage([&] { (void)store_->remember(storedField("Why this company 250"), "a", "s", "u"); }),
            "Too many saved answers for this application.");
  EXPECT_EQ(files::readFile(store_->file("s", "u")), before);
  EXPECT_TRUE(store_->remember(storedField("Why this company 7"), "b", "s", "u"));
}

// Tests that a later version's file is refused by load and left as it is, blocking new answers of
// that application rather than replacing a file this version cannot read.
TEST_F(AnswerStoreTest, LaterVersionFileIsRefusedAndKept) {
  const std::string later = R"({"version":2,"answers":{}})";
  writeRaw("s", "u", later);
  EXPECT_EQ(errorMessage([&] { (void)store_->load("s", "u"); }), "Saved application answers could not be read.");
  EXPECT_EQ(errorMessage([&] { (void)store_->remember(kWhyUs, "x", "s", "u"); }),
            "Saved application answers could not be read.");
  EXPECT_EQ(files::readFile(store_->file("s", "u")), later);
}

// Tests that a damaged answer file costs only itself: load sets it aside as it stands (the bytes
// of a file, the link or folder itself) and reads as empty, and the application's new answers are
// saved and read again.
TEST_F(AnswerStoreTest, DamagedFileIsSetAsideAndAnswersGoOn) {
  const auto place = [&](const std::function<void(const std::filesystem::path&)>& make) {
    const auto path = store_->file("s", "u");
    std::filesystem::remove_all(path.parent_path());
    files::createDirectories(path.parent_path());
    make(path);
  };
  const auto bytes = [](std::string text) {
    return [text](const std::filesystem::path& path) { files::writeAtomically(path, text); };
  };
  std::string oversized = R"({"version":1,"answers":{}})";
  oversized.resize(ApplicationAnswerStore::kMaxFileBytes + 1, ' ');
  std::string tooMany = R"({"version":1,"answers":{)";
  for (int index = 0; index <= 250; ++index) {
    tooMany += (index ? "," : "") + std::string(R"("q)") + std::to_string(index) + R"(":{"value":"a","options":[]})";
  }
  tooMany += "}}";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::filesystem::file_type keptAs;
  } cases[] = {
      {"truncated", bytes(R"({"version":1,"answers":{"why":{"val)"), std::filesystem::file_type::regular},
      {"random_bytes", bytes(std::string("\x9f\x00\xd3garbage\xff", 11)), std::filesystem::file_type::regular},
      {"wrong_types", bytes(R"({"version":"1","answers":[]})"), std::filesystem::file_type::regular},
      {"version_0", bytes(R"({"version":0,"answers":{}})"), std::filesystem::file_type::regular},
      {"empty_value", bytes(R"({"version":1,"answers":{"why":{"value":"","options":[]}}})"),
       std::filesystem::file_type::regular},
      {"empty_key", bytes(R"({"version":1,"answers":{"":{"value":"x","options":[]}}})"),
       std::filesystem::file_type::regular},
      {"251_answers", bytes(tooMany), std::filesystem::file_type::regular},
      {"oversized", bytes(oversized), std::filesystem::file_type::regular},
      {"link_to_dev_zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
       std::filesystem::file_type::symlink},
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); },
       std::filesystem::file_type::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.make);
    const auto path = store_->file("s", "u");
    const std::optional<std::string> before =
        c.keptAs == std::filesystem::file_type::regular ? std::optional(files::readFile(path)) : std::nullopt;

    EXPECT_TRUE(store_->load("s", "u").empty());
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with(path.filename().string() + ".corrupt-")) << aside[0];
    EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(), c.keptAs);
    if (before) {
      EXPECT_EQ(files::readFile(aside[0]), *before);
    }

    ASSERT_TRUE(store_->remember(kWhyUs, "Growth", "s", "u"));
    EXPECT_EQ(store_->load("s", "u").at("why do you want to work at this company?").value, "Growth");
  }
}

// Tests that a damaged answer file set aside is said on screen, naming where the copy lies.
TEST_F(AnswerStoreTest, ADamagedFileIsSaidOnScreenWithWhereItsCopyLies) {
  auto notices = RecordedStoreNotices::make();
  writeRaw("s", "u", R"({"version":1,"answers":{"why":{"val)");
  EXPECT_TRUE(store_->load("s", "u").empty());
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(store_->file("s", "u").parent_path())) {
    aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  const auto said = notices->holding(aside[0].string());
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(notices->notices);
  EXPECT_EQ(said[0].rfind("The answers saved for one application could not be read", 0), 0u) << said[0];
}

// Tests that a store gives the answers an older build left open the private modes on its first
// use, whichever it is (a load of another application, a new answer for another, the collection
// of reusable answers), and clears the temporaries of killed writes, but not one a live write may
// be filling now.
TEST_F(AnswerStoreTest, ItsFirstUseTightensTheFolderAndClearsKilledWrites) {
  const std::function<void(ApplicationAnswerStore&)> uses[] = {
      [](auto& store) { EXPECT_TRUE(store.load("s", "other").empty()); },
      [](auto& store) { EXPECT_TRUE(store.remember(kWhyUs, "Growth", "s", "other")); },
      [](auto& store) { EXPECT_TRUE(store.reusableContextFields("s", {}).skipped.empty()); },
  };
  for (std::size_t use = 0; use < std::size(uses); ++use) {
    SCOPED_TRACE(use);
    std::filesystem::remove_all(store_->directory());
    ASSERT_TRUE(store_->remember(kWhyUs, "first", "s", "u"));
    const auto file = store_->file("s", "u");
    const auto killed = temporaryBeside(file, "Ab12Cd", true);
    const auto live = temporaryBeside(file, "Xy34Zw", false);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(file.parent_path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(store_->directory().c_str(), 0755), 0);

    ApplicationAnswerStore reopened(store_->directory());
    uses[use](reopened);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(store_->directory()), 0700u);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live));
    // A file made too open after the first use is tightened by its next load.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(reopened.load("s", "u").size(), 1u);
    EXPECT_EQ(modeOf(file), 0600u);
  }
}

// Tests the collection of reusable answers: newest file first, exclusions, history rows and
// unaccepted values left out, and a damaged or foreign-version file skipped and named instead of
// failing the collection.
TEST_F(AnswerStoreTest, CollectsReusableAnswersAndSkipsUnreadableFiles) {
  writeRaw("s", "old", R"({"version":1,"answers":{"Are you 18 or older?":{"value":"No","options":[]},
      "Years of experience":{"value":"4","options":[]}}})");
  writeRaw("s", "foreign", R"({"version":2,"answers":{"Favourite colour":{"value":"red","options":[]}}})");
  writeRaw("s", "broken", "{not json");
  writeRaw("s", "new", R"({"version":1,"answers":{"are you  18 or older?":{"value":"Yes","options":[]},
      "history:work:0:title":{"value":"Cook","options":[]},"Preferred name":{"value":"","options":[]},
      "Start date":{"value":"June","options":[]}}})");
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(store_->file("s", "old"), now - std::chrono::hours(2));
  std::filesystem::last_write_time(store_->file("s", "new"), now - std::chrono::hours(1));
  std::filesystem::create_directories(store_->file("s", "x").parent_path() / "notes");
  files::writeAtomically(store_->file("s", "x").parent_path() / "README.json", "{}");

  const auto collected = store_->reusableContextFields("s", {"start date"});
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& answer : collected.fields) found.emplace_back(answer.label, answer.value.value_or(""));
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"are you  18 or older?", "Yes"},
                                                                      {"Years of experience", "4"}}));
  ASSERT_EQ(collected.fields.size(), 2u);
  EXPECT_EQ(collected.fields[0].id, "legacy-context-0");
  EXPECT_EQ(collected.fields[1].id, "legacy-context-1");
  EXPECT_EQ(collected.fields[0].source, "human popup");
  std::set<std::filesystem::path> skipped;
  for (const auto& file : collected.skipped) skipped.insert(file.file);
  EXPECT_EQ(skipped, (std::set<std::filesystem::path>{store_->file("s", "foreign"), store_->file("s", "broken")}));
  EXPECT_TRUE(store_->reusableContextFields("other", {}).fields.empty());
}

}  // namespace
}  // namespace tavix::testing
