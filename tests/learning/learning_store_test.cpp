// Tests of the learning store's folder: construction and settings, the events file across
// restarts, damaged files set aside or left alone, one store per folder, and a save killed midway.
#include "learning/browser_learning_store.h"

#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "learning_test_support.h"
#include "platform/json/foundation_writer.h"
#include "platform/text/text.h"
#include "support/test_support/child_role.h"
#include "support/test_support/left_temporaries.h"
#include "support/test_support/recorded_store_notices.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

using Store = BrowserLearningStore;

class LearningStoreTest : public TemporaryFolderTest {
 protected:
  LearningStoreTest() : TemporaryFolderTest("learning-store") {}
  std::shared_ptr<Store> open() { return Store::forFolder(folder(), defaults_); }
  std::filesystem::path folder() const { return root_ / "Learning"; }
  std::filesystem::path eventsFile() const { return folder() / Store::kEventsFileName; }
  void writeEvents(const std::vector<BrowserLearningEvent>& events) {
    files::createDirectories(folder());
    json::OrderedJson array = json::OrderedJson::array();
    for (const auto& event : events) array.push_back(event.toJson());
    files::writeAtomically(eventsFile(), json::dumpFoundation(array));
  }
  std::vector<BrowserLearningEvent> manyEvents(int count) {
    std::vector<BrowserLearningEvent> events;
    for (int index = 0; index < count; ++index) {
      char id[40];
      std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
      auto event = sampleEvent(id);
      event.step = index;
      events.push_back(event);
    }
    return events;
  }

  std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
};

// Tests that a new store starts in learning mode without writing the setting, and that the folders
// end 0700 and the events file 0600 even when the folders existed with other modes.
TEST_F(LearningStoreTest, FreshStoreAndModes) {
  std::filesystem::create_directories(folder() / "frames");
  ::chmod(folder().c_str(), 0755);
  ::chmod((folder() / "frames").c_str(), 0777);
  auto store = open();
  EXPECT_TRUE(store->learningMode());
  EXPECT_FALSE(store->awaitingFeedbackID->has_value());
  EXPECT_FALSE(defaults_->object(Store::learningModeKey).has_value());
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(folder() / "frames"), 0700u);
  store->record(learningJob(), 1, "state", "scanning", "Scan", "Start", "ctx");
  EXPECT_EQ(modeOf(eventsFile()), 0600u);
  EXPECT_EQ(modeOf(store->supervisedFile()), 0600u);
}

