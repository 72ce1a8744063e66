// The LinkedIn scripts on fixture LinkedIn pages: the selected-job messages, the session probe,
// the sign-in, the Easy Apply link collector, the review-step probe and the click gate of visual-model clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scripts/linked_in.h"
#include "scripts/agent_page_support.h"
#include "sites/application_routes.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kJobList = "www.linkedin.com/jobs/search/linkedin-job-list.html";
constexpr const char* kEasyApply = "www.linkedin.com/jobs/view/linkedin-easy-apply.html";
constexpr const char* kSignedOut = "www.linkedin.com/linkedin-signed-out.html";
constexpr const char* kLogin = "www.linkedin.com/login.html";
constexpr const char* kCheckpoint = "www.linkedin.com/checkpoint/challenge/linkedin-checkpoint.html";

void installSelectedJobScript(ScriptPage& page) {
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(page.browser().view());
  WebKitUserScript* script = webkit_user_script_new(linkedInSelectedJobScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, script);
  webkit_user_script_unref(script);
}

std::size_t selectedJobMessages(const ScriptPage& page) {
  std::size_t count = 0;
  for (const auto& message : page.messages()) count += message.body.value("type", "") == "linkedin-selected-job";
  return count;
}

TEST(LinkedInSelectedJob, PostsEachCompleteJobOnce) {
  ScriptPage page;
  installSelectedJobScript(page);
  page.open(kJobList);
  const auto first = page.waitForMessage([](const PageMessage& m) { return m.body.value("type", "") == "linkedin-selected-job"; });
  ASSERT_TRUE(first.has_value());
  const json& job = first->body.at("job");
  EXPECT_EQ(job.at("url"), "https://www.linkedin.com/jobs/view/4012345603/");
  EXPECT_EQ(job.at("title"), "Data Engineer 4");
  EXPECT_EQ(job.at("company"), "Company 4");
  EXPECT_EQ(job.at("location"), "Austin, TX");
  EXPECT_NE(job.at("description").get<std::string>().find("reliable pipelines"), std::string::npos);

  // The same job drawn again: no second message.
  page.run("window.selectJob('4012345603');");
  page.browser().pump(std::chrono::milliseconds(900));
  EXPECT_EQ(selectedJobMessages(page), 1u);

  // A placeholder description is not yet a job; once it grows the job is posted.
  page.run("window.selectJob('4012345605', 'Loading the job description…');");
  page.browser().pump(std::chrono::milliseconds(900));
  EXPECT_EQ(selectedJobMessages(page), 1u);
  page.run("window.growDescription('4012345605');");
  const auto grown = page.waitForMessage([](const PageMessage& m) {
    return m.body.value("type", "") == "linkedin-selected-job" && m.body.at("job").at("title") == "Data Engineer 6";
  });
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(grown->body.at("job").at("url"), "https://www.linkedin.com/jobs/view/4012345605/");
}

TEST(LinkedInSessionProbe, TellsTheSessionState) {
  struct Case {
    const char* url;
    const char* state;
  };
  const Case cases[] = {
      {kJobList, "signed-in"},
      {kSignedOut, "signed-out"},
      {kLogin, "signed-out"},
      {kCheckpoint, "verification"},  // even with the navigation bar visible
      {kElsewhere, "unknown"},
  };
  ScriptPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    page.open(c.url);
    EXPECT_EQ(page.run(linkedInSessionProbeScript()).at("state"), c.state);
  }
  // A "Sign in" button beside a hidden navigation bar is not a signed-out page.
  page.open(kSignedOut);
  page.run("document.body.insertAdjacentHTML('beforeend', '<nav class=global-nav style=\"display:none\"></nav>');");
  EXPECT_EQ(page.run(linkedInSessionProbeScript()),
            json({{"state", "unknown"}, {"message", "LinkedIn is still loading or the session could not be identified."}}));
}

