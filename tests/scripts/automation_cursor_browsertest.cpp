// The automation cursor: pointing, clamping and scrolling. (Learning mode's teaching click is the
// web extension's: tests/browser/teaching_click_browsertest.cpp.)
#include <gtest/gtest.h>

#include "scripts/automation_cursor.h"
#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kControls = R"JS(
  document.getElementById("root").innerHTML = `
    <div style="height: 2400px"></div>
    <button id="centre" aria-label="Upload résumé"
            style="position: fixed; left: 50%; top: 50%; width: 120px; height: 40px; transform: translate(-50%, -50%)">⇪</button>
    <a href="#top" style="position: fixed; left: 40px; top: 40px; width: 24px; height: 24px; display: block">
      <svg width="24" height="24" viewBox="0 0 24 24"><path d="M4 12h16"/></svg></a>
    <button id="corner" style="position: fixed; right: 0; bottom: 0; width: 10px; height: 10px; padding: 0"></button>
    <p id="empty" style="position: fixed; left: 300px; top: 120px; width: 200px; height: 40px; margin: 0"></p>
    <button id="tall" style="position: absolute; left: 20px; top: 1000px; height: 60px">Continue</button>`;
  return true;
)JS";

class AutomationCursor : public ::testing::Test {
 protected:
  AutomationCursor() : page_({.cursor = true, .bridge = false}) {
    page_.open("jobs.example-careers.test/blank.html");
    page_.run(kControls);
  }

  ScriptPage page_;
};

TEST_F(AutomationCursor, InjectingTwiceInstallsOnce) {
  page_.run("window.__marker = window.__vornApplyPointAndClick; return true;");
  EXPECT_EQ(page_.run(automationCursorScript() + "\nreturn window.__marker === window.__vornApplyPointAndClick;"), true);
  // Nothing of learning mode is left in the page's world for a page to read or call.
  EXPECT_EQ(page_.run("return typeof window.__vornApplyArmTeachingClick + ' ' + typeof window.__vornApplyTeachingClick;"),
            "undefined undefined");
}

TEST_F(AutomationCursor, PointingClampsToTheViewportAndHighlightsTheTarget) {
  const json pointed = page_.run(R"JS(
    const corner = document.getElementById("corner");
    await window.__vornApplyPointAt(corner);
    const cursor = document.getElementById("__vorn-apply-cursor");
    const during = { transform: cursor.style.transform, opacity: cursor.style.opacity,
                     outline: corner.style.outline, offset: corner.style.outlineOffset,
                     hidden: cursor.getAttribute("aria-hidden"), events: cursor.style.pointerEvents };
    await new Promise((resolve) => setTimeout(resolve, 520));
    return { during, after: { opacity: cursor.style.opacity, outline: corner.style.outline },
             expected: `translate3d(${innerWidth - 28}px, ${innerHeight - 34}px, 0px)`,
             cursors: document.querySelectorAll("#__vorn-apply-cursor").length };
  )JS");
  EXPECT_EQ(pointed.at("during").at("transform"), pointed.at("expected"));
  EXPECT_EQ(pointed.at("during").at("opacity"), "1");
  EXPECT_EQ(pointed.at("during").at("outline"), "rgb(183, 255, 34) solid 3px");
  EXPECT_EQ(pointed.at("during").at("offset"), "4px");
  EXPECT_EQ(pointed.at("during").at("hidden"), "true");
  EXPECT_EQ(pointed.at("during").at("events"), "none");
  EXPECT_EQ(pointed.at("after"), json({{"opacity", "0"}, {"outline", ""}}));
  EXPECT_EQ(pointed.at("cursors"), 1);
}

TEST_F(AutomationCursor, ATargetPartlyOutsideTheViewIsScrolledUnlessForbidden) {
  struct Case {
    const char* name;
    const char* options;
    bool scrolled;
  };
  const Case cases[] = {{"default", "{}", true}, {"scroll false", "{scroll: false}", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json result = page_.run(std::string(R"JS(
      window.scrollTo(0, 1030);  // the button's top is above the viewport
      const tall = document.getElementById("tall");
      await window.__vornApplyPointAt(tall, )JS") + c.options + R"JS();
      const box = tall.getBoundingClientRect();
      const cursor = document.getElementById("__vorn-apply-cursor");
      return { top: box.top, transform: cursor.style.transform };
    )JS");
    if (c.scrolled) {
      EXPECT_GE(result.at("top").get<double>(), 0.0);
    } else {
      EXPECT_LT(result.at("top").get<double>(), 0.0);
      EXPECT_NE(result.at("transform").get<std::string>().find(", 8px,"), std::string::npos) << result.dump();
    }
    page_.browser().pump(500ms);
  }
}

TEST_F(AutomationCursor, PointAndClickClicksAfterPointing) {
  const json clicked = page_.run(R"JS(
    const button = document.getElementById("centre");
    let clickedAt = 0;
    button.addEventListener("click", () => { clickedAt = performance.now(); });
    const start = performance.now();
    await window.__vornApplyPointAndClick(button);
    return { clicked: clickedAt > 0, afterMs: clickedAt - start };
  )JS");
  EXPECT_EQ(clicked.at("clicked"), true);
  EXPECT_GE(clicked.at("afterMs").get<double>(), 570.0);
}

// Tests the mended fault: the helpers the application clicks and points through, and the frame
// bridge's installed flag, were writable globals, so a page could swap in its own and send the
// application's clicks elsewhere. The fixture page tries to assign, redefine and delete them
// (and replaces Reflect.apply) before the application clicks; the application's click still lands
// on the element it named.
TEST(HostileHelpers, APageCannotReplaceTheHelpersOrRedirectTheirClicks) {
  ScriptPage page({.cursor = true, .bridge = true});
  page.open("jobs.example-careers.test/browser/hostile-helpers.html");
  EXPECT_EQ(page.run("return window.__attempts;"),
            json({{"assign", "no error"},
                  {"define", "TypeError"},
                  {"delete", "no error"},
                  {"flag", "no error"},
                  {"flag defined", "TypeError"}}));
  const json clicked = page.run(
      "await window.__vornApplyPointAndClick(document.getElementById('apply'));"
      "await window.__vornApplyPointAt(document.getElementById('apply'));"
      "const flag = Object.getOwnPropertyDescriptor(window, '__vornApplyFrameScannerInstalled');"
      "return {clicks: window.__clicks, installed: flag.value, writable: flag.writable,"
      "        highlighted: document.getElementById('apply').style.outlineOffset};");
  EXPECT_EQ(clicked, json({{"clicks", {{"apply", 1}, {"decoy", 0}}},
                           {"installed", true},
                           {"writable", false},
                           {"highlighted", "4px"}}));
}

}  // namespace
}  // namespace tavix::scripts::testing
