#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/settings/user_defaults.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  defaults->remove("a");
  defaults->remove("never-set");
  auto reopened = open();
  EXPECT_FALSE(reopened->object("a").has_value());
  EXPECT_EQ(reopened->string("b").valueOr(""), "2");
}

// Tests that the file is read once: a change made to it behind the store's back is not seen by
// this store, and is kept by its next write.
TEST_F(SettingsFileTest, ReadsTheFileOnce) {
  auto defaults = open();
  defaults->set("k", "mine");
  files::writeAtomically(file_, std::string_view(R"({"format":1,"values":{"k":{"string":"theirs"}}})"));
  EXPECT_EQ(*defaults->string("k"), "mine");
  defaults->set("other", true);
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
  first->set("shared", "from first");
  EXPECT_FALSE(second->object("shared").has_value());
  second->set("queue", DefaultsData{1, 2, 3});
  first->set("flag", true);
  second->remove("shared");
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
      {"future format", R"({"format":2,"values":{}})"},
      {"untyped value", R"({"format":1,"values":{"k":true}})"},
      {"mistyped bool", R"({"format":1,"values":{"k":{"bool":1}}})"},
      {"fractional int", R"({"format":1,"values":{"k":{"int":1.5}}})"},
      {"bad Base64", R"({"format":1,"values":{"k":{"data":"Zg"}}})"},
      {"unknown type", R"({"format":1,"values":{"k":{"date":"2024"}}})"},
      {"two type members", R"({"format":1,"values":{"k":{"bool":true,"int":1}}})"},
      {"bad nested value", R"({"format":1,"values":{"k":{"array":[{"int":"x"}]}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(file_.parent_path());
    files::createDirectories(file_.parent_path());
    files::writeAtomically(file_, std::string_view(c.contents));

    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    ASSERT_TRUE(defaults->loadProblem().has_value());
    EXPECT_NE(defaults->loadProblem()->find("could not be read"), std::string::npos);
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(files::readFile(aside[0]), c.contents);
    EXPECT_FALSE(fs::exists(file_));

    defaults->set("fresh", true);
    EXPECT_FALSE(defaults->lastSaveError().has_value());
    EXPECT_EQ(files::readFile(aside[0]), c.contents);
    EXPECT_TRUE(open()->boolean("fresh").valueOr(false));
  }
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
  ASSERT_TRUE(defaults->lastSaveError().has_value());
  EXPECT_EQ(defaults->integer("kept").valueOr(0), 7);
  fs::remove(root_ / "Tavix");
  defaults->set("second", true);
  EXPECT_FALSE(defaults->lastSaveError().has_value());
  auto reopened = open();
  EXPECT_EQ(reopened->integer("kept").valueOr(0), 7);  // the first value reached disk with the second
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
