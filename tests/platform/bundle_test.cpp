/*
 * Checks how a bundle finds its resources folder and reads the Info.json in it. The fixture gives
 * each test a temporary folder, and the tests either build a Bundle on it directly or let
 * Bundle::locate() choose the folder from TAVIX_BUNDLE_DIR. That variable and the main bundle are
 * state of the whole process, so the fixture saves the variable before a test, then restores it
 * and clears the main bundle afterwards. The last test reads the files generated in the build tree
 * instead of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

// Whether `text` is one or more dot-separated decimal numbers without leading zeros ("0.1.0", "17").
bool isDottedNumber(const std::string& text, int parts) {
  int seen = 0;
  std::size_t start = 0;
  // The bound is inclusive so that a trailing dot or an empty text still yields one last, empty
  // part, which is refused. In "1.2." the third pass starts at 4, equal to the size, and returns
  // false; "17" leaves start at 3, past its size of 2, and ends with one part seen.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string part = text.substr(start, end - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        (part.size() > 1 && part[0] == '0')) {
      return false;
    }
    ++seen;
    start = end + 1;
  }
  return seen == parts;
}

// A resources folder made for one test.
class BundleTest : public testing::TemporaryFolderTest {
 protected:
  BundleTest() : TemporaryFolderTest("tavix-bundle") {}
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    const char* saved = std::getenv("TAVIX_BUNDLE_DIR");
    // Copied into a string because a later setenv may invalidate the pointer from getenv. An unset
    // variable is kept apart from an empty one, so that TearDown can unset it again.
    savedBundleDir_ = saved ? std::optional<std::string>(saved) : std::nullopt;
  }
  void TearDown() override {
    if (savedBundleDir_) {
      ::setenv("TAVIX_BUNDLE_DIR", savedBundleDir_->c_str(), 1);
    } else {
      ::unsetenv("TAVIX_BUNDLE_DIR");
    }
    // Drops any bundle the test installed, so that a later test in this process does not get one
    // that points at this test's folder.
    Bundle::setMain(nullptr);
    TemporaryFolderTest::TearDown();
  }
  void writeInfo(std::string_view json) { files::writeAtomically(root_ / "Info.json", json, 0644); }

  std::optional<std::string> savedBundleDir_;
};

// Tests that typed readers honour the JSON type: a key of the wrong type reads as absent, and only
// the literal true is true.
TEST_F(BundleTest, ReadsKeysWithTheirJsonTypes) {
  writeInfo(R"({
    "CFBundleIdentifier": "com.example.test",
    "CFBundleShortVersionString": 2,
    "CFBundleVersion": "17",
    "TavixDisableUpdates": true,
    "TavixWorkdayStructureDiagnostics": "true",
    "TavixRequireInteractiveTermsApproval": 1,
    "TavixAutoApplyDecisionModels": ["a", "b"],
    "Off": false
  })");
  const Bundle bundle(root_, /*developmentBuild=*/false);
  EXPECT_FALSE(bundle.infoProblem().has_value());
  EXPECT_EQ(bundle.bundleIdentifier(), "com.example.test");
  EXPECT_EQ(bundle.shortVersionString(), std::nullopt);  // a number, not a string
  EXPECT_EQ(bundle.bundleVersion(), "17");
  struct Case {
    const char* key;
    std::optional<bool> boolean;
    bool isTrue;
    bool present;
  };
  const Case cases[] = {
      {"TavixDisableUpdates", true, true, true},
      {"TavixWorkdayStructureDiagnostics", std::nullopt, false, true},
      {"TavixRequireInteractiveTermsApproval", std::nullopt, false, true},
      {"TavixAutoApplyDecisionModels", std::nullopt, false, true},
      {"Off", false, false, true},
      {"Missing", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(bundle.boolean(c.key), c.boolean);
    EXPECT_EQ(bundle.isTrue(c.key), c.isTrue);
    // object() serves as the presence check here: it gives a value of any JSON type, so it tells a
    // key of the wrong type from a missing one, which boolean() does not.
    EXPECT_EQ(bundle.object(c.key).has_value(), c.present);
  }
  EXPECT_EQ(bundle.string("TavixDisableUpdates"), std::nullopt);
  EXPECT_EQ(bundle.object("TavixAutoApplyDecisionModels")->size(), 2u);
  EXPECT_EQ(bundle.hostedConfigurationPath(), root_ / "HostedConfiguration.json");
  EXPECT_EQ(bundle.resourcePath("x.txt"), root_ / "x.txt");
}

