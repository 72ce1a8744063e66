// The page repairs on fixture pages: the cookie notice, the Workday picker left open, a posting's
// entry to its application and the draft résumé, each acting only on exactly one candidate and answering whether the repair showed.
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

// A posting page without a form: the one place its Apply links and Application tabs lead to on the
// same site is followed with one click; entries that lead elsewhere, to the page itself or to two
// places, and a tab already selected, are left alone.
struct EntryCase {
  const char* name;
  const char* html;
  const char* clicked;  // the id of the entry clicked, "" for none
};

TEST_F(PageRecovery, FollowsThePostingsOneEntryToItsApplication) {
  const EntryCase cases[] = {
      {"the Application tab of a tab list of links",
       R"(<nav role="tablist"><a id="overview" role="tab" aria-selected="true" href="/browser/posting-entry.html">Overview</a>)"
       R"(<a id="application" role="tab" aria-selected="false" href="/jobs/77/application">Application</a></nav>)",
       "application"},
      {"an Apply link and the tab, both to the application",
       R"(<a id="tab" href="/jobs/77/application">Application</a><p>Help us build.</p>)"
       R"(<a id="apply" class="button" href="/jobs/77/application#form">Apply for this Job</a>)",
       "tab"},
      {"a tab drawn as a button", R"(<div role="tablist"><button id="app-tab" role="tab" aria-selected="false">Application</button></div>)",
       "app-tab"},
      {"an Apply link to another site", R"(<a id="away" href="https://elsewhere.example.org/apply/77">Apply now</a>)", ""},
      {"an anchor on the page itself", R"(<a id="down" href="#apply-form">Apply</a>)", ""},
      {"two places", R"(<a id="one" href="/jobs/77/apply">Apply</a><a id="two" href="/jobs/78/apply">Apply now</a>)", ""},
      {"the selected tab", R"(<a id="here" role="tab" aria-selected="true" href="/jobs/77/application">Application</a>)", ""},
      {"other links", R"(<a id="benefits" href="/benefits">Benefits</a><a id="jobs" href="/jobs">All jobs</a>)", ""},
      {"an Apply link its markup names, in the site's own words",
       R"(<a id="online" class="iCIMS_Button iCIMS_ApplyOnlineButton" title="Apply for this job online")"
       R"( href="/jobs/77/senior-analyst/login">Apply for this job online</a>)"
       R"(<a id="mail" class="iCIMS_Button" href="/jobs/77/senior-analyst/job?mode=email">Email this job to a friend</a>)",
       "online"},
      {"an Apply button its test id names", R"(<a id="join" data-testid="job-apply-link" href="/jobs/77/start">Apply to join the team</a>)",
       "join"},
      {"a filter control named for applying", R"(<a id="remote" class="apply-filters-btn" href="/jobs?remote=1">Apply remote filter</a>)", ""},
      {"an Apply class on other words", R"(<a id="faq" class="apply-link" href="/faq">How we hire</a>)", ""},
      {"an Apply button that draws the application on the page, named for the job",
       R"(<h1>Senior Analyst</h1><button type="button" id="apply-now" aria-label="Apply now for Senior Analyst">Apply now</button>)",
       "apply-now"},
      {"the same Apply button at the top and the foot of the posting",
       R"(<button type="button" id="top">Apply</button><p>Help us build.</p><div role="button" id="foot">Apply</div>)", "top"},
      {"an Apply button beside an Apply link",
       R"(<button type="button" id="here">Apply now</button><a id="there" href="/jobs/77/apply">Apply</a>)", "there"},
      {"an Apply button beside the Application tab",
       R"(<div role="tablist"><a id="overview" role="tab" aria-selected="true" href="/browser/posting-entry.html">Overview</a>)"
       R"(<a id="app" role="tab" aria-selected="false" href="/jobs/77/application">Application</a></div>)"
       R"(<button type="button" id="apply-job">Apply for this Job</button>)",
       "app"},
      {"the manual choice of an open apply dialog, a card with a line describing it",
       R"(<button type="button" id="apply-now">Apply Now</button>)"
       R"(<div role="dialog" aria-modal="true" aria-labelledby="how"><h2 id="how">How would you like to apply?</h2>)"
       R"(<button type="button" id="with-resume" disabled><span>Autofill with Resume<small>Unavailable</small></span></button>)"
       R"(<a id="manual" href="/jobs/77/apply?source=manual"><span>&#9998;</span>)"
       R"(<span>Apply Manually<small>Fill in the application yourself</small></span></a></div>)",
       "manual"},
      {"an open apply dialog with no entry of its own leaves the posting's",
       R"(<button type="button" id="apply-now">Apply now</button>)"
       R"(<div role="dialog" aria-modal="true"><p>Sign up for job alerts</p><button type="button" id="alerts">Subscribe</button></div>)",
       "apply-now"},
      {"a card reading Apply among a page's links, no dialog open",
       R"(<a id="similar" href="/jobs/78"><span>Staff Analyst</span><span>Apply</span></a>)", ""},
      {"the Apply button of a search form",
       R"(<form role="search"><input name="keywords" value="analyst"><button type="submit" id="search-apply">Apply</button></form>)",
       ""},
      {"a form's Apply that sends its hidden fields (an application already on file)",
       R"(<form action="/jobs/77/apply" method="post"><input type="hidden" name="job" value="77">)"
       R"(<button id="quick-apply">Apply</button></form>)",
       ""},
      {"an Apply with another site's profile that its markup names an Apply button",
       R"(<button type="button" id="profile-apply" class="apply-btn">Apply with your profile</button>)", ""},
  };
  for (const EntryCase& c : cases) {
    browser_.load("http://jobs.example-careers.test/browser/posting-entry.html");
    run(std::string("document.getElementById('posting').innerHTML = ") + json(c.html).dump() + "; return true;");
    const bool followed = blockOn(ApplicationPageRecovery::followApplicationEntry(browser_.webFrames(), std::nullopt));
    EXPECT_EQ(followed, std::string(c.clicked) != "") << c.name;
    EXPECT_EQ(run("return window.clicked;"),
              std::string(c.clicked).empty() ? json::array() : json::array({c.clicked}))
        << c.name;
  }
}

// Tests a portal posting whose Apply link its markup names and the site words its own way: the link
// is followed, the portal's login page asks for the e-mail address, and the address given there
// leads to the job's questions with the site holding it as the first step.
TEST_F(PageRecovery, APortalPostingLeadsThroughItsLoginToTheQuestions) {
  constexpr const char* kHost = "careers-acmeanalytics.icims.com";
  browser_.trustFixtureHost(kHost);
  browser_.load(std::string("https://") + kHost + "/jobs/5521/senior-data-analyst/job");
  // A reading of the page, none while the page is between documents.
  const auto read = [&](const std::string& body) {
    try {
      return run(body);
    } catch (const std::exception&) {
      return json();
    }
  };
  ASSERT_TRUE(blockOn(ApplicationPageRecovery::followApplicationEntry(browser_.webFrames(), std::nullopt)));
  ASSERT_TRUE(browser_.waitUntil([&] {
    return read("return location.pathname.endsWith('/senior-data-analyst/login') && "
                "!!document.getElementById('loginForm');") == true;
  })) << webkit_web_view_get_uri(browser_.view());
  run("document.getElementById('loginForm').querySelector('input[type=submit]').click(); return true;");
  ASSERT_TRUE(browser_.waitUntil([&] { return read("return !document.getElementById('email_error').hidden;") == true; }));
  EXPECT_EQ(run("return document.getElementById('email_error').textContent;"), "Email Address is required.");
  run("document.getElementById('email').value = 'jordan.ellis@example.com';"
      "document.getElementById('loginForm').querySelector('input[type=submit]').click(); return true;");
  ASSERT_TRUE(browser_.waitUntil([&] {
    return read("return location.pathname.endsWith('/senior-data-analyst/questions') && "
                "!!document.getElementById('questionsForm');") == true;
  })) << webkit_web_view_get_uri(browser_.view());
  const json record = browser_.server().record(kHost);
  ASSERT_EQ(record["steps"].size(), 1u) << record.dump();
  EXPECT_EQ(record["steps"][0]["step"], "Login");
  EXPECT_EQ(record["steps"][0]["values"], json({{"email", "jordan.ellis@example.com"}}));
  EXPECT_TRUE(record["submissions"].empty());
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