// Tests that without a folder given the files lie in VornApply/Learning of the data folder.
TEST_F(LearningStoreTest, DefaultFolderIsUnderTheDataFolder) {
  const char* previous = std::getenv("XDG_DATA_HOME");
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  EXPECT_EQ(Store::defaultDirectory(), root_ / "VornApply" / "Learning");
  {
    auto store = Store::forFolder(std::nullopt, defaults_);
    EXPECT_EQ(store->exportDirectory(), root_ / "VornApply" / "Learning");
    EXPECT_EQ(modeOf(root_ / "VornApply" / "Learning" / "frames"), 0700u);
  }
  if (previous) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

// Tests the learning-mode setting as stored and as assigned.
TEST_F(LearningStoreTest, LearningModeSetting) {
  struct Case {
    const char* name;
    std::optional<DefaultsValue> stored;
    bool learning;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, true},
      {"false", DefaultsValue(false), false},
      {"true", DefaultsValue(true), true},
      {"a text", DefaultsValue("no"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults_ = UserDefaults::inMemory();
    if (c.stored) defaults_->set(Store::learningModeKey, *c.stored);
    std::filesystem::remove_all(folder());
    auto store = open();
    EXPECT_EQ(store->learningMode(), c.learning);
  }
}

// Tests that switching learning mode off ends the wait and the armed correction, and on again
// brings neither back.
TEST_F(LearningStoreTest, SwitchingOffClearsTheWait) {
  auto store = open();
  const auto id = store->record(learningJob(), 1, "visual-proposal", "guard-approved", "Click", "why", "ctx");
  store->awaitingFeedbackID = id;
  store->correctionCaptureID = id;
  defaults_->set(Store::awaitingFeedbackKey, DefaultsValue(id));
  store->setLearningMode(false);
  EXPECT_FALSE(store->awaitingFeedbackID->has_value());
  EXPECT_FALSE(store->correctionCaptureID->has_value());
  EXPECT_FALSE(defaults_->object(Store::awaitingFeedbackKey).has_value());
  EXPECT_EQ(defaults_->boolean(Store::learningModeKey).valueOr(true), false);
  store->setLearningMode(true);
  EXPECT_FALSE(store->awaitingFeedbackID->has_value());
}

// Tests which waiting proposal a restart restores.
TEST_F(LearningStoreTest, RestoresOnlyAPendingApprovedProposal) {
  struct Case {
    const char* name;
    std::string state;
    std::optional<std::int64_t> reward;
    bool learningMode;
    bool restored;
  };
  const std::vector<Case> cases = {
      {"pending approved", "guard-approved", std::nullopt, true, true},
      {"rejected by the gate", "guard-rejected", std::nullopt, true, false},
      {"already rated", "guard-approved", 1, true, false},
      {"learning mode off", "guard-approved", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults_ = UserDefaults::inMemory();
    auto event = sampleEvent();
    event.state = c.state;
    event.reward = c.reward;
    writeEvents({event});
    defaults_->set(Store::learningModeKey, DefaultsValue(c.learningMode));
    defaults_->set(Store::awaitingFeedbackKey, DefaultsValue(text::lowercased(event.id)));
    auto store = open();
    EXPECT_EQ(store->awaitingFeedbackID->has_value(), c.restored);
    EXPECT_EQ(defaults_->object(Store::awaitingFeedbackKey).has_value(), c.restored);
  }
}

// Tests that the newest 500 of a longer file load, and a save keeps at most 500.
TEST_F(LearningStoreTest, KeepsTheNewest500) {
  writeEvents(manyEvents(650));
  auto store = open();
  ASSERT_EQ(store->events->size(), 500u);
  EXPECT_EQ(store->events->front().step, 150);
  const auto id = store->record(learningJob(), 9, "state", "scanning", "Scan", "Start", "ctx");
  const auto stored = storedEvents(eventsFile());
  ASSERT_EQ(stored.size(), 500u);
  EXPECT_EQ(stored.front().step, 151);
  EXPECT_EQ(stored.back().id, id);
  EXPECT_EQ(store->recentEvents().size(), 12u);
  EXPECT_EQ(store->recentEvents().front().id, id);
}

// Tests that every browser gets the one store of its folder, so no save drops another's events.
TEST_F(LearningStoreTest, OneStorePerFolder) {
  auto main = open();
  auto linkedIn = Store::forFolder(folder() / ".." / "Learning" / "", UserDefaults::inMemory());
  EXPECT_EQ(main.get(), linkedIn.get());
  const auto first = main->record(learningJob(), 1, "state", "scanning", "Scan", "a", "ctx");
  const auto second = linkedIn->record(learningJob(), 2, "state", "scanning", "Scan", "b", "ctx");
  const auto stored = storedEvents(eventsFile());
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].id, first);
  EXPECT_EQ(stored[1].id, second);
  auto other = Store::forFolder(root_ / "Other", defaults_);
  EXPECT_NE(other.get(), main.get());
}

// Tests that a store made after the last one went away reads what it saved.
TEST_F(LearningStoreTest, EventsSurviveARestart) {
  std::string id;
  {
    auto store = open();
    id = store->record(learningJob(), 3, "visual-proposal", "guard-approved", "Click Next", "why", "ctx",
                       std::string("vellom"), std::string("medium"), std::string("click(1,2)"));
    store->markCorrect(id);
  }
  auto store = open();
  ASSERT_EQ(store->events->size(), 1u);
  EXPECT_EQ(store->events->front().id, id);
  EXPECT_EQ(store->events->front().reward, 1);
  EXPECT_EQ(store->events->front().jobTitle, "Data Engineer");
  EXPECT_FALSE(store->loadProblem().has_value());
}

// Tests that a save whose events file cannot be written keeps the event in memory and still
// rewrites the exports.
TEST_F(LearningStoreTest, UnwritableEventsFileStillRewritesTheExports) {
  auto store = open();
  std::filesystem::create_directories(eventsFile() / "in-the-way");
  const auto id = store->record(learningJob(), 1, "visual-proposal", "guard-approved", "Click", "why", "ctx",
                                std::nullopt, std::nullopt, std::string("click(1,2)"), std::nullopt,
                                std::string("/frames/a.jpg"));
  store->markCorrect(id);
  EXPECT_TRUE(std::filesystem::is_directory(eventsFile()));
  EXPECT_EQ(store->events->size(), 1u);
  EXPECT_EQ(jsonLines(store->supervisedFile()).size(), 1u);
  store->awaitingFeedbackID = std::string("00000000-0000-4000-8000-000000000000");
  EXPECT_FALSE(store->awaitingFeedbackEvent().has_value());
}

// ---- Damaged events files ----

enum class Expect { setAside, leftAlone };

struct Damage {
  const char* name;
  // Puts the damage at `file`; may use `folder` for anything it points to.
  std::function<void(const std::filesystem::path& file, const std::filesystem::path& folder)> plant;
  Expect expect;
};

std::string validFileText() {
  json::OrderedJson array = json::OrderedJson::array();
  array.push_back(sampleEvent().toJson());
  array.push_back(sampleEvent("11111111-2222-4333-8444-555555555555").toJson());
  return json::dumpFoundation(array);
}

void writeText(const std::filesystem::path& file, const std::string& text) { files::writeAtomically(file, text); }

// One event with one member changed.
std::string withMember(const char* key, json::Json value) {
  json::Json event = json::parse(sampleEvent().toJson().dump());
  if (value.is_discarded()) event.erase(key); else event[key] = std::move(value);
  return "[" + event.dump() + "]";
}

const std::vector<Damage>& damages() {
  static const std::vector<Damage> cases = {
      {"empty file", [](auto& f, auto&) { writeText(f, ""); }, Expect::setAside},
      {"truncated", [](auto& f, auto&) { const auto t = validFileText(); writeText(f, t.substr(0, t.size() / 2)); },
       Expect::setAside},
      {"random bytes",
       [](auto& f, auto&) {
         std::mt19937 generator(54);
         std::string bytes(4096, '\0');
         for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
         writeText(f, bytes);
       },
       Expect::setAside},
      {"invalid UTF-8", [](auto& f, auto&) { auto t = withMember("action", "CLICKME");
                                              t.replace(t.find("CLICKME"), 7, "\xC3\x28\xFF");
                                              writeText(f, t); },
       Expect::setAside},
      {"NUL byte", [](auto& f, auto&) { writeText(f, std::string("[\0]", 3)); }, Expect::setAside},
      {"object instead of list", [](auto& f, auto&) { writeText(f, R"({"events":[]})"); }, Expect::setAside},
      {"number instead of list", [](auto& f, auto&) { writeText(f, "42"); }, Expect::setAside},
      {"element not an object", [](auto& f, auto&) { writeText(f, "[1]"); }, Expect::setAside},
      {"wrong type", [](auto& f, auto&) { writeText(f, withMember("step", "2")); }, Expect::setAside},
      {"missing key", [](auto& f, auto&) { writeText(f, withMember("context", json::Json(json::Json::value_t::discarded))); },
       Expect::setAside},
      {"id no UUID", [](auto& f, auto&) { writeText(f, withMember("id", "first")); }, Expect::setAside},
      {"number out of range", [](auto& f, auto&) { writeText(f, withMember("step", 1e30)); }, Expect::setAside},
      {"nested too deep",
       [](auto& f, auto&) { writeText(f, std::string(600, '[') + std::string(600, ']')); }, Expect::setAside},
      {"huge",
       [](auto& f, auto&) {
         writeText(f, "[");
         ASSERT_EQ(::truncate(f.c_str(), static_cast<off_t>(Store::kMaxEventsFileBytes) + 1), 0);
       },
       Expect::setAside},
      {"symbolic link",
       [](auto& f, auto& folder) {
         writeText(folder / "elsewhere.json", validFileText());
         std::filesystem::create_symlink(folder / "elsewhere.json", f);
       },
       Expect::setAside},
      {"folder", [](auto& f, auto&) { std::filesystem::create_directories(f / "inside"); }, Expect::setAside},
      {"FIFO", [](auto& f, auto&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, Expect::setAside},
      {"newer version",
       [](auto& f, auto&) { writeText(f, R"({"format":2,"events":[{"id":"future"}]})"); }, Expect::leftAlone},
  };
  return cases;
}

// What stands at a path, to compare before and after: the kind and the bytes or the link's target.
std::string snapshotOf(const std::filesystem::path& path) {
  const auto status = std::filesystem::symlink_status(path);
  switch (status.type()) {
    case std::filesystem::file_type::symlink: return "link:" + std::filesystem::read_symlink(path).string();
    case std::filesystem::file_type::directory: return "folder";
    case std::filesystem::file_type::fifo: return "fifo";
    case std::filesystem::file_type::regular: {
      if (std::filesystem::file_size(path) > (1u << 20)) return "large:" + std::to_string(std::filesystem::file_size(path));
      return "file:" + files::readFile(path);
    }
    default: return "other";
  }
}

// Tests that every kind of damage leaves the store empty but loses nothing: what cannot be read is
// kept aside exactly as it was and named in the settings, and a later version's file stays.
TEST_F(LearningStoreTest, DamagedEventsFilesLoseNothing) {
  for (const auto& damage : damages()) {
    SCOPED_TRACE(damage.name);
    std::filesystem::remove_all(folder());
    files::createDirectories(folder());
    defaults_ = UserDefaults::inMemory();
    damage.plant(eventsFile(), folder());
    if (::testing::Test::HasFatalFailure()) return;
    const std::string before = snapshotOf(eventsFile());
    const std::string elsewhere = std::filesystem::exists(folder() / "elsewhere.json")
                                      ? files::readFile(folder() / "elsewhere.json") : "";
    auto store = open();
    EXPECT_TRUE(store->events->empty());
    ASSERT_TRUE(store->loadProblem().has_value());
    const auto id = store->record(learningJob(), 1, "state", "scanning", "Scan", "Start", "ctx");
    const auto named = defaults_->array(Store::setAsideKey).valueOr({});
    if (damage.expect == Expect::setAside) {
      ASSERT_EQ(named.size(), 1u);
      ASSERT_NE(named[0].as<std::string>(), nullptr);
      const std::filesystem::path aside = *named[0].as<std::string>();
      EXPECT_EQ(aside.parent_path(), folder());
      EXPECT_TRUE(aside.filename().string().starts_with("browser-rl-events.json.corrupt-")) << aside;
      EXPECT_EQ(snapshotOf(aside), before);
      EXPECT_NE(store->loadProblem()->find(aside.string()), std::string::npos) << *store->loadProblem();
      // The store goes on saving, into a file of its own.
      const auto stored = storedEvents(eventsFile());
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0].id, id);
    } else {
      EXPECT_TRUE(named.empty());
      EXPECT_TRUE(store->savesRefused());
      EXPECT_EQ(snapshotOf(eventsFile()), before);
      EXPECT_FALSE(std::filesystem::exists(store->supervisedFile()));
      EXPECT_EQ(store->events->size(), 1u);  // the run's events stay in memory
    }
    if (!elsewhere.empty()) {
      EXPECT_EQ(files::readFile(folder() / "elsewhere.json"), elsewhere);
    }
    store.reset();
  }
}

