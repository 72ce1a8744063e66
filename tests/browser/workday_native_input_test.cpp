// Tests of native input's key table and of the structure diagnostics files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "browser/agent/workday_native_input.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

using KeyPress = WorkdayNativeInput::KeyPress;

// Tests the press of each kind of character: table keys, upper case, shifted characters and the
// characters the table lacks.
TEST(NativeKeyTable, TypedKeys) {
  // An empty `press` means the table has no key for the character, so `typedKey` must answer
  // nothing rather than a near match.
  struct Case {
    char32_t character;
    std::optional<KeyPress> press;
  };
  // The text of a press is the character itself while the code is that of the physical key, so a
  // shifted character shares its code with its base: '\\' and '|' are both 42, '`' and '~' both
  // 50, and only the flag tells them apart.
  const Case cases[] = {
      {U'a', KeyPress{"a", 0}},
      {U'A', KeyPress{"A", 0, kMacShiftFlag}},
      {U'S', KeyPress{"S", 1, kMacShiftFlag}},
      {U'q', KeyPress{"q", 12}},
      {U'5', KeyPress{"5", 23}},
      {U'0', KeyPress{"0", 29}},
      {U' ', KeyPress{" ", 49}},
      {U'\\', KeyPress{"\\", 42}},
      {U'`', KeyPress{"`", 50}},
      {U'(', KeyPress{"(", 25, kMacShiftFlag}},
      {U'"', KeyPress{"\"", 39, kMacShiftFlag}},
      {U'|', KeyPress{"|", 42, kMacShiftFlag}},
      {U'~', KeyPress{"~", 50, kMacShiftFlag}},
      {U'@', KeyPress{"@", 19, kMacShiftFlag}},
      {U'\n', std::nullopt},
      {U'\t', std::nullopt},
      {U'é', std::nullopt},
  };
  for (const auto& c : cases) {
    // C++20 deletes stream output of char32_t, so the trace shows the code point as a number, 233
    // for 'é'.
    SCOPED_TRACE(static_cast<std::uint32_t>(c.character));
    EXPECT_EQ(WorkdayNativeInput::typedKey(c.character), c.press);
  }
  EXPECT_EQ(WorkdayNativeInput::keyCode(U'M'), 46);
  // `keyCode` knows unshifted keys only: '(' has none here although `typedKey` gives it code 25
  // with shift.
  EXPECT_FALSE(WorkdayNativeInput::keyCode(U'('));
  EXPECT_EQ(WorkdayNativeInput::shiftedBase(U'}'), U']');
  EXPECT_FALSE(WorkdayNativeInput::shiftedBase(U'a'));
}

// Points HOME at the test's temporary folder, so the diagnostics are written below `root_` and not
// in the home of whoever runs the tests.
class StructureDiagnostics : public testing::TemporaryFolderTest {
 protected:
  StructureDiagnostics() : TemporaryFolderTest("tavix-diagnostics") {}
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    // Copied into a string because the pointer from getenv may not outlive the setenv that
    // follows.
    if (const char* home = ::getenv("HOME")) savedHome_ = home;
    ::setenv("HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    // The bundle lies under `root_`, so it is unset before the base class tears down.
    Bundle::setMain(nullptr);
    if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
    TemporaryFolderTest::TearDown();
  }
  // `value` goes into the JSON as raw text, so the caller picks its type: true is a boolean,
  // "\"true\"" a string and 1 a number.
  void switchDiagnostics(const std::string& value) {
    const auto bundle = root_ / "bundle";
    std::filesystem::create_directories(bundle);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the Bundle is made.
    std::ofstream(bundle / "Info.json") << R"({"TavixWorkdayStructureDiagnostics": )" + value + "}";
    Bundle::setMain(std::make_shared<const Bundle>(bundle, false));
  }
  std::filesystem::path folder() const { return root_ / ".corvane" / "diagnostics"; }
  json::Json read(const std::string& name) const {
    return json::Json::parse(*files::readFileIfExists(folder() / name));
  }
  // Replaces the whole file, which lets a test plant any earlier content.
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / name) << text;
  }
  // The mask drops the file type bits, so folders and files compare with plain permissions.
  static mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }

  std::optional<std::string> savedHome_;
};

