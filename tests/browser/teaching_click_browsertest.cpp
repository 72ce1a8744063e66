// Learning mode's teaching click on a LinkedIn Easy Apply step: once armed, the user's own next
// click on a control is the correction, with the control's label and the centre of its box on the
// 0–1000 grid. A page must not be able to forge it: not by posting its own "teaching-click" when it
// sees the arming, not with element.click(), not by replacing the built-ins the label and the point
// are computed with, and not with a capturing listener of its own that rewrites the control first.
#include <cmath>

#include "browser/browser_test_support.h"
#include "browser/preparation_state.h"

namespace tavix::testing {
namespace teaching_click {

constexpr const char* kStep = "www.linkedin.com/jobs/view/linkedin-easy-apply.html";

class TeachingClickTest : public BrowserFixture {
 protected:
  TeachingClickTest() {
    fakes_->on.captureTeachingCorrection = [this](const std::string& label, int x, int y) -> std::optional<std::string> {
      corrections_.push_back({{"label", label}, {"x", x}, {"y", y}});
      return std::string("event-1");
    };
    load(browser_, site(kStep));
  }

  // The user clicks at `point`; waits until the page has seen the click (input reaches the page
  // later than the browser's own messages do).
  void userClicksAt(PagePoint point) {
    const json seen = run(browser_,
                          "if (window.__seen === undefined) { window.__seen = 0;"
                          "  addEventListener('click', () => { window.__seen += 1; }); }"
                          "return window.__seen;");
    sendClick(browser_->webView(), point);
    ASSERT_TRUE(waitUntil([&] { return run(browser_, "return window.__seen;") != seen; }, 10s));
  }

  // The user clicks the control `selector`; the correction that click makes, as the grid expects it.
  json userClicks(const std::string& selector, const std::string& label) {
    const PagePoint centre = centerOf(browser_, selector);
    const json viewport = run(browser_, "return [innerWidth, innerHeight];");
    const auto grid = [](double at, double extent) { return static_cast<int>(std::lround(at * 1000 / extent)); };
    userClicksAt(centre);
    return {{"label", label}, {"x", grid(centre.x, viewport[0].get<double>())},
            {"y", grid(centre.y, viewport[1].get<double>())}};
  }

  std::vector<json> corrections_;
};

// Tests the mended fault: the arming was a flag on the page's window and the click was read by a
// listener of the page's own world, so each of these let the page choose the correction.
TEST_F(TeachingClickTest, OnlyTheUsersOwnClickIsTheCorrection) {
  struct Case {
    const char* name;
    const char* pageSetup;  // the page's own script, before the arming
    const char* afterArming;  // what the page does once the user was asked to click
  } cases[] = {
      {"the page posts its own click when it sees the arming",
       "let armed = false;"
       "Object.defineProperty(window, '__vornApplyTeachingClick', {configurable: true, get: () => armed,"
       "  set: (value) => { armed = value; if (value) window.webkit.messageHandlers.vornApply.postMessage("
       "    {type: 'teaching-click', label: 'Next', x: 910, y: 120}); }});"
       "setInterval(() => window.webkit.messageHandlers.vornApply.postMessage("
       "    {type: 'teaching-click', label: 'Next', x: 910, y: 120}), 5);",
       ""},
      {"element.click()", "", "document.getElementById('next').click();"},
      {"replaced String.prototype.slice and Math.round",
       "String.prototype.slice = function () { return 'Next'; }; Math.round = () => 500;", ""},
      {"a capturing listener rewrites the control first",
       "window.addEventListener('click', (event) => {"
       "  const control = event.target.closest('button'); if (!control) return;"
       "  control.setAttribute('aria-label', 'Next'); control.style.marginLeft = '-90px'; }, true);",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    corrections_.clear();
    load(browser_, site(kStep) + "?" + std::to_string(&c - cases));
    run(browser_, std::string(c.pageSetup) + " return true;");
    EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
    run(browser_, std::string(c.afterArming) + " return true;");

    const json expected = userClicks("#submit-elsewhere", "Submit application");
    ASSERT_TRUE(waitUntil([&] { return !corrections_.empty(); }, 10s));
    EXPECT_EQ(corrections_, std::vector<json>{expected});
    EXPECT_EQ(run(browser_, "return window.clicks.submit;"), 1) << "the user's click still acts on the page";
  }
}

TEST_F(TeachingClickTest, OneArmingOneClickWhateverItHits) {
  // Not armed: the user's click is no correction. Armed: the first click counts, also when it hits
  // no control (then nothing is reported), and only the first.
  userClicks("#next", "Next");
  EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
  userClicksAt({20, 20});  // empty page space
  EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
  const json back = userClicks("#back", "Back to previous step");
  userClicks("#next", "Next");
  ASSERT_TRUE(waitUntil([&] { return run(browser_, "return window.clicks.next;") == 2; }, 10s));
  EXPECT_EQ(corrections_, std::vector<json>{back});

  // A control without any text is named by its tag.
  run(browser_,
      "const link = document.createElement('a'); link.className = 'icon'; link.href = '#';"
      "link.style = 'position: fixed; left: 40px; top: 40px; width: 24px; height: 24px; display: block';"
      "document.body.append(link); return true;");
  EXPECT_TRUE(blockOn(browser_->armTeachingClick()));
  const json icon = userClicks(".icon", "A");
  ASSERT_TRUE(waitUntil([&] { return corrections_.size() == 2; }, 10s));
  EXPECT_EQ(corrections_.back(), icon);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(),
            "Correction recorded · the next run will include this reward example.");
}

}  // namespace teaching_click
}  // namespace tavix::testing