TEST(LinkedInSignIn, FillsAndSubmitsTheSingleSignInButton) {
  ScriptPage page;
  page.open(kLogin);
  EXPECT_EQ(page.run(linkedInSignInScript(), {{"email", "ada@example.org"}, {"password", "Analytical-Engine-1843"}}),
            json({{"state", "submitted"}, {"message", nullptr}}));
  EXPECT_EQ(page.run("return [document.getElementById('username').value, document.getElementById('password').value, window.submits];"),
            json::array({"ada@example.org", "Analytical-Engine-1843", 1}));

  // Two "Sign in" buttons and one submit button: the submit button is used; two of each: refused.
  page.open(kLogin);
  page.run("const form = document.getElementById('login');"
           "form.insertAdjacentHTML('beforeend', '<button type=button>Sign in</button>');"
           "form.querySelector('[type=submit]').textContent = 'Continue';"
           "form.querySelector('[type=submit]').removeAttribute('aria-label');"
           "form.insertAdjacentHTML('beforeend', '<button type=button>Sign in</button>');");
  EXPECT_EQ(page.run(linkedInSignInScript(), {{"email", "a@b.c"}, {"password", "x"}}).at("state"), "submitted");
  page.run("document.getElementById('login').insertAdjacentHTML('beforeend', '<input type=submit value=Go>');");
  EXPECT_EQ(page.run(linkedInSignInScript(), {{"email", "a@b.c"}, {"password", "x"}}),
            json({{"state", "error"}, {"message", "A single LinkedIn Sign in button was not found."}}));

  page.open(kElsewhere);
  EXPECT_EQ(page.run(linkedInSignInScript(), {{"email", "a@b.c"}, {"password", "x"}}),
            json({{"state", "error"}, {"message", "The active page is not LinkedIn."}}));
}

TEST(LinkedInEasyApplyJobLinks, CollectsUpToTheLimitScrollingOnlyWhenShort) {
  ScriptPage page;
  page.open(kJobList);
  const json five = page.run(linkedInEasyApplyJobLinksScript(), {{"limit", 5}});
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[0], "https://www.linkedin.com/jobs/view/4012345600/");
  EXPECT_EQ(page.run("return [document.getElementById('results').scrollTop, window.moreLoaded];"), json::array({0, false}));

  const json all = page.run(linkedInEasyApplyJobLinksScript(), {{"limit", 40}}, std::chrono::seconds(20));
  EXPECT_EQ(all.size(), 18u);  // twelve, then six more after the list scrolled
  EXPECT_EQ(all.back(), "https://www.linkedin.com/jobs/view/4012345617/");
}

// The centre of an element in viewport pixels and the viewport size.
struct Geometry {
  double x, y, width, height, viewportWidth, viewportHeight;
};
Geometry geometry(ScriptPage& page, const std::string& selector) {
  const json g = page.run("const r = document.querySelector(selector).getBoundingClientRect();"
                          "return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height, innerWidth, innerHeight];",
                          {{"selector", selector}});
  return {g[0], g[1], g[2], g[3], g[4], g[5]};
}
json gate(ScriptPage& page, double px, double py, const Geometry& g, json extra = json::object()) {
  json arguments = {{"x", std::lround(px * 1000 / g.viewportWidth)}, {"y", std::lround(py * 1000 / g.viewportHeight)}};
  arguments.update(extra);
  return page.run(uiTarsSafeLinkedInClickScript(), arguments);
}

TEST(LinkedInClickGate, AcceptsAPointNearASafeControlOnly) {
  ScriptPage page(ScriptPage::Options{.cursor = true});
  page.open(kEasyApply);
  const Geometry next = geometry(page, "#next");
  const double right = next.x + next.width / 2;

  const json near = gate(page, right + 50, next.y, next);
  EXPECT_EQ(near, json({{"accepted", true}, {"clicked", true}, {"label", "Continue to next step"}, {"reason", nullptr}}));
  EXPECT_EQ(page.run("return [window.clicks.next, window.clicks.back, window.clicks.submit];"), json::array({1, 0, 0}));

  // 150 px away is beyond the larger of 120 px and 12 % of the 1100 px viewport.
  EXPECT_EQ(gate(page, right + 150, next.y, next),
            json({{"clicked", false}, {"reason", "coordinate-not-near-safe-control"}}));

  // A point on "Submit application": never clicked; refused when no safe control is near.
  const Geometry submit = geometry(page, "#submit-elsewhere");
  EXPECT_EQ(gate(page, submit.x, submit.y, submit).at("reason"), "coordinate-not-near-safe-control");
  EXPECT_EQ(page.run("return window.clicks.submit;"), 0);

  // With execute false the control is accepted and not clicked.
  const json look = gate(page, next.x, next.y, next, {{"execute", false}});
  EXPECT_EQ(look.at("accepted"), true);
  EXPECT_EQ(look.at("clicked"), false);
  EXPECT_EQ(page.run("return window.clicks.next;"), 1);
}

