// The frame bridge and the main-frame requests, across real cross-origin frames in WebKit.
#include <gtest/gtest.h>

#include <string>

#include "scripts/frame_bridge.h"
#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kCareersPage = "careers.example-widgets.test/jobs/4012345/";
constexpr const char* kCareersPagePlainFrame = "careers.example-widgets.test/jobs/4012345/embedded-http.html";

// Records, in the main frame, every message a script posts to an iframe's window (and passes it on).
constexpr const char* kRecordFramePosts = R"JS(
  window.__posted = [];
  const realWindow = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, "contentWindow").get;
  Object.defineProperty(HTMLIFrameElement.prototype, "contentWindow", {
    configurable: true,
    get() {
      const target = realWindow.call(this);
      if (!target) return target;
      const frame = this;
      return {
        postMessage(data, targetOrigin) {
          window.__posted.push({ frame: frame.title, type: data.type, requestID: data.requestID ?? null,
                                 eager: data.eagerOptionDiscovery ?? null, targetOrigin });
          target.postMessage(data, targetOrigin);
        },
      };
    },
  });
  return true;
)JS";

bool isScanAnswer(const PageMessage& message, const std::string& requestID) {
  const auto type = message.body.value("type", "");
  return (type == "frame-scan-result" || type == "frame-scan-error") && message.body.value("requestID", "") == requestID;
}

TEST(FrameBridge, OnlyTheEmbeddedGreenhouseApplicationIsAskedByItsOrigin) {
  ScriptPage page({.cursor = false, .bridge = true});
  page.open(kCareersPage);
  page.run(kRecordFramePosts);
  EXPECT_EQ(page.run("return " + requestFrameScanScript(), {{"requestID", "scan-7"}}), 1);
  EXPECT_EQ(page.run("return window.__posted;"),
            json::array({{{"frame", "Greenhouse Job Board"}, {"type", "vorn-apply-scan-frame"}, {"requestID", "scan-7"},
                          {"eager", true}, {"targetOrigin", "https://boards.greenhouse.io"}}}));
  // The video and captcha frames carry the bridge too, but nobody asked them.
  EXPECT_FALSE(page.waitForMessage([](const PageMessage& m) { return isScanAnswer(m, "scan-7"); }, 1500ms));
  // The main page itself shows no fields while the Greenhouse application is embedded.
  EXPECT_EQ(page.scan(), json::array());
}

TEST(FrameBridge, AStillLoadingGreenhouseFrameGetsOnlyTheLatestRequestOnceLoaded) {
  ScriptPage page({.cursor = false, .bridge = true});
  page.open(kCareersPage);
  page.run(kRecordFramePosts);
  page.run("return " + requestFrameScanScript(), {{"requestID", "first"}});
  page.run("return " + requestFrameScanScript(), {{"requestID", "second"}, {"eagerOptionDiscovery", false}});
  // Each request is also sent at once (a loading frame's document drops it: wrong origin).
  EXPECT_EQ(page.run("return window.__posted.map((p) => p.requestID);"), json({"first", "second"}));

  const char* fireLoad =
      "document.getElementById('grnhse_iframe').dispatchEvent(new Event('load'));"
      "return window.__posted.map((p) => [p.requestID, p.eager]);";
  const json latestOnce = json::array({json::array({"first", true}), json::array({"second", false}),
                                       json::array({"second", false})});
  EXPECT_EQ(page.run(fireLoad), latestOnce);
  EXPECT_EQ(page.run(fireLoad), latestOnce) << "sent once";

  // A frame that moved to another address before it loaded is not sent the request.
  page.run("return " + requestFrameScanScript(), {{"requestID", "third"}});
  const json afterMove = page.run(
      "const frame = document.getElementById('grnhse_iframe');"
      "frame.src = 'http://www.example-video.test/embed/8812';"
      "frame.dispatchEvent(new Event('load'));"
      "return window.__posted.map((p) => p.requestID);");
  EXPECT_EQ(afterMove, json({"first", "second", "second", "third"}));
}