// Tests that an events file set aside, and one left as it is, are said on screen, naming the copy
// or the file.
TEST_F(LearningStoreTest, WhatWasNotReadIsSaidOnScreen) {
  struct Case {
    const char* name;
    std::string contents;
    std::string says;
  };
  const Case cases[] = {
      {"damaged", "[{", "The learning records could not be read, so learning starts with no events. A copy"},
      {"newer version", R"({"format":2,"events":[]})", "The learning records were saved by a newer version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder());
    files::createDirectories(folder());
    writeText(eventsFile(), c.contents);
    defaults_ = UserDefaults::inMemory();
    auto notices = RecordedStoreNotices::make();
    auto store = open();
    const auto named = defaults_->array(Store::setAsideKey).valueOr({});
    const std::string where =
        named.empty() ? eventsFile().string() : *named.back().as<std::string>();
    const auto said = notices->holding(where);
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(notices->notices);
    EXPECT_EQ(said[0].rfind(c.says, 0), 0u) << said[0];
  }
}

// Tests that a new store gives the files an older build left open 0600 (the events, the exports,
// the frames) and clears the temporaries of its files' killed writes, but not one a live write may
// be filling now, nor a temporary of a file that is not its own.
TEST_F(LearningStoreTest, OpeningTightensTheFolderAndClearsKilledWrites) {
  writeEvents({sampleEvent()});
  files::createDirectories(folder() / "frames");
  const auto frame = folder() / "frames" / "00000000-0000-4000-8000-000000000001.jpg";
  files::writeAtomically(frame, std::string_view("\xFF\xD8"), 0644);
  files::writeAtomically(folder() / Store::kSupervisedFileName, std::string_view("{}\n"), 0644);
  ASSERT_EQ(::chmod(eventsFile().c_str(), 0644), 0);
  const auto killedEvents = temporaryBeside(eventsFile(), "Ab12Cd", true);
  const auto killedFrame = temporaryBeside(frame, "Ab12Cd", true);
  const auto live = temporaryBeside(eventsFile(), "Xy34Zw", false);
  const auto foreign = temporaryBeside(folder() / "notes.txt", "Ab12Cd", true);

  auto store = open();
  EXPECT_EQ(store->events->size(), 1u);
  EXPECT_EQ(modeOf(eventsFile()), 0600u);
  EXPECT_EQ(modeOf(folder() / Store::kSupervisedFileName), 0600u);
  EXPECT_EQ(modeOf(frame), 0600u);
  EXPECT_FALSE(std::filesystem::exists(killedEvents));
  EXPECT_FALSE(std::filesystem::exists(killedFrame));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(foreign));
}

