// Tests of the Workday e-mail verification the Inbox panel completes, on Workday pages shown at
// their https addresses (the fixture pages' content; every https load fails in the test and the
// page the test keeps for that address is shown in its place) with a scripted local service:
// which tab counts as a Workday page, the address the page waits for, the verification e-mails it
// lists, and the completion that opens the chosen link, follows the site to its confirmation and
// back to the sign-in form, or refuses when the choice, the page or the address changed.
#include <fstream>
#include <map>
#include <sstream>

#include "browser/browser_test_support.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "cloud/desktop_service_error.h"

namespace tavix::testing {
namespace {

constexpr const char* kVerifyPage = "https://acme.wd5.myworkdayjobs.com/en-US/External/login";
constexpr const char* kActivation =
    "https://acme.wd5.myworkdayjobs.com/en-US/External/activate/ACME-ACTIVATE-7F3K9Q2M";
constexpr const char* kConfirmation = "https://acme.wd5.myworkdayjobs.com/en-US/External/login/ok";

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TAVIX_SOURCE_DIR) + "/fixtures/sites/acme.wd5.myworkdayjobs.com/en-US/External/" + name);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The verification notice with `email` in its e-mail field.
std::string noticeFor(const std::string& email) {
  std::string page = fixture("signin-verify-notice.html");
  const std::string field = R"(value="ada@example.org")";
  page.replace(page.find(field), field.size(), "value=\"" + email + "\"");
  return page;
}

class WorkdayVerificationTest : public BrowserFixture {
 protected:
  // The tab's own handler ends every failed load (it shows no error page), so the test hears the
  // failures through an emission hook and shows its page for the address once the emission ended.
  WorkdayVerificationTest() {
    signal_ = g_signal_lookup("load-failed", WEBKIT_TYPE_WEB_VIEW);
    hook_ = g_signal_add_emission_hook(signal_, 0, &WorkdayVerificationTest::onLoadFailed, this, nullptr);
  }
  ~WorkdayVerificationTest() override { g_signal_remove_emission_hook(signal_, hook_); }

  // Shows `html` as the page at the https `url` and waits for it.
  void showAt(const std::string& url, const std::string& html) {
    pages_[url] = html;
    webkit_web_view_load_alternate_html(browser_->webView(), html.c_str(), url.c_str(), url.c_str());
    ASSERT_TRUE(waitUntil([&] {
      const auto frame = browser_->webFrames().mainFrame();
      return frame && frame->url == url && !webkit_web_view_is_loading(browser_->webView());
    })) << "the page at " << url << " did not load";
  }
  static gboolean onLoadFailed(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* self = static_cast<WorkdayVerificationTest*>(data);
    auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
    const char* uri = g_value_get_string(&values[2]);
    if (view != self->browser_->webView() || uri == nullptr || !self->pages_.contains(uri)) return TRUE;
    self->failedLoads_.push_back(uri);
    g_idle_add(
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<WorkdayVerificationTest*>(data);
          const std::string url = self->failedLoads_.front();
          self->failedLoads_.erase(self->failedLoads_.begin());
          const std::string& html = self->pages_[url];
          webkit_web_view_load_alternate_html(self->browser_->webView(), html.c_str(), url.c_str(), url.c_str());
          return G_SOURCE_REMOVE;
        },
        self);
    return TRUE;
  }
  // The message of what `work` threw; "cancelled" for a cancellation, "" when it did not throw.
  template <class T>
  std::string failure(Task<T> work) {
    try {
      blockOn(std::move(work));
    } catch (const CancellationError&) {
      return "cancelled";
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
  std::vector<json> verificationRequests() {
    std::vector<json> bodies;
    for (const auto& request : localService_.received()) {
      if (request.head.find("/api/gmail/verification/resolve") != std::string::npos) bodies.push_back(json::parse(request.body));
    }
    return bodies;
  }
  WorkdaySignIn& signIn() { return browser_->signIn(); }
  WorkdayVerificationSelection selectionOf(std::vector<std::string> ids, const std::string& recipient) {
    WorkdayVerificationSelection selection{*signIn().activeWorkdayVerificationPage(), recipient, {}};
    for (const auto& id : ids) selection.choices.push_back({id, Date{std::chrono::milliseconds(1'765'703'520'000)}});
    return selection;
  }

  std::map<std::string, std::string> pages_;
  std::vector<std::string> failedLoads_;
  guint signal_ = 0;
  gulong hook_ = 0;
};

// Tests which tab counts as a Workday page and the address its verification e-mails go to: the
// notice's own e-mail field, trimmed and lower-cased, is searched with the list of choices asked
// for; a sign-in form is no notice; an empty field falls back to the shared sign-in's e-mail and,
// without one, asks for the address; a running preparation refuses; a page that is not on a
// Workday job site (plain http) gives none.
TEST_F(WorkdayVerificationTest, FindsTheEmailsThePageWaitsFor) {
  showAt(kVerifyPage, noticeFor(" Ada@Example.org "));
  const auto page = signIn().activeWorkdayVerificationPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->tabID, browser_->tabID);
  EXPECT_EQ(page->url, kVerifyPage);
  localService_.replyJson(200, R"({"found": true, "recipient": "ada@example.org",
    "choices": [{"id": "m-2", "received_at": 1765703520.5}, {"id": "m-1", "received_at": 1765700000}]})");
  const auto selection = blockOn(signIn().findActiveWorkdayVerificationEmails());
  EXPECT_EQ(selection.page, *page);
  EXPECT_EQ(selection.recipient, "ada@example.org");
  ASSERT_EQ(selection.choices.size(), 2u);
  EXPECT_EQ(selection.choices[0].id, "m-2");
  const auto requests = verificationRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at("expected_url"), kVerifyPage);
  EXPECT_EQ(requests[0].at("recipient"), "ada@example.org");
  EXPECT_EQ(requests[0].at("list_choices"), true);
  EXPECT_FALSE(requests[0].contains("message_id"));

  localService_.replyJson(200, R"({"found": false})");
  EXPECT_TRUE(blockOn(signIn().findActiveWorkdayVerificationEmails()).choices.empty()) << "a reply without choices";

  showAt(std::string(kVerifyPage) + "?form=sign-in", fixture("signin-sign-in.html"));
  EXPECT_EQ(failure(signIn().findActiveWorkdayVerificationEmails()), kOpenMatchingVerificationPage);

  showAt(std::string(kVerifyPage) + "?notice=empty", noticeFor(""));
  EXPECT_EQ(failure(signIn().findActiveWorkdayVerificationEmails()), kEnterVerificationAddress);
  browser_->prompts().saveSharedWorkdaySignIn({"Shared@Example.org ", "Shared-Pass-1"});
  localService_.replyJson(200, R"({"found": false})");
  EXPECT_EQ(blockOn(signIn().findActiveWorkdayVerificationEmails()).recipient, "shared@example.org");

  browser_->preparation().isPreparingApplication = true;
  EXPECT_EQ(failure(signIn().findActiveWorkdayVerificationEmails()), kWaitForPreparation);
  browser_->preparation().isPreparingApplication = false;
  EXPECT_EQ(verificationRequests().size(), 3u) << "a refused search asks the inbox nothing";

  browser_->navigate(site("acme.wd5.myworkdayjobs.com/en-US/External/signin-verify-notice.html"));
  waitForPage(browser_, "signin-verify-notice.html");
  EXPECT_FALSE(signIn().activeWorkdayVerificationPage());
  EXPECT_EQ(failure(signIn().findActiveWorkdayVerificationEmails()), kOpenWorkdayVerificationPage);
}