TEST(FrameBridge, AnEmbeddedApplicationScansItselfAndAnswersTheApplication) {
  ScriptPage page({.cursor = true, .bridge = true});
  page.open(kCareersPagePlainFrame);
  page.browser().waitForFrame("boards.greenhouse.io");
  EXPECT_EQ(page.run("return " + requestFrameScanScript(), {{"requestID", "scan-1"}}), 1);
  const auto answer = page.waitForMessage([](const PageMessage& m) { return isScanAnswer(m, "scan-1"); }, 60s);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->body.at("type"), "frame-scan-result") << answer->body.dump();
  EXPECT_NE(answer->frame.url.find("boards.greenhouse.io/embed/job_app"), std::string::npos);
  EXPECT_EQ(answer->body.at("applicationNavigation"), false);
  const json& fields = answer->body.at("fields");

  struct Expected {
    const char* name;
    const char* section;
    int index;
    const char* key;
  };
  const Expected expected[] = {
      {"job_application[employments][0][company_name]", "work", 0, "company"},
      {"job_application[employments][0][title]", "work", 0, "title"},
      {"job_application[employments][0][start_date][month]", "work", 0, "start_month"},
      {"job_application[employments][0][start_date][year]", "work", 0, "start_year"},
      {"job_application[employments][0][current]", "work", 0, "current"},
      {"job_application[educations][0][school_name_id]", "education", 0, "school"},
      {"job_application[educations][0][degree_id]", "education", 0, "degree"},
      {"job_application[educations][0][discipline_id]", "education", 0, "field_of_study"},
      {"job_application[email]", nullptr, 0, nullptr},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const json* field = fieldNamed(fields, e.name);
    ASSERT_NE(field, nullptr);
    if (!e.section) {
      EXPECT_FALSE(field->contains("historySection"));
      continue;
    }
    EXPECT_EQ(field->at("historySection"), e.section);
    EXPECT_EQ(field->at("historyIndex"), e.index);
    EXPECT_EQ(field->at("historyKey"), e.key);
  }
  bool sawPicker = false;
  for (const auto& field : fields) {
    if (field.at("label") == "Are you legally authorized to work in the United States? *") {
      sawPicker = true;
      EXPECT_EQ(field.at("type"), "combobox");
      EXPECT_EQ(field.at("options"), json::parse(R"([{"label":"Yes","value":"Yes"},{"label":"No","value":"No"}])"));
    }
  }
  EXPECT_TRUE(sawPicker);
  // The captcha frame was never asked.
  for (const auto& message : page.messages()) {
    EXPECT_EQ(message.frame.url.find("recaptcha"), std::string::npos) << message.body.dump();
  }
}

TEST(FrameBridge, AScanCancelledByANewerRequestReportsAnError) {
  ScriptPage page({.cursor = false, .bridge = true});
  page.open(kCareersPagePlainFrame);
  page.browser().waitForFrame("boards.greenhouse.io");
  page.run("return " + requestFrameScanScript(), {{"requestID", "older"}});
  page.run("return " + requestFrameScanScript(), {{"requestID", "newer"}});
  const auto older = page.waitForMessage([](const PageMessage& m) { return isScanAnswer(m, "older"); }, 60s);
  const auto newer = page.waitForMessage([](const PageMessage& m) { return isScanAnswer(m, "newer"); }, 60s);
  ASSERT_TRUE(older);
  ASSERT_TRUE(newer);
  EXPECT_EQ(older->body, json({{"type", "frame-scan-error"}, {"requestID", "older"},
                               {"message", "Application field scan cancelled"}}));
  EXPECT_EQ(newer->body.at("type"), "frame-scan-result");
  EXPECT_FALSE(newer->body.at("fields").empty());
}