// ---- A save killed midway ----

// Records events in a loop into the folder named by TAVIX_LEARNING_FOLDER and prints "saved <id>"
// after each record has returned, until it is killed.
int recordForever() {
  auto store = Store::forFolder(std::filesystem::path(std::getenv("TAVIX_LEARNING_FOLDER")), UserDefaults::inMemory());
  const std::string context(20000, 'c');  // long enough that a save takes a while
  for (;;) {
    const auto id = store->record(learningJob(), 1, "visual-proposal", "guard-approved", "Click", "why", context);
    std::printf("saved %s\n", id.c_str());
    std::fflush(stdout);
  }
}
[[maybe_unused]] const bool kRecordRole = test::registerChildRole("learning-record-forever", recordForever);

// Tests that a store killed with SIGKILL while it saves loses no event whose record had returned:
// the next store reads the file whole, without setting anything aside.
TEST_F(LearningStoreTest, KillDuringSaveLosesNothing) {
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  gchar** envp = g_get_environ();
  envp = g_environ_setenv(envp, test::kChildRoleVariable, "learning-record-forever", TRUE);
  envp = g_environ_setenv(envp, "TAVIX_LEARNING_FOLDER", folder().c_str(), TRUE);
  char* argv[] = {self, nullptr};
  GPid pid = 0;
  gint out = -1;
  GError* error = nullptr;
  const bool started = g_spawn_async_with_pipes(nullptr, argv, envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                                &pid, nullptr, &out, nullptr, &error);
  g_strfreev(envp);
  ASSERT_TRUE(started) << (error ? error->message : "");
  FILE* output = ::fdopen(out, "r");
  std::vector<std::string> saved;
  char line[256];
  // Kill it after 40 saves, while it is in the next one.
  while (saved.size() < 40 && std::fgets(line, sizeof line, output)) {
    std::string text(line);
    if (text.starts_with("saved ")) saved.push_back(text.substr(6, 36));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Lines the child wrote before it died still count.
  while (std::fgets(line, sizeof line, output)) {
    std::string text(line);
    if (text.starts_with("saved ") && text.size() >= 42) saved.push_back(text.substr(6, 36));
  }
  std::fclose(output);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(saved.size(), 40u);

  auto store = open();
  EXPECT_FALSE(store->loadProblem().has_value()) << *store->loadProblem();
  std::set<std::string> loaded;
  for (const auto& event : store->events.get()) loaded.insert(event.id);
  for (const auto& id : saved) EXPECT_TRUE(loaded.contains(id)) << id;
}

}  // namespace
}  // namespace tavix::testing