// Tests the review-step probe: only a shown Easy Apply dialog with no control to answer and one enabled
// "Submit application" is the modal's review step (which the scan plans with nothing to answer).
TEST(LinkedInEasyApplyReviewStep, KnowsTheModalsReviewStep) {
  // The fixture's step, made into the review: its question gone, its Next the final submit.
  constexpr const char* kReview =
      "document.querySelector('.jobs-easy-apply-modal__content').replaceChildren('Review your application');"
      "const next = document.getElementById('next'); next.textContent = 'Submit application';"
      "next.removeAttribute('aria-label');";
  struct Case {
    const char* name;
    std::string setup;
    bool review;
  };
  const Case cases[] = {
      {"a step with a question and Next", "", false},
      {"the review step", kReview, true},
      {"the review step with a question left", std::string(kReview) +
           "document.querySelector('.jobs-easy-apply-modal__content').insertAdjacentHTML('beforeend', "
           "'<select id=\"follow\"><option>Yes</option></select>');", false},
      {"the review step hidden", std::string(kReview) + "document.querySelector('[role=dialog]').style.display = 'none';",
       false},
      {"a disabled submit", std::string(kReview) + "document.getElementById('next').disabled = true;", false},
      {"two submits", std::string(kReview) + "document.getElementById('back').textContent = 'Submit application';",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kEasyApply);
    page.run(c.setup + " return true;");
    EXPECT_EQ(page.run(linkedInEasyApplyReviewStepScript()), c.review);
  }
}

// Tests the mended fault: a point on another control beside Next (Submit application, Back) or on an
// embedded frame beside it was moved to Next and clicked there. The model chose another control,
// or a place of another document: the gate refuses and clicks nothing.
TEST(LinkedInClickGate, APointOnAnotherControlOrFrameIsRefusedNotMovedToNext) {
  struct Case {
    const char* name;
    const char* setup;
    const char* target;
    const char* reason;
  } cases[] = {
      {"Submit application beside Next",
       "const s = document.getElementById('submit-elsewhere'); s.style.left = '700px'; s.style.top = '140px';",
       "#submit-elsewhere", "coordinate-on-other-control"},
      {"Back beside Next", "", "#back", "coordinate-on-other-control"},
      {"an embedded frame beside Next",
       "document.body.insertAdjacentHTML('beforeend', '<iframe id=\"ad\" srcdoc=\"<button>Next</button>\" "
       "style=\"position: absolute; left: 700px; top: 140px; width: 120px; height: 40px; border: 0\"></iframe>');",
       "#ad", "coordinate-in-other-frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPage page;
    page.open(kEasyApply);
    page.run(std::string(c.setup) + " return true;");
    const Geometry target = geometry(page, c.target);
    const Geometry next = geometry(page, "#next");
    ASSERT_LT(std::hypot(target.x - next.x, target.y - next.y), 200) << "the target lies beside Next";
    EXPECT_EQ(gate(page, target.x, target.y, target), json({{"clicked", false}, {"reason", c.reason}}));
    EXPECT_EQ(page.run("return [window.clicks.next, window.clicks.back, window.clicks.submit];"), json::array({0, 0, 0}));
  }
}

TEST(LinkedInClickGate, RefusesVerificationsAndInvalidFields) {
  struct Case {
    const char* setup;
    const char* reason;
  };
  const Case cases[] = {
      {"document.body.insertAdjacentHTML('beforeend', '<p>Please confirm you are not a robot</p>');", "verification"},
      {"document.getElementById('phone').value = '';", "invalid-required-field"},
      {"document.querySelectorAll('footer button').forEach((b) => b.remove());", "no-safe-control"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    ScriptPage page;
    page.open(kEasyApply);
    page.run(c.setup);
    EXPECT_EQ(page.run(uiTarsSafeLinkedInClickScript(), {{"x", 500}, {"y", 500}}),
              json({{"clicked", false}, {"reason", c.reason}}));
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