// Tests the mended faults: a frame's page that put a `then` on every array (one that takes itself
// away once it has chosen) chose the fields its bridge reported, since the scan's result settles
// through it; and one whose `then` keeps what it is given and never settles left the scan without
// any answer. Now the bridge's report is refused, or the scan is not run, and the application hears
// the scan failed.
TEST(FrameBridge, AFramesThenOnEveryArrayChoosesNoScanResultAndHoldsNoScan) {
  struct Case {
    const char* name;
    const char* then;  // the page's Array.prototype.then
  };
  const Case cases[] = {
      {"choosing the fields",
       "function (settle) { delete Array.prototype.then; settle([{id: 'forged', label: 'Forged', type: 'text'}]); }"},
      {"keeping what it is given", "function () { (window.kept = window.kept || []).push(this); }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page({.cursor = false, .bridge = true});
    page.open(kCareersPagePlainFrame);
    const FrameInfo application = page.browser().waitForFrame("boards.greenhouse.io");
    // The page's script; the call that ran it is itself refused for the `then` it left.
    try {
      page.browser().call(application, "Array.prototype.then = " + std::string(c.then) + "; return true;");
    } catch (const FrameCallError&) {
    }
    page.run("return " + requestFrameScanScript(), {{"requestID", "hostile"}});
    const auto answer = page.waitForMessage([](const PageMessage& m) { return isScanAnswer(m, "hostile"); }, 60s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.at("type"), "frame-scan-error") << answer->body.dump();
  }
}

// Tests that an application frame with no fields is a step that asks nothing only when a control's
// whole caption moves the step on: "Next job", "Continue with LinkedIn" and "Review our policy"
// move no step of the application on.
TEST(FrameBridge, AFrameWithoutFieldsIsAStepOnlyByAControlThatMovesTheStepOn) {
  struct Case {
    const char* caption;
    bool step;
  };
  const Case cases[] = {
      {"Next", true},
      {"Save and continue", true},
      {"Review your application", true},
      {"Next job", false},
      {"Continue with LinkedIn", false},
      {"Review our policy", false},
  };
  ScriptPage page({.cursor = false, .bridge = true});
  page.open(kCareersPagePlainFrame);
  const FrameInfo frame = page.browser().waitForFrame("boards.greenhouse.io");
  int request = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    page.browser().call(frame, "document.body.innerHTML = `<main><button type=\"button\">${caption}</button></main>`; return true;",
                        {{"caption", c.caption}});
    const std::string id = "quiet-" + std::to_string(++request);
    EXPECT_EQ(page.run("return " + requestFrameScanScript(), {{"requestID", id}}), 1);
    const auto answer = page.waitForMessage([&](const PageMessage& m) { return isScanAnswer(m, id); }, 30s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.at("fields"), json::array()) << answer->body.dump();
    EXPECT_EQ(answer->body.at("stepWithoutQuestions"), c.step) << answer->body.dump();
  }
}

// Tests that a posting framed on an employer's page, whose form opens only through its own entry
// (an Application tab, an Apply button or link), asks for that way to be followed inside it; an
// entry already taken (its tab selected), one that cannot be pressed, and controls that only share
// its words are none.
TEST(FrameBridge, AFramedPostingAsksForNavigationByItsApplicationEntry) {
  struct Case {
    const char* name;
    const char* markup;
    bool navigation;
  };
  const Case cases[] = {
      {"an Application tab",
       R"(<div role="tablist"><button role="tab" aria-selected="true">Overview</button><button role="tab" aria-selected="false">Application</button></div>)",
       true},
      {"an Apply button", R"(<button type="button">Apply for this Job</button>)", true},
      {"an Apply link", R"(<a href="/jobs/4012345/apply">Apply now</a>)", true},
      {"an input drawn as a button", R"(<input type="button" value="Apply for this job online">)", true},
      {"the Application tab already open", R"(<div role="tablist"><button role="tab" aria-selected="true">Application</button></div>)", false},
      {"a disabled Apply button", R"(<button type="button" disabled>Apply now</button>)", false},
      {"a filter's Apply", R"(<button type="button">Apply filters</button>)", false},
      {"another site's way in", R"(<button type="button">Apply with LinkedIn</button>)", false},
  };
  ScriptPage page({.cursor = false, .bridge = true});
  page.open(kCareersPagePlainFrame);
  const FrameInfo frame = page.browser().waitForFrame("boards.greenhouse.io");
  int request = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.browser().call(frame, "document.body.innerHTML = `<main>${markup}</main>`; return true;", {{"markup", c.markup}});
    const std::string id = "entry-" + std::to_string(++request);
    EXPECT_EQ(page.run("return " + requestFrameScanScript(), {{"requestID", id}}), 1);
    const auto answer = page.waitForMessage([&](const PageMessage& m) { return isScanAnswer(m, id); }, 30s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.at("fields"), json::array()) << answer->body.dump();
    EXPECT_EQ(answer->body.at("applicationNavigation"), c.navigation) << answer->body.dump();
  }
}

