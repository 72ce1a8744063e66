// The page repairs on fixture pages: the cookie notice, the Workday picker left open and the draft
// résumé, each acting only on exactly one candidate and answering whether the repair showed.
#include <gtest/gtest.h>

#include "platform/async/task.h"
#include "browser/agent/application_page_recovery.h"
#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

constexpr const char* kCookiePage = "http://jobs.example-careers.test/apply/cookie-notice.html";
constexpr const char* kApplyFolder =
    "http://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/";

class PageRecovery : public ::testing::Test {
 protected:
  bool cookie() { return blockOn(ApplicationPageRecovery::dismissCookieNotice(browser_.webFrames(), std::nullopt)); }
  bool picker() { return blockOn(ApplicationPageRecovery::closeWorkdayPicker(browser_.webFrames(), std::nullopt)); }
  bool replace(const std::string& url) {
    return blockOn(ApplicationPageRecovery::replaceDraftResume(browser_.webFrames(), url, "Jane Doe Resume.pdf",
                                                               std::string(64, 'b'), std::nullopt));
  }
  json run(const std::string& body) { return browser_.run(body); }

  BrowserHarness browser_;
};

// Tests that the one decline button is clicked, labels cleaned, and that two candidates or only an
// accept button click nothing.
TEST_F(PageRecovery, DeclinesTheOneCookieNotice) {
  browser_.load(kCookiePage);
  run("const b = document.createElement('button'); b.type = 'button'; b.textContent = 'Only necessary cookies';"
      "document.getElementById('cookie-banner').append(b);");
  EXPECT_FALSE(cookie()) << "two decline buttons";
  EXPECT_EQ(run("return window.declined;"), 0);

  browser_.load(kCookiePage);
  EXPECT_TRUE(cookie());
  EXPECT_EQ(run("return window.declined;"), 1);
  EXPECT_EQ(run("return window.accepted === true;"), false);

  browser_.load(kCookiePage);
  run("document.getElementById('reject').remove();");
  EXPECT_FALSE(cookie()) << "only Accept all";
  EXPECT_EQ(run("return window.accepted === true;"), false);
}

// Tests the picker repair: Done is clicked on an otherwise empty step, at most twice per address
// and list; a visible text field or a picker that stays open gives false.
TEST_F(PageRecovery, ClosesAPickerLeftOpenAtMostTwice) {
  const std::string page = std::string(kApplyFolder) + "open-picker.html";
  browser_.load(page);
  EXPECT_TRUE(picker());
  EXPECT_EQ(run("return window.doneClicks;"), 1);

  browser_.load(page);
  run("window.doneCloses = false;");
  EXPECT_FALSE(picker()) << "Done did not close it";
  EXPECT_FALSE(picker());
  EXPECT_EQ(run("return window.doneClicks;"), 2);
  EXPECT_FALSE(picker()) << "third attempt for this address and list";
  EXPECT_EQ(run("return window.doneClicks;"), 2);
  run("document.getElementById('sources').setAttribute('aria-label', 'Another list');");
  EXPECT_FALSE(picker());
  EXPECT_EQ(run("return window.doneClicks;"), 3) << "another list starts again";

  browser_.load(page);
  run("document.getElementById('form').hidden = false;");
  EXPECT_FALSE(picker()) << "a text field beside the list";
  EXPECT_EQ(run("return window.doneClicks;"), 0);
}

// Tests that the draft résumé is removed with its receipts, that the confirmed prepared résumé or
// another address stops it, and that a row that stays leaves the receipts.
TEST_F(PageRecovery, ReplacesTheDraftResume) {
  const std::string page = std::string(kApplyFolder) + "draft-resume.html";
  browser_.load(page);
  EXPECT_FALSE(replace(page + "#x"));
  EXPECT_FALSE(replace(page + "/"));
  run("window.__tavixApplicationResume = {name: 'Jane Doe Resume.pdf', hash: 'b'.repeat(64)};");
  EXPECT_FALSE(replace(page)) << "the prepared résumé is confirmed";
  EXPECT_EQ(run("return window.removeClicks;"), 0);

  run("window.__tavixApplicationResume = {name: 'Jane Doe Resume.pdf', hash: 'c'.repeat(64)};");
  EXPECT_TRUE(replace(page)) << "the right name without its receipt is no proof";
  EXPECT_EQ(run("return [window.removeClicks, '__vornApplyUploadedResume' in window, "
                "'__tavixApplicationResume' in window];"),
            json::array({1, false, false}));

  browser_.load(page);
  run("window.removeDelay = -1;");
  EXPECT_FALSE(replace(page)) << "the row stays";
  EXPECT_EQ(run("return '__vornApplyUploadedResume' in window;"), true);

  browser_.load(page);
  run("document.querySelector('#row .file').insertAdjacentHTML('beforeend', '<a href=\"#\">Cover.docx</a>');");
  EXPECT_FALSE(replace(page)) << "two file names";
  browser_.load(page);
  run("document.getElementById('row').insertAdjacentHTML('beforeend', '<input id=\"note\">');");
  EXPECT_FALSE(replace(page)) << "a text field in the same section";
  EXPECT_EQ(run("return window.removeClicks;"), 0);
}

}  // namespace
}  // namespace tavix::testing
