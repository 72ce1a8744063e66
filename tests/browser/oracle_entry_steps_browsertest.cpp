// Tests of the Oracle identity step's entry on the fixture Oracle application: the e-mail step and
// the code step passed with the code read from the account's inbox (the Corvane stand-in's Gmail,
// fed by the fixture sites' mail spool), with the user's code through the verification-code prompt
// when the inbox gives none, and a wrong code refused as the site refuses it. What the site
// received is read from its own record.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>

#include "browser/browser_test_support.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/oracle_entry_steps.h"
#include "browser/sign_in/workday_sign_in.h"
#include "corvane_standin.h"
#include "oracle_fixture_copy.h"
#include "platform/async/spawn.h"
#include "platform_ui/web/worker_window.h"

namespace tavix::testing {
namespace {

// The employer whose requisitions the inbox lookup knows, and the fixture application served there.
constexpr const char* kOracleHost = "eeho.fa.us2.oraclecloud.com";
constexpr const char* kOracleApplication = "/hcmUI/CandidateExperience/en/sites/CX/job/2/";
// The stand-in's account without a cloud: its own address is the one its inbox holds mail for.
constexpr const char* kOracleAccountEmail = "avery.quinn@example.com";

class OracleEntryTest : public ::testing::Test {
 protected:
  OracleEntryTest() {
    Gtk::Main::init_gtkmm_internals();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    useHttpProxy(data, server_.proxyUri(), {"127.0.0.1", "localhost", "::1"});
    WebKitWebContext* context = makeWebContext(data);
    g_object_unref(data);
    store_ = WebsiteDataStore::make(context, /*persistent=*/false);
    g_object_unref(context);
    webkit_web_context_allow_tls_certificate_for_host(store_->context(), server_.tlsCertificate(), kOracleHost);
    fakes_->on.automaticCheckboxesEnabled = [] { return true; };
    browser_ = BrowserModel::create(corvane_.service(), fakes_->dependencies(), store_);
    window_.set_default_size(1100, 850);
    window_.show();
    moveWebView(browser_->webView(), window_);
    gtk_widget_show(GTK_WIDGET(browser_->webView()));
  }
  ~OracleEntryTest() override {
    if (Gtk::Widget* shown = window_.get_child()) gtk_container_remove(GTK_CONTAINER(window_.gobj()), shown->gobj());
  }

  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return runMainLoopUntil(done, timeout);
  }
  std::string address() {
    const char* uri = webkit_web_view_get_uri(browser_->webView());
    return uri ? uri : "";
  }
  // Waits until the page at an address ending in `path` finished loading.
  void waitForPage(const std::string& path) {
    ASSERT_TRUE(waitUntil([&] {
      return address().ends_with(path) && !browser_->isLoading.get() && browser_->applicationPageLoaded;
    })) << "the page " << path << " did not load; the tab shows " << address();
  }
  void openEmailStep() {
    browser_->navigate(std::string("https://") + kOracleHost + kOracleApplication + "apply/email/");
    waitForPage("/apply/email/");
  }
  void connectGmail() { blockOn(corvane_.service()->setGmailVerification(true, kOracleAccountEmail)); }
  json record() { return server_.record(kOracleHost); }
  std::string mailedCode() { return record()["mails"].back()["verification"]["code"]; }
  Task<OracleEntryOutcome> entry() {
    return handleOracleApplicationEntry(browser_, browser_, std::string(" ") + kOracleAccountEmail + "\n", progress_, [] {});
  }
  // Calls the entry pass after pass, as the preparation driver does while the page is an Oracle
  // page, until a call gives something else than `advanced`. As in the driver, a pass that the
  // page's own navigation cut short (the site moving on after a code while the pass read the page)
  // is followed by the next pass; any other failure ends the passes.
  Task<OracleEntryOutcome> passes() {
    for (;;) {
      while (browser_->isLoading.get()) co_await sleepFor(50ms);
      // Named outside the try: GCC 12 destroys the locals of a try block that holds a co_await
      // twice when the awaited task throws.
      Task<OracleEntryOutcome> pass = entry();
      std::optional<OracleEntryOutcome> outcome;
      std::exception_ptr failure;
      try {
        outcome = co_await std::move(pass);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure && !isPageChange(failure)) std::rethrow_exception(failure);
      if (outcome && outcome->kind != OracleEntryOutcome::Kind::advanced) co_return *outcome;
      co_await sleepFor(100ms);
    }
  }
  std::optional<ApplicationVerificationRequest> waitForPrompt() {
    EXPECT_TRUE(waitUntil([&] { return browser_->prompts().applicationVerification->has_value(); }))
        << "no verification-code prompt";
    return browser_->prompts().applicationVerification.get();
  }

