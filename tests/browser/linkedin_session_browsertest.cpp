// The LinkedIn tab on the LinkedIn fixture site: the session probe, the sign-in through LinkedIn's
// own login form (the site's record tells whom it signed in), the Easy Apply search, and the
// external Apply opened in a new tab (the employer's site tells it was asked for the page).
#include <algorithm>

#include "browser/browser_test_support.h"
#include "browser/linkedin/linkedin_session.h"
#include "cloud/desktop_service_error.h"

namespace tavix::testing {
namespace linkedin_session {

using Kind = LinkedInSessionState::Kind;
constexpr const char* kHost = "www.linkedin.com";
constexpr const char* kEmployer = "careers.tavix-test.test";
constexpr const char* kMember = "member@example.com";
constexpr const char* kPassword = "correct horse battery";

class LinkedInSessionTest : public BrowserFixture {
 protected:
  LinkedInSessionTest() {
    server_.sites().addAccount(kHost, kMember, kPassword);
    server_.sites().addAccount(kHost, "held+checkpoint@example.com", kPassword);
    // The tabs trust the fixture's certificate for both hosts, so the site's https addresses load.
    (void)secureSite(std::string(kEmployer) + "/");
    (void)secureSite(std::string(kHost) + "/");
  }

  LinkedInSession& linkedIn() { return browser_->linkedIn(); }
  std::string page(const std::string& path) { return linkedIn().siteAddress + path; }

  // Loads a page and probes it.
  void open(const std::string& path) {
    load(browser_, page(path));
    (void)blockOn(linkedIn().refreshSession());
  }

  void signInMember() {
    open("/login");
    ASSERT_TRUE(blockOn(linkedIn().signIn(kMember, kPassword)));
  }

  [[nodiscard]] int requestsFor(const std::string& host, const std::string& path) const {
    const auto& all = server_.requests();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const FixtureServer::Request& request) {
      return request.host == host && request.path == path;
    }));
  }
};

TEST_F(LinkedInSessionTest, ProbeReadsEachKindOfLinkedInPage) {
  struct Case {
    const char* path;
    Kind kind;
    const char* message;
  } cases[] = {
      {"/linkedin-signed-out.html", Kind::signedOut, ""},
      {"/login", Kind::signedOut, ""},
      {"/jobs/", Kind::signedOut, ""},
      {"/checkpoint/challenge/linkedin-checkpoint.html", Kind::verificationRequired,
       "Complete LinkedIn verification in the browser, then check the session again."},
      {"/blank.html", Kind::failed, "LinkedIn is still loading or the session could not be identified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    load(browser_, page(c.path));
    EXPECT_FALSE(blockOn(linkedIn().refreshSession()));
    EXPECT_EQ(linkedIn().sessionState.get(), (LinkedInSessionState{c.kind, c.message}));
  }

  // Off LinkedIn the state is unknown and no probe runs (the page holds no probe's answer).
  load(browser_, secureSite(std::string(kEmployer) + "/jobs/5001/"));
  EXPECT_FALSE(blockOn(linkedIn().refreshSession()));
  EXPECT_EQ(linkedIn().sessionState->kind, Kind::unknown);
}

TEST_F(LinkedInSessionTest, SignsInThroughTheLoginFormAndTheSiteRecordsTheMember) {
  open("/login");
  ASSERT_EQ(linkedIn().sessionState->kind, Kind::signedOut);
  bool sawBusy = false;
  sigc::connection watch = linkedIn().isSigningIn.willChange().connect([&](bool busy) { sawBusy |= busy; });

  EXPECT_TRUE(blockOn(linkedIn().signIn("  member@example.com \n", kPassword)));
  watch.disconnect();

  EXPECT_TRUE(sawBusy);
  EXPECT_FALSE(linkedIn().isSigningIn.get());
  EXPECT_EQ(linkedIn().sessionState->kind, Kind::signedIn);
  const json signIns = server_.record(kHost).at("sign_ins");
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_EQ(signIns[0].at("email"), kMember);

  // Signed in already: true at once, no second sign-in at the site, the busy flag never set.
  sawBusy = false;
  watch = linkedIn().isSigningIn.willChange().connect([&](bool busy) { sawBusy |= busy; });
  EXPECT_TRUE(blockOn(linkedIn().signIn(kMember, kPassword)));
  watch.disconnect();
  EXPECT_FALSE(sawBusy);
  EXPECT_EQ(server_.record(kHost).at("sign_ins").size(), 1u);
}

TEST_F(LinkedInSessionTest, SignInFailuresAndTheSecurityCheck) {
  open("/jobs/");
  struct Case {
    const char* email;
    const char* password;
  } refused[] = {{"member.example.com", kPassword}, {kMember, ""}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.email);
    EXPECT_EQ(failureOf(linkedIn().signIn(c.email, c.password)), LinkedInSession::kEnterCredentials);
  }
  EXPECT_FALSE(server_.record(kHost).contains("sign_ins") && !server_.record(kHost).at("sign_ins").empty());

  // A signed-out page without login fields (its Sign in is a link): the sign-in runs there, and the
  // script's own message comes back with the busy flag down again.
  open("/jobs/");
  EXPECT_EQ(failureOf(linkedIn().signIn(kMember, kPassword)), "LinkedIn login fields are not visible.");
  EXPECT_FALSE(linkedIn().isSigningIn.get());

  // From a page off LinkedIn the login page is opened first; a member held at a security check
  // gets false and the site's instruction, nothing thrown.
  load(browser_, secureSite(std::string(kEmployer) + "/jobs/5001/"));
  EXPECT_FALSE(blockOn(linkedIn().signIn("held+checkpoint@example.com", kPassword)));
  EXPECT_EQ(linkedIn().sessionState->kind, Kind::verificationRequired);
  EXPECT_FALSE(linkedIn().isSigningIn.get());
  EXPECT_EQ(server_.record(kHost).at("sign_ins").at(0).at("email"), "held+checkpoint@example.com");

}