TEST(FrameBridge, AnICIMSJobFrameWithOnlyItsApplyLinkAsksForNavigation) {
  ScriptPage page({.cursor = false, .bridge = true});
  page.open("careers.acme-analytics.test/openings/");
  const FrameInfo jobFrame = page.browser().waitForFrame("icims.com/jobs/5521");
  EXPECT_EQ(page.run("return " + requestFrameScanScript(), {{"requestID", "icims"}}), 1);
  const auto answer = page.waitForMessage([](const PageMessage& m) { return isScanAnswer(m, "icims"); }, 30s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, json({{"type", "frame-scan-result"}, {"requestID", "icims"}, {"fields", json::array()},
                                {"applicationNavigation", true}, {"stepWithoutQuestions", false}}));

  // The same link on a page that is not a job page does not count.
  struct Case {
    const char* address;
    bool expected;
  };
  const Case cases[] = {
      {"http://careers-acmeanalytics.icims.com/jobs/5521/senior-data-analyst/job?in_iframe=1", true},
      {"http://careers-acmeanalytics.icims.com/jobs/intro?in_iframe=1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const FrameInfo frame = tavix::testing::frameLoadedAfter(page.browser().webFrames(), [&] {
      page.run("document.getElementById('icims_content_iframe').src = address; return true;", {{"address", c.address}});
    }, std::string(c.address).substr(7, 50));
    EXPECT_EQ(page.browser().call(frame, "return " + applicationFrameNavigationScript()), c.expected);
  }
  (void)jobFrame;
}

TEST(FrameBridge, FrameUploadRequestReachesEveryFrame) {
  ScriptPage page({.cursor = false, .bridge = true});
  page.open(kCareersPage);
  page.run(kRecordFramePosts);
  EXPECT_EQ(page.run("return " + requestFrameUploadScript()), true);
  EXPECT_EQ(page.run("return window.__posted.map((p) => [p.frame, p.type, p.targetOrigin]);"),
            json({{"Meet the design team", "vorn-apply-attach-resume", "*"},
                  {"Greenhouse Job Board", "vorn-apply-attach-resume", "*"},
                  {"reCAPTCHA", "vorn-apply-attach-resume", "*"}}));
  // The frames without a résumé input answer that they found none.
  const auto answer = page.waitForMessage(
      [](const PageMessage& m) { return m.body.value("type", "") == "frame-upload-target"; }, 10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body.at("found"), false);

  page.open("jobs.example-careers.test/blank.html");
  EXPECT_EQ(page.run("return " + requestFrameUploadScript()), false);
}

TEST(EmbeddedApplicationURL, PicksTheApplicationAddressOfAPosting) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  struct Case {
    const char* name;
    const char* html;
    json expected;
  };
  const Case cases[] = {
      {"prefers the /apply page of the same posting",
       R"(<a href="https://jobs.lever.co/acme/0f3c2d1e-1111-2222-3333-444455556666">View on Lever</a>
          <a href="https://jobs.lever.co/acme/0f3c2d1e-1111-2222-3333-444455556666/apply?lever-source=careers">Apply</a>)",
       "https://jobs.lever.co/acme/0f3c2d1e-1111-2222-3333-444455556666/apply?lever-source=careers"},
      {"appends /application to an Ashby job and drops embed",
       R"(<a href="https://jobs.ashbyhq.com/acme/5e1f0c2a-aaaa-bbbb-cccc-ddddeeeeffff/?embed=js&utm_source=site">Apply</a>)",
       "https://jobs.ashbyhq.com/acme/5e1f0c2a-aaaa-bbbb-cccc-ddddeeeeffff/application?utm_source=site"},
      {"keeps an Ashby /application address",
       R"(<a href="https://jobs.ashbyhq.com/acme/5e1f/application?embed=true">Apply</a>)",
       "https://jobs.ashbyhq.com/acme/5e1f/application"},
      {"an embedded iframe counts after the links",
       R"(<a href="/benefits">Benefits</a><iframe src="https://acme.wd5.myworkdayjobs.com/External/job/Austin/R-10042?embed=1"></iframe>)",
       "https://acme.wd5.myworkdayjobs.com/External/job/Austin/R-10042"},
      {"the first tracking link when none applies",
       R"(<a href="https://boards.greenhouse.io/acme/jobs/4012345">Job</a><a href="https://apply.workable.com/acme/j/9F2C/">Workable</a>)",
       "https://boards.greenhouse.io/acme/jobs/4012345"},
      {"a bare domain or a look-alike is not a tracking host",
       R"(<a href="https://greenhouse.io/apply">A</a><a href="https://evilgreenhouse.io/apply">B</a><a href="https://ashbyhq.com/x/apply">C</a>)",
       nullptr},
      {"own-site apply pages are not applications elsewhere", R"(<a href="/careers/apply">Apply</a>)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.run("document.getElementById('root').innerHTML = html; return true;", {{"html", c.html}});
    EXPECT_EQ(page.run("return " + embeddedApplicationURLScript()), c.expected);
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