// Tests that a missing or unusable Info.json leaves an empty dictionary and a described problem.
TEST_F(BundleTest, ToleratesAMissingOrInvalidInfoFile) {
  struct Case {
    const char* label;
    std::optional<std::string> contents;
  };
  const Case cases[] = {{"missing", std::nullopt}, {"not JSON", "{"}, {"array", "[1]"}, {"string", "\"x\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the previous case wrote, so that "missing" stays true wherever it stands in the
    // list; removing an absent file is no error.
    fs::remove(root_ / "Info.json");
    if (c.contents) {
      writeInfo(*c.contents);
    }
    const Bundle bundle(root_, false);
    EXPECT_TRUE(bundle.infoProblem().has_value());
    EXPECT_TRUE(bundle.infoDictionary().is_object());
    EXPECT_TRUE(bundle.infoDictionary().empty());
    EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
    EXPECT_FALSE(bundle.isTrue("TavixDisableUpdates"));
  }
}

// Tests that TAVIX_BUNDLE_DIR chooses the resources folder, and that only the build tree's
// resources and its development bundles make a development build.
TEST_F(BundleTest, LocatesTheFolderNamedByTheEnvironment) {
  writeInfo(R"({"CFBundleIdentifier": "com.example.env"})");
  ::setenv("TAVIX_BUNDLE_DIR", root_.c_str(), 1);
  const Bundle bundle = Bundle::locate();
  EXPECT_EQ(bundle.resourcesPath(), root_);
  EXPECT_EQ(bundle.bundleIdentifier(), "com.example.env");
  EXPECT_FALSE(bundle.isDevelopmentBuild());
  // The last two folders also lie in the build tree or are its root, so being under
  // TAVIX_BINARY_DIR is not enough to count as development.
  const struct {
    fs::path folder;
    bool development;
  } places[] = {
      {fs::path(TAVIX_BINARY_DIR) / "resources", true},
      {fs::path(TAVIX_BINARY_DIR) / Bundle::kDevelopmentBundlesFolder / "local-run", true},
      {fs::path(TAVIX_BINARY_DIR) / "development-bundles-elsewhere", false},
      {fs::path(TAVIX_BINARY_DIR), false},
  };
  for (const auto& place : places) {
    ::setenv("TAVIX_BUNDLE_DIR", place.folder.c_str(), 1);
    EXPECT_EQ(Bundle::locate().isDevelopmentBuild(), place.development) << place.folder;
  }
  ::setenv("TAVIX_BUNDLE_DIR", root_.c_str(), 1);

  // With no bundle installed, main() has to find one through the variable, which the loop left on
  // another folder and the line above has set back.
  Bundle::setMain(nullptr);
  EXPECT_EQ(Bundle::main().resourcesPath(), root_);
  auto replacement = std::make_shared<const Bundle>(root_ / "elsewhere", false);
  Bundle::setMain(replacement);
  // Compares addresses, since main() must give the installed object itself and not an equal copy.
  EXPECT_EQ(&Bundle::main(), replacement.get());
}

// Tests the development bundle that the build generates: identifier, version strings and a
// positive build number, and a hosted configuration naming an https address.
TEST_F(BundleTest, BuildGeneratesTheDevelopmentBundle) {
  ::unsetenv("TAVIX_BUNDLE_DIR");
  const Bundle bundle = Bundle::locate();
  EXPECT_TRUE(bundle.isDevelopmentBuild());
  EXPECT_EQ(fs::weakly_canonical(bundle.resourcesPath()), fs::weakly_canonical(fs::path(TAVIX_BINARY_DIR) / "resources"));
  // The streamed text is evaluated only when the expectation fails, so the empty optional is not
  // dereferenced on success.
  EXPECT_FALSE(bundle.infoProblem().has_value()) << *bundle.infoProblem();
  EXPECT_EQ(bundle.bundleIdentifier(), "com.tavix.app");
  ASSERT_TRUE(bundle.shortVersionString().has_value());
  EXPECT_TRUE(isDottedNumber(*bundle.shortVersionString(), 3)) << *bundle.shortVersionString();
  ASSERT_TRUE(bundle.bundleVersion().has_value());
  // "0" passes as a dotted number, hence the separate test that keeps the build number positive.
  EXPECT_TRUE(isDottedNumber(*bundle.bundleVersion(), 1) && *bundle.bundleVersion() != "0") << *bundle.bundleVersion();

  const auto hosted = nlohmann::json::parse(files::readFile(bundle.hostedConfigurationPath()));
  ASSERT_TRUE(hosted.contains("APIURL"));
  ASSERT_TRUE(hosted["APIURL"].is_string());
  const std::string api = hosted["APIURL"].get<std::string>();
  EXPECT_TRUE(api.starts_with("https://")) << api;
  const std::string host = api.substr(8, api.find('/', 8) == std::string::npos ? std::string::npos : api.find('/', 8) - 8);
  EXPECT_FALSE(host.empty()) << api;
  EXPECT_EQ(host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"), std::string::npos) << api;
  // After the host only a single slash may follow: a path such as "/v1" fails here, and a port
  // already fails above because of its colon.
  EXPECT_TRUE(api.size() == 8 + host.size() || api.substr(8 + host.size()) == "/") << api;
  for (const auto& [key, value] : hosted.items()) {
    EXPECT_TRUE(value.is_string()) << key;
  }
}

}  // namespace
}  // namespace tavix