TEST_F(LinkedInSessionTest, DiscoveryListsTheRecentEasyApplyJobsForTheRoleAndPlace) {
  // Signed out, the search is refused before the role is even looked at.
  open("/jobs/");
  EXPECT_EQ(failureOf(linkedIn().discoverEasyApplyJobURLs(" ", "Remote", 25)), LinkedInSession::kSignInBeforeSearch);

  signInMember();
  EXPECT_EQ(failureOf(linkedIn().discoverEasyApplyJobURLs("Backend Engineer", "  ", 25)),
            LinkedInSession::kEnterRoleAndLocation);

  const std::vector<std::string> found = blockOn(linkedIn().discoverEasyApplyJobURLs("  Backend Engineer ", " Remote ", 25));
  // Not the old posting, the external-apply job, the one in Berlin or the other role.
  EXPECT_EQ(found, (std::vector<std::string>{"https://www.linkedin.com/jobs/view/4100000001/",
                                             "https://www.linkedin.com/jobs/view/4100000004/"}));
  EXPECT_EQ(linkedIn().discoveryMessage.get(), "Found 2 LinkedIn Easy Apply jobs.");
  EXPECT_FALSE(linkedIn().isDiscoveringJobs.get());
  const char* uri = webkit_web_view_get_uri(browser_->webView());
  ASSERT_NE(uri, nullptr);
  EXPECT_NE(std::string(uri).find("/jobs/search/?keywords=Backend%20Engineer&location=Remote&f_AL=true&f_TPR=r259200"),
            std::string::npos)
      << uri;

  const std::vector<std::string> one = blockOn(linkedIn().discoverEasyApplyJobURLs("Senior Backend", "Remote", 0));
  EXPECT_EQ(one, (std::vector<std::string>{"https://www.linkedin.com/jobs/view/4100000004/"}));
  EXPECT_EQ(linkedIn().discoveryMessage.get(), "Found 1 LinkedIn Easy Apply job.");
}

TEST_F(LinkedInSessionTest, ExternalApplyWithAnAddressOpensTheEmployerPageInANewTab) {
  open("/jobs/view/4100000002/");
  blockOn(linkedIn().openApplyInNewTab());

  ASSERT_TRUE(waitUntil([&] { return browser_->childTabs->size() == 1; }));
  const std::shared_ptr<BrowserModel> tab = browser_->childTabs->front();
  waitForPage(tab, std::string(kEmployer) + "/jobs/5001/");
  EXPECT_EQ(requestsFor(kEmployer, "/jobs/5001/"), 1);  // the employer's site served its page
  EXPECT_TRUE(linkedIn().isLinkedInApplication());      // the LinkedIn job stays in its own tab
  EXPECT_NE(std::string(webkit_web_view_get_uri(browser_->webView())).find("/jobs/view/4100000002/"), std::string::npos);
  EXPECT_FALSE(browser_->opensNextApplyNavigationInTab);  // no click was made
}

TEST_F(LinkedInSessionTest, ExternalApplyButtonIsClickedAndItsNavigationGoesToANewTab) {
  open("/jobs/view/4100000003/");
  blockOn(linkedIn().openApplyInNewTab());

  ASSERT_TRUE(waitUntil([&] { return browser_->childTabs->size() == 1; }));
  waitForPage(browser_->childTabs->front(), std::string(kEmployer) + "/jobs/5001/");
  EXPECT_GE(requestsFor(kEmployer, "/jobs/5001/"), 1);
  EXPECT_FALSE(browser_->opensNextApplyNavigationInTab);  // spent by the diverted navigation
  EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(browser_->webView())));
  EXPECT_NE(std::string(webkit_web_view_get_uri(browser_->webView())).find("/jobs/view/4100000003/"), std::string::npos);
  // Only the real Apply was marked: not the Easy Apply look-alike, not the hidden one.
  EXPECT_EQ(run(browser_, "return document.querySelector('[data-tavix-external-apply]')?.id ?? null;"), "apply");
}

TEST_F(LinkedInSessionTest, EasyApplyJobsHaveNoExternalApply) {
  open("/jobs/view/4100000001/");
  EXPECT_EQ(failureOf(linkedIn().openApplyInNewTab()), LinkedInSession::kNoExternalApply);
  EXPECT_TRUE(browser_->childTabs->empty());
}

}  // namespace linkedin_session
}  // namespace tavix::testing
