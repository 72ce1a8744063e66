// The builds of the page scripts: each assembled from its file and placeholders, once.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/test_support/occurrences.h"

#include "scripts/application_dom.h"
#include "scripts/automation_cursor.h"
#include "scripts/frame_bridge.h"
#include "scripts/resume_upload.h"
#include "scripts/scan_fields.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {
namespace {

using tavix::testing::occurrences;

TEST(ReplacingAll, ReplacesEveryOccurrenceWithoutRescanningTheInsertedText) {
  struct Case {
    std::string text, placeholder, replacement, expected;
  };
  const Case cases[] = {
      {"a __X__ b __X__", "__X__", "1", "a 1 b 1"},
      {"__X____X__", "__X__", "__X__!", "__X__!__X__!"},
      {"no placeholder", "__X__", "1", "no placeholder"},
      {"__X__", "__X__", "", ""},
      {"keep", "", "1", "keep"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replacingAll(c.text, c.placeholder, c.replacement), c.expected) << c.text;
  }
}

TEST(LoadScriptLiteral, MissingFileIsABuildFault) {
  EXPECT_THROW(loadScriptLiteral("no_such_script.js"), ScriptResourceError);
}

TEST(ScriptBuilds, LibraryIsOneConstStatementEndingInItsCall) {
  const std::string& library = applicationDOMScript();
  EXPECT_NE(library.find("const dom = (() => {"), std::string::npos);
  EXPECT_TRUE(library.ends_with("})();"));
  EXPECT_EQ(occurrences(library, "const dom ="), 1u);
}

TEST(ScriptBuilds, GuardIsTheLibraryDirectlyFollowedByTheGuardText) {
  const std::string& guard = portalSearchGuardScript();
  ASSERT_TRUE(guard.starts_with(applicationDOMScript()));
  EXPECT_EQ(guard.substr(applicationDOMScript().size()), loadScriptLiteral("portal_search_guard.js"));
  for (const char* name : {"function isPortalSearchControl(", "function isExpandedWorkdayChoice(",
                           "function activeWorkdayChoiceRoot(", "function choiceIsActionable("}) {
    EXPECT_EQ(occurrences(guard, name), 1u) << name;
  }
}

TEST(ScriptBuilds, PlaceholdersAreAllReplaced) {
  struct Case {
    const char* name;
    const std::string& text;
  };
  const Case cases[] = {
      {"scanFields", scanFieldsScript()},
      {"frameScannerBridge", frameScannerBridgeScript()},
      {"requestFrameScan", requestFrameScanScript()},
      {"requestFrameUpload", requestFrameUploadScript()},
      {"applicationFrameNavigation", applicationFrameNavigationScript()},
      {"embeddedApplicationURL", embeddedApplicationURLScript()},
      {"automationCursor", automationCursorScript()},
  };
  for (const auto& c : cases) {
    for (const char* placeholder : {"__APPLICATION_DOM__", "__PORTAL_SEARCH_GUARD__", "__SCAN_FIELDS__",
                                    "__FRAME_NAVIGATION__", "__RESUME_UPLOAD__", "__DOM__"}) {
      EXPECT_EQ(c.text.find(placeholder), std::string::npos) << c.name << " keeps " << placeholder;
    }
  }
}

TEST(ScriptBuilds, EachScriptCarriesExactlyTheScriptsItIsBuiltFrom) {
  EXPECT_EQ(occurrences(scanFieldsScript(), portalSearchGuardScript()), 1u);
  EXPECT_EQ(occurrences(requestFrameScanScript(), applicationDOMScript()), 1u);
  EXPECT_EQ(occurrences(applicationFrameNavigationScript(), applicationDOMScript()), 1u);
  // The bridge carries the DOM library once, and each of its scripts with that one copy made in
  // place of its own, as are the bridge's own readings of a step that asks nothing and of a way
  // into an application the frame does not show yet.
  const std::string& bridge = frameScannerBridgeScript();
  const std::string madeFromBridgeCopy = "const dom = applicationDom();\n";
  EXPECT_EQ(occurrences(bridge, applicationDOMScript()), 1u);
  EXPECT_EQ(occurrences(bridge, madeFromBridgeCopy), 5u);
  for (const std::string* part : {&scanFieldsScript(), &applicationFrameNavigationScript(), &resumeUploadScript()}) {
    EXPECT_EQ(occurrences(bridge, replacingAll(*part, applicationDOMScript(), madeFromBridgeCopy)), 1u);
  }
  // Plain literals carry no library.
  EXPECT_EQ(requestFrameUploadScript().find("const dom"), std::string::npos);
  EXPECT_EQ(embeddedApplicationURLScript().find("const dom"), std::string::npos);
  EXPECT_EQ(automationCursorScript().find("const dom"), std::string::npos);
}

TEST(ScriptBuilds, ExpressionScriptsStartWithTheirExpression) {
  // Run as "return " + text: anything but the expression on the first line would return nothing.
  const std::string* expressions[] = {&scanFieldsScript(), &requestFrameScanScript(), &requestFrameUploadScript(),
                                      &applicationFrameNavigationScript(), &embeddedApplicationURLScript()};
  for (const std::string* text : expressions) {
    EXPECT_TRUE(text->starts_with("(() => {\n") || text->starts_with("(async () => {\n")) << text->substr(0, 80);
    EXPECT_TRUE(text->ends_with(")()")) << text->substr(text->size() - 20);
  }
}

TEST(ScriptBuilds, EachScriptIsBuiltOnceAndReused) {
  EXPECT_EQ(&scanFieldsScript(), &scanFieldsScript());
  EXPECT_EQ(&frameScannerBridgeScript(), &frameScannerBridgeScript());
  EXPECT_EQ(&portalSearchGuardScript(), &portalSearchGuardScript());
  EXPECT_EQ(&automationCursorScript(), &automationCursorScript());
}

}  // namespace
}  // namespace tavix::scripts