// The controls repeat "Country" with two types and have "Phone" beside "phone", to show that types
// are collected in page order and labels match by case.
EmbeddedBrowserSnapshot snapshotMissing(std::vector<std::string> missing) {
  EmbeddedBrowserSnapshot snapshot;
  snapshot.missing = std::move(missing);
  for (const auto& [label, type] : std::vector<std::pair<std::string, std::string>>{
           {"Country", "select"}, {"Phone", "tel"}, {"Country", "combobox"}, {"phone", "text"}}) {
    EmbeddedBrowserControl control;
    control.label = label;
    control.type = type;
    snapshot.controls.push_back(control);
  }
  return snapshot;
}

// Tests that the writers touch nothing unless the Info key holds the boolean true.
TEST_F(StructureDiagnostics, OffUnlessTheKeyIsTrue) {
  for (const std::string value : {"false", "\"true\"", "1"}) {
    SCOPED_TRACE(value);
    switchDiagnostics(value);
    WorkdayNativeInput::recordNavigation("wd-next", {{"found", true}});
    WorkdayNativeInput::recordObservation(snapshotMissing({"Country"}));
    // Looks for the top folder, so even an empty folder left behind would fail.
    EXPECT_FALSE(std::filesystem::exists(root_ / ".corvane"));
  }
}

// Tests the navigation history: it keeps the 30 records before the new one, starts over from
// anything that is not an array of objects, and is private to the user.
TEST_F(StructureDiagnostics, NavigationKeepsThirtyEarlierRecords) {
  switchDiagnostics("true");
  WorkdayNativeInput::recordNavigation("first", {});
  EXPECT_EQ(modeOf(root_ / ".corvane"), 0700u);
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(folder() / "workday-navigation.json"), 0600u);
  EXPECT_EQ(read("workday-navigation.json"), json::Json::parse(R"([{"flags": {}, "phase": "first"}])"));

  // Of n = 1 to 40 the last 30 are 11 to 40; with the new record that makes 31, the new one at
  // index 30.
  json::Json forty = json::Json::array();
  for (int i = 1; i <= 40; ++i) forty.push_back({{"n", i}});
  write("workday-navigation.json", forty.dump());
  WorkdayNativeInput::recordNavigation("wd-save", {{"focused", false}, {"committed", true}});
  const json::Json kept = read("workday-navigation.json");
  ASSERT_EQ(kept.size(), 31u);
  EXPECT_EQ(kept[0], json::Json({{"n", 11}}));
  EXPECT_EQ(kept[29], json::Json({{"n", 40}}));
  EXPECT_EQ(kept[30], json::Json::parse(R"({"flags": {"committed": true, "focused": false}, "phase": "wd-save"})"));

  // Text that does not parse, an object instead of an array, and an array with one bad element,
  // which discards its valid record too.
  for (const std::string earlier : {"not json", R"({"phase": "x"})", R"([{"phase": "x"}, 3])"}) {
    SCOPED_TRACE(earlier);
    write("workday-navigation.json", earlier);
    WorkdayNativeInput::recordNavigation("again", {});
    EXPECT_EQ(read("workday-navigation.json"), json::Json::parse(R"([{"flags": {}, "phase": "again"}])"));
  }
  // Read as text, since parsing would lose the layout checked here.
  const std::string text = *files::readFileIfExists(folder() / "workday-navigation.json");
  EXPECT_LT(text.find("\"flags\""), text.find("\"phase\"")) << "keys are sorted";
  EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
}

// Tests the missing-field records: one per missing label in order with duplicates, each with the
// types of the controls carrying exactly that label; the file holds only the latest observation.
TEST_F(StructureDiagnostics, MissingFieldsNameTheirControlTypes) {
  switchDiagnostics("true");
  WorkdayNativeInput::recordObservation(snapshotMissing({"Country", "Phone", "Email", "Country"}));
  EXPECT_EQ(read("workday-missing-fields.json"), json::Json::parse(R"([
      {"label": "Country", "types": ["select", "combobox"]},
      {"label": "Phone", "types": ["tel"]},
      {"label": "Email", "types": []},
      {"label": "Country", "types": ["select", "combobox"]}])"));
  EXPECT_EQ(modeOf(folder() / "workday-missing-fields.json"), 0600u);
  // With nothing missing the file is overwritten with an empty array, so the four earlier records
  // do not linger.
  WorkdayNativeInput::recordObservation(snapshotMissing({}));
  EXPECT_EQ(read("workday-missing-fields.json"), json::Json::array());
}

}  // namespace
}  // namespace tavix