  OracleFixtureCopy fixtures_{kOracleHost};
  FixtureServer server_{fixtures_.root, fixtures_.spool};
  CorvaneStandIn corvane_;
  std::shared_ptr<FakeBrowserDependencies> fakes_ = FakeBrowserDependencies::make();
  std::shared_ptr<WebsiteDataStore> store_;
  Gtk::OffscreenWindow window_;
  std::shared_ptr<BrowserModel> browser_;
  OracleEntryProgress progress_;
};

// Tests that the e-mail step and the code step pass with the code the employer mailed, read from
// the account's inbox, without asking the user: the site received the address once and signed the
// applicant in with its code.
TEST_F(OracleEntryTest, PassesWithTheCodeFromTheInbox) {
  connectGmail();
  openEmailStep();
  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::advanced());
  waitForPage("/apply/code/");
  ASSERT_TRUE(progress_.verificationRequest.has_value());
  EXPECT_EQ(progress_.verificationRequest->recipient(), kOracleAccountEmail);

  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::advanced());
  EXPECT_EQ(progress_.codeAttempts, 1);
  EXPECT_FALSE(browser_->prompts().applicationVerification->has_value());
  waitForPage("/apply/section/1/");
  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::unhandled()) << "the application form is no identity step";

  const json site = record();
  ASSERT_EQ(site["mails"].size(), 1u);
  EXPECT_EQ(site["mails"][0]["to"], kOracleAccountEmail);
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["sign_ins"][0]["email"], kOracleAccountEmail);
  EXPECT_EQ(site["sign_ins"][0]["method"], "code");
  EXPECT_TRUE(site["refusals"].empty()) << site["refusals"].dump(1);
}

// Tests that without a code in the inbox (Gmail not connected) the user is asked through the
// prompt, and the code they type, with a blank and a hyphen, signs the applicant in.
TEST_F(OracleEntryTest, AsksTheUserWhenTheInboxHasNoCode) {
  openEmailStep();
  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::advanced());
  waitForPage("/apply/code/");
  browser_->selectedJob = jobAt("oracle-2", address());

  auto pass = spawn(entry());
  const auto prompt = waitForPrompt();
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->employer, "Example Careers");
  EXPECT_EQ(prompt->origin, std::string("https://") + kOracleHost);
  EXPECT_EQ(prompt->message, kOracleCodePromptMessage);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), kOracleWaitingForCode);
  const std::string code = mailedCode();
  browser_->prompts().submitApplicationVerification(prompt->id, "12");  // too short: the prompt stays
  EXPECT_TRUE(browser_->prompts().applicationVerification->has_value());
  browser_->prompts().submitApplicationVerification(prompt->id, code.substr(0, 3) + " -" + code.substr(3));
  EXPECT_EQ(blockOn(pass.value()), OracleEntryOutcome::advanced());
  EXPECT_EQ(progress_.codeAttempts, 2) << "the inbox lookup counts as the first attempt";
  waitForPage("/apply/section/1/");

  const json site = record();
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["sign_ins"][0]["method"], "code");
  EXPECT_TRUE(site["refusals"].empty()) << site["refusals"].dump(1);
}