// Tests completing a chosen e-mail: a choice the selection does not hold and a page that now waits
// for another address are refused silently without asking the inbox; a message the service no
// longer finds says so; a link to another tenant is not opened; the chosen link is opened, the site
// goes to its confirmation and the page it started from is opened again showing the sign-in form.
TEST_F(WorkdayVerificationTest, CompletesTheChosenEmail) {
  showAt(kVerifyPage, noticeFor("ada@example.org"));
  const auto selection = selectionOf({"m-1"}, "ada@example.org");
  EXPECT_EQ(failure(signIn().completeActiveGmailVerification("m-9", selection)), "cancelled");
  EXPECT_EQ(failure(signIn().completeActiveGmailVerification("m-1", selectionOf({"m-1"}, "other@example.org"))),
            "cancelled");
  EXPECT_TRUE(verificationRequests().empty());

  localService_.replyJson(200, R"({"found": false, "recipient": "ada@example.org"})");
  EXPECT_EQ(failure(signIn().completeActiveGmailVerification("m-1", selection)), kVerificationEmailGone);
  localService_.replyJson(200, R"({"found": true, "recipient": "ada@example.org",
    "url": "https://acme.wd5.myworkdayjobs.com/en-US/Other/activate/ACME-ACTIVATE-7F3K9Q2M"})");
  EXPECT_EQ(failure(signIn().completeActiveGmailVerification("m-1", selection)), kVerificationEmailGone);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(browser_->webView())), kVerifyPage) << "the link was not opened";

  pages_[kActivation] = "<p>Activating…</p><script>location.replace('" + std::string(kConfirmation) + "');</script>";
  pages_[kConfirmation] = "<h1>Your account is verified.</h1>";
  pages_[kVerifyPage] = fixture("signin-sign-in.html");  // what the page shows once the account is verified
  localService_.replyJson(200, R"({"found": true, "recipient": "ada@example.org", "url": ")" + std::string(kActivation) +
                                   R"("})");
  EXPECT_EQ(failure(signIn().completeActiveGmailVerification("m-1", selection)), "");
  const auto requests = verificationRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests.back().at("message_id"), "m-1");
  EXPECT_EQ(requests.back().at("recipient"), "ada@example.org");
  EXPECT_FALSE(requests.back().contains("list_choices"));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(browser_->webView())), kVerifyPage);
}

}  // namespace
}  // namespace tavix::testing