// Tests that a wrong code is refused as the site refuses it: the site records the refusal and signs
// no one in, the prompt comes back with the site's own error text, and the right code then passes.
TEST_F(OracleEntryTest, AWrongCodeIsRefusedAsTheSiteRefusesIt) {
  openEmailStep();
  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::advanced());
  waitForPage("/apply/code/");

  auto run = spawn(passes());
  auto prompt = waitForPrompt();
  ASSERT_TRUE(prompt);
  const std::string code = mailedCode();
  browser_->prompts().submitApplicationVerification(prompt->id, code == "000000" ? "111111" : "000000");
  ASSERT_TRUE(waitUntil([&] { return record()["refusals"].size() == 1; })) << record().dump(1);
  EXPECT_EQ(record()["refusals"][0]["action"], "check-code");
  EXPECT_TRUE(record()["sign_ins"].empty());

  ASSERT_TRUE(waitUntil([&] {
    const auto& shown = browser_->prompts().applicationVerification.get();
    return shown && shown->id != prompt->id;
  })) << "no second prompt";
  prompt = browser_->prompts().applicationVerification.get();
  EXPECT_NE(prompt->message.find("incorrect"), std::string::npos) << prompt->message;
  browser_->prompts().submitApplicationVerification(prompt->id, code);
  EXPECT_EQ(blockOn(run.value()), OracleEntryOutcome::unhandled()) << "the application form follows";
  EXPECT_TRUE(address().ends_with("/apply/section/1/")) << address();
  EXPECT_EQ(progress_.codeAttempts, 3);
  const json site = record();
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["refusals"].size(), 1u);
}

// Tests that terms the consent rule leaves to the user stop the e-mail step with their own words,
// after the address was typed, and that no code was asked of the site.
TEST_F(OracleEntryTest, NamesTheTermsTheUserAccepts) {
  fakes_->on.automaticCheckboxesEnabled = [] { return false; };
  openEmailStep();
  const OracleEntryOutcome outcome = blockOn(entry());
  EXPECT_EQ(outcome, OracleEntryOutcome::needsUser(oracleTermsRefused("I agree with the terms and conditions")));
  EXPECT_EQ(blockOn(browser_->callInMainFrame("return document.getElementById('email').value;")), kOracleAccountEmail);
  EXPECT_TRUE(record()["mails"].empty());
}

// Tests the ways the code step stops for the user: a batch worker never prompts, Skip keeps the
// application in Review, a withdrawn prompt cancels the run, and a page that moves on does not.
TEST_F(OracleEntryTest, StopsForTheUser) {
  openEmailStep();
  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::advanced());
  waitForPage("/apply/code/");

  browser_->signIn().defersAutoApplyPrompts = true;
  EXPECT_EQ(blockOn(entry()), OracleEntryOutcome::needsUser(kOracleCodeDeferred));
  EXPECT_FALSE(browser_->prompts().applicationVerification->has_value());
  browser_->signIn().defersAutoApplyPrompts = false;

  auto skipped = spawn(entry());
  ASSERT_TRUE(waitForPrompt());
  browser_->prompts().skipApplicationVerification();
  EXPECT_EQ(blockOn(skipped.value()), OracleEntryOutcome::needsUser(kOracleCodeSkipped));

  auto withdrawn = spawn(entry());
  ASSERT_TRUE(waitForPrompt());
  browser_->prompts().resolveApplicationVerification(ApplicationVerificationResponse::cancelled());
  EXPECT_THROW(blockOn(withdrawn.value()), CancellationError);
  EXPECT_TRUE(record()["sign_ins"].empty());

  // A page that moves on takes the prompt down with it: no stop, the next pass looks at the new page.
  auto moved = spawn(entry());
  ASSERT_TRUE(waitForPrompt());
  openEmailStep();
  EXPECT_EQ(blockOn(moved.value()), OracleEntryOutcome::advanced());
  EXPECT_FALSE(browser_->prompts().applicationVerification->has_value());
}

}  // namespace
}  // namespace tavix::testing
