// Tests of the Workday sign-in driver on the Workday tenant fixture over https, with the Corvane
// stand-in's Gmail inbox reading the mail the tenant sends: signing in with the saved shared
// sign-in, creating the account under its terms and verifying it through the inbox, a wrong saved
// password, an expired verification link, an outage of the site and the employers set aside. What
// the tenant received is read from its own record.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "browser/browser_test_support.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "browser/corvane_standin.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/sign_in/workday_sign_in_run.h"
#include "service/desktop_service.h"
#include "sites/workday_sign_in_site.h"
#include "vault/workday_account_terms_store.h"

namespace tavix::testing {
namespace {

constexpr const char* kHost = "tavix-test.wd5.myworkdayjobs.com";
constexpr const char* kApplyPath = "tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/";
// The stand-in's account when it runs without a cloud: its inbox holds the mail sent to this address.
constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kPassword = "Avery-Quinn-2026!";
constexpr const char* kTerms = "Yes, I have read and consent to the Terms and Conditions";

// The tenant's page titles its sign-in form "Sign In - <job>" once it drew it.
bool showsSignIn(const std::shared_ptr<BrowserModel>& tab) {
  const char* title = webkit_web_view_get_title(tab->webView());
  return title != nullptr && std::string(title).starts_with("Sign In");
}

class WorkdaySignInDriverTest : public BrowserFixture {
 protected:
  WorkdaySignInDriverTest() : BrowserFixture(freshMailSpool()) {
    terms_ = std::make_shared<WorkdayAccountTermsStore>(termsFolder(), &WorkdaySignInSite::credentialSite);
    fakes_->on.automaticCheckboxesEnabled = [] { return false; };
    BrowserDependencies dependencies = fakes_->dependencies();
    dependencies.workdayAccountTerms = terms_;
    driver_ = BrowserModel::create(inbox_.service(), dependencies, store_);
    show(driver_);
    apply_ = secureSite(kApplyPath);
    site_ = *WorkdaySignInSite::credentialSite(apply_);
    scope_ = driver_->workdayCredentialScope();
  }
  ~WorkdaySignInDriverTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(server_.sites().mailSpool().parent_path(), ignored);
  }

  json record() { return server_.record(kHost); }
  std::filesystem::path termsFolder() { return server_.sites().mailSpool().parent_path() / "terms"; }
  MemoryWorkdayCredentials& vault() { return *fakes_->workdayCredentials; }
  void connectGmail() { blockOn(inbox_.service()->setGmailVerification(true, kEmail)); }

  // The account a person made on the tenant earlier, verified through its link unless `verified` is false.
  void existingAccount(const std::string& password, bool verified = true) {
    openApplication();
    const json created = run(driver_,
                             "return await fixtureSite.post('accounts', {email, password, password_confirmation: password,"
                             " terms: true, return_to: location.pathname, confirm_path: '/en-US/careers/login/ok'});",
                             {{"email", kEmail}, {"password", password}});
    ASSERT_EQ(created.at("status"), 201) << created.dump();
    if (!verified) return;
    driver_->navigate(record()["mails"].back()["verification"]["url"].get<std::string>());
    waitForPage(driver_, "/login/ok");
    ASSERT_EQ(record()["accounts"][0]["verified"], true);
  }

  // Opens the application and waits for its account wall (the page draws it after asking the site
  // for its session).
  void openApplication() {
    load(driver_, apply_);
    ASSERT_TRUE(waitUntil([&] { return showsSignIn(driver_); })) << "the account wall did not show";
  }

  TaskHandle<std::optional<std::string>> startDriver() {
    return spawn(driver_->signIn().signInToWorkdayIfNeeded(driver_, attempted_, [] {}));
  }
  // The driver's result once it ended; every sign-in prompt it raised meanwhile is in `prompts_`.
  std::optional<std::string> resultOf(const TaskHandle<std::optional<std::string>>& running) {
    EXPECT_TRUE(waitUntil([&] { return notePrompt(), running.isDone(); }, 150s)) << "the driver did not end";
    return blockOn(running.value());
  }
  // Waits for the next sign-in prompt the driver raises.
  WorkdaySignInRequest nextPrompt(const TaskHandle<std::optional<std::string>>& running) {
    const std::size_t before = prompts_.size();
    EXPECT_TRUE(waitUntil([&] { return notePrompt(), prompts_.size() > before || running.isDone(); }, 90s));
    if (prompts_.size() == before) throw std::runtime_error("no sign-in prompt was raised");
    return *driver_->prompts().workdaySignIn.get();
  }
  void notePrompt() {
    if (const auto& shown = driver_->prompts().workdaySignIn.get()) {
      if (prompts_.empty() || prompts_.back().id != shown->id) prompts_.push_back(*shown);
    }
  }
  // Whether the tab comes to the application's first step (the driver may end as its page loads).
  bool showsFirstStep() {
    return waitUntil([&] {
      const char* title = webkit_web_view_get_title(driver_->webView());
      return title && std::string_view(title).starts_with("My Information");
    }, 30s);
  }

  CorvaneStandIn inbox_;
  std::shared_ptr<WorkdayAccountTermsStore> terms_;
  std::shared_ptr<BrowserModel> driver_;
  std::string apply_;
  std::string site_;
  std::string scope_;
  std::set<std::string> attempted_;
  std::vector<WorkdaySignInRequest> prompts_;
};

// Tests signing in with the saved shared sign-in: the page is an account step before and the
// application's first step after; the tenant records one sign-in of the shared address, and the
// sign-in is saved for this employer.
TEST_F(WorkdaySignInDriverTest, SignsInWithTheSavedSharedSignIn) {
  existingAccount(kPassword);
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({kEmail, kPassword}));
  openApplication();
  EXPECT_TRUE(blockOn(driver_->signIn().hasNativeWorkdayAccountStep()));

  EXPECT_EQ(resultOf(startDriver()), std::nullopt);
  EXPECT_TRUE(prompts_.empty());
  ASSERT_EQ(record()["sign_ins"].size(), 1u) << record().dump(1);
  EXPECT_EQ(record()["sign_ins"][0]["email"], kEmail);
  EXPECT_TRUE(record()["refusals"].empty()) << record()["refusals"].dump(1);
  EXPECT_TRUE(showsFirstStep());
  EXPECT_FALSE(blockOn(driver_->signIn().hasNativeWorkdayAccountStep()));
  EXPECT_EQ(vault().at(scope_, site_), (WorkdayCredential{kEmail, kPassword}));
  EXPECT_EQ(driver_->prompts().savedWorkdaySites.get(), std::vector<std::string>{site_});
  EXPECT_TRUE(attempted_.contains(site_));
}

// Tests an employer without an account: the shared sign-in is refused, the page switches to
// account creation and the user approves its terms in the prompt; the account is created, its
// e-mail found in the Gmail inbox, its link opened, and the driver ends signed in with the new
// account, the terms approval kept for next time.
TEST_F(WorkdaySignInDriverTest, CreatesTheAccountUnderItsTermsAndVerifiesItThroughTheInbox) {
  connectGmail();
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({kEmail, kPassword}));
  openApplication();

  const auto running = startDriver();
  const WorkdaySignInRequest asked = nextPrompt(running);
  EXPECT_EQ(asked.mode, WorkdayAccountMode::createAccount);
  EXPECT_EQ(asked.origin, site_);
  EXPECT_EQ(asked.username, kEmail);
  EXPECT_TRUE(asked.usesSharedCredential);
  EXPECT_TRUE(asked.canSwitch);
  EXPECT_EQ(asked.agreements, std::vector<std::string>{kTerms});
  EXPECT_THAT(asked.passwordRequirements, ::testing::HasSubstr("A special character"));
  EXPECT_EQ(driver_->preparation().preparationMessage.get(), "Workday needs an account for this employer…");
  driver_->prompts().submitWorkdayAccount(asked.id, {kEmail, kPassword}, true, asked.agreements);

  EXPECT_EQ(resultOf(running), std::nullopt);
  EXPECT_EQ(prompts_.size(), 1u);
  const json site = record();
  ASSERT_EQ(site["accounts"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["accounts"][0]["email"], kEmail);
  EXPECT_EQ(site["accounts"][0]["terms_accepted"], true);
  EXPECT_EQ(site["accounts"][0]["verified"], true);
  EXPECT_EQ(site["mails"].size(), 1u);
  EXPECT_EQ(site["verifications"].size(), 1u);
  ASSERT_EQ(site["sign_ins"].size(), 1u);
  EXPECT_EQ(site["sign_ins"][0]["email"], kEmail);
  ASSERT_EQ(site["refusals"].size(), 1u) << "only the shared sign-in before the account existed";
  EXPECT_EQ(site["refusals"][0]["action"], "sign-in");
  EXPECT_TRUE(showsFirstStep());
  EXPECT_EQ(vault().at(scope_, site_), (WorkdayCredential{kEmail, kPassword}));
  EXPECT_TRUE(attempted_.contains(site_ + "|email-verification"));
  int receipts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(termsFolder())) receipts += entry.is_regular_file();
  EXPECT_EQ(receipts, 1) << "the approval of the terms is kept";
}

// Tests a new account whose employer e-mail verification was never switched on (the stand-in's
// inbox is set up, the account has not enabled verification): the account is created, the tenant's
// mail waits unread, and the driver's message says where to switch verification on instead of
// calling Gmail unavailable.
TEST_F(WorkdaySignInDriverTest, VerificationSwitchedOffLeadsToTheInboxSwitch) {
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({kEmail, kPassword}));
  openApplication();

  const auto running = startDriver();
  const WorkdaySignInRequest asked = nextPrompt(running);
  ASSERT_EQ(asked.mode, WorkdayAccountMode::createAccount);
  driver_->prompts().submitWorkdayAccount(asked.id, {kEmail, kPassword}, true, asked.agreements);

  EXPECT_EQ(resultOf(running), std::optional<std::string>(sign_in_driver::kGmailVerificationOff));
  const json site = record();
  ASSERT_EQ(site["accounts"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["accounts"][0]["verified"], false);
  EXPECT_TRUE(site["verifications"].empty()) << "no link was opened";
  const std::optional<GmailInbox>& inbox = inbox_.service()->gmailInbox.get();
  ASSERT_TRUE(inbox.has_value());
  EXPECT_NE(inbox->connection.verificationAvailable, std::optional<bool>(true));
}

// Tests that inspecting a sign-in form the login script cannot account for keeps the script's flags
// in the structure diagnostics under the employer's host, while they are on, and writes nothing
// while they are off; the inspection itself answers "unsupported" either way.
TEST_F(WorkdaySignInDriverTest, AnUnsupportedFormIsKeptInTheStructureDiagnostics) {
  const auto previous = Bundle::mainShared();
  struct RestoreBundle {  // later tests must see the original bundle even when an assertion throws
    std::shared_ptr<const Bundle> bundle;
    ~RestoreBundle() { Bundle::setMain(bundle); }
  } restore{previous};
  const std::filesystem::path bundleFolder = server_.sites().mailSpool().parent_path() / "bundle";
  std::filesystem::create_directories(bundleFolder);
  const std::filesystem::path file = folders::home() / ".corvane" / "diagnostics" / "workday-navigation.json";
  std::filesystem::remove(file);
  openApplication();
  run(driver_,
      "document.body.innerHTML = '<form><label for=e>Email</label><input id=e type=email>"
      "<label for=p>Password</label><input id=p type=password><label for=n>Employee number</label>"
      "<input id=n required><button type=submit>Sign In</button></form>'; return true;");
  const std::string origin = std::string("https://") + kHost;
  const std::string phase = std::string("auth-inspection-unsupported-") + kHost;
  struct Case {
    const char* name;
    const char* info;
    std::size_t records;
  };
  const Case cases[] = {
      {"diagnostics off", R"({"TavixWorkdayStructureDiagnostics": false})", 0},
      {"diagnostics on", R"({"TavixWorkdayStructureDiagnostics": true})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::writeAtomically(bundleFolder / "Info.json", c.info);
    Bundle::setMain(std::make_shared<const Bundle>(bundleFolder, false));
    EXPECT_EQ(blockOn(driver_->signIn().inspectWorkdayLogin(origin)).state, "unsupported");
    const json records = json::parse(files::readFileIfExists(file).value_or("[]"));
    ASSERT_EQ(records.size(), c.records) << records.dump(1);
    if (c.records == 0) continue;
    EXPECT_EQ(records.back().at("phase"), phase);
    EXPECT_EQ(records.back().at("flags").at("unknownRequired"), true) << records.dump(1);
  }
}

// Tests a saved sign-in whose password the employer no longer takes: the employer's own saved
// sign-in is removed (the shared one, which other employers use, stays), the user is asked once for
// this employer's sign-in, and the password the user gives signs in and is saved in its place.
TEST_F(WorkdaySignInDriverTest, AWrongSavedPasswordAsksTheUserOnceAndUsesTheAnswer) {
  existingAccount(kPassword);
  const WorkdayCredential outdated{kEmail, "Avery-Quinn-2025!"};
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn(outdated));
  vault().write(outdated, scope_, site_);
  openApplication();

  const auto running = startDriver();
  const WorkdaySignInRequest asked = nextPrompt(running);
  EXPECT_EQ(asked.mode, WorkdayAccountMode::signIn);
  EXPECT_EQ(asked.username, kEmail);
  EXPECT_TRUE(asked.canSwitch) << "the user may still choose to create an account";
  EXPECT_FALSE(asked.usesSharedCredential) << "the user types the password: the saved one was refused";
  EXPECT_FALSE(vault().records.contains({scope_, site_})) << "the refused sign-in of the employer is gone";
  EXPECT_EQ(vault().at(scope_, kSharedWorkdayOrigin), outdated) << "the shared sign-in stays";
  driver_->prompts().submitWorkdaySignIn(asked.id, {kEmail, kPassword}, true);

  EXPECT_EQ(resultOf(running), std::nullopt);
  EXPECT_EQ(prompts_.size(), 1u);
  const json site = record();
  ASSERT_EQ(site["refusals"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["refusals"][0]["action"], "sign-in");
  EXPECT_EQ(site["refusals"][0]["reason"], "Wrong email address or password.");
  ASSERT_EQ(site["sign_ins"].size(), 1u);
  EXPECT_EQ(site["sign_ins"][0]["email"], kEmail);
  EXPECT_TRUE(showsFirstStep());
  EXPECT_EQ(vault().at(scope_, site_), (WorkdayCredential{kEmail, kPassword}));
  EXPECT_EQ(vault().at(scope_, kSharedWorkdayOrigin), outdated);
}

// Tests an account whose verification e-mail expired before it was used: signing in shows the
// verification notice, the inbox holds only the expired link, so the driver asks the tenant once
// for a new e-mail (a native click on its resend control), opens the new link and signs in.
TEST_F(WorkdaySignInDriverTest, AnExpiredVerificationLinkIsResentOnce) {
  connectGmail();
  server_.sites().advanceClock(-std::chrono::seconds(31 * 60));
  existingAccount(kPassword, /*verified=*/false);
  server_.sites().advanceClock(std::chrono::seconds(31 * 60));
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({kEmail, kPassword}));
  openApplication();

  EXPECT_EQ(resultOf(startDriver()), std::nullopt);
  EXPECT_TRUE(prompts_.empty());
  const json site = record();
  ASSERT_EQ(site["mails"].size(), 2u) << "one new e-mail was asked for: " << site["mails"].dump(1);
  EXPECT_EQ(site["mails"][1]["to"], kEmail);
  EXPECT_EQ(site["verifications"].size(), 1u);
  EXPECT_EQ(site["accounts"][0]["verified"], true);
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["sign_ins"][0]["email"], kEmail);
  ASSERT_EQ(site["refusals"].size(), 1u) << site["refusals"].dump(1);
  EXPECT_EQ(site["refusals"][0]["reason"], "Verify your account before you sign in.");
  EXPECT_TRUE(showsFirstStep());
}

// Tests a tenant whose sign-in fails as the site is in trouble: the error does not say that the
// e-mail or password is wrong, so the saved sign-ins stay, no account is created, and the employer
// is set aside for the rest of the run.
TEST_F(WorkdaySignInDriverTest, ASiteOutageCostsNoSavedSignIn) {
  existingAccount(kPassword);
  const WorkdayCredential signIn{kEmail, kPassword};
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn(signIn));
  vault().write(signIn, scope_, site_);
  server_.sites().failSignIns(kHost, "Sign in failed: the service is temporarily unavailable. Try again later.");
  openApplication();

  EXPECT_EQ(resultOf(startDriver()), "Workday sign-in did not succeed. Saved in Review; continuing with the other jobs.");
  EXPECT_TRUE(prompts_.empty());
  const json site = record();
  ASSERT_EQ(site["refusals"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["refusals"][0]["action"], "sign-in");
  EXPECT_TRUE(site["sign_ins"].empty());
  EXPECT_EQ(site["accounts"].size(), 1u) << "no second account was asked for";
  EXPECT_EQ(vault().at(scope_, site_), signIn);
  EXPECT_EQ(vault().at(scope_, kSharedWorkdayOrigin), signIn);
  EXPECT_TRUE(driver_->prompts().unavailableWorkdaySites.contains(site_));
}

// Tests the employers the driver leaves alone: one already set aside in this browser, and one met
// by a batch's hidden worker, which parks the job instead of asking (and then sets it aside). The
// tenant receives nothing.
TEST_F(WorkdaySignInDriverTest, AnEmployerSetAsideIsSkippedWithItsMessage) {
  struct Case {
    const char* name;
    bool setAside;
    bool defers;
    const char* message;
  };
  const Case cases[] = {
      {"set aside earlier", true, false,
       "Workday authentication was already attempted or skipped for this employer. Saved in Review."},
      {"a worker that defers prompts (no saved sign-in: the account form and its terms)", false, true,
       "Workday account creation needs your review of this employer’s account terms. Saved in Review; continuing with "
       "the other jobs."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    attempted_.clear();
    prompts_.clear();
    driver_->prompts().unavailableWorkdaySites.clear();
    if (test.setAside) driver_->prompts().unavailableWorkdaySites.insert(site_);
    driver_->signIn().defersAutoApplyPrompts = test.defers;
    openApplication();
    EXPECT_EQ(resultOf(startDriver()), test.message);
    EXPECT_TRUE(prompts_.empty());
    EXPECT_TRUE(driver_->prompts().unavailableWorkdaySites.contains(site_));
    EXPECT_EQ(resultOf(startDriver()),
              "Workday authentication was already attempted or skipped for this employer. Saved in Review.");
  }
  const json site = record();
  EXPECT_TRUE(site["accounts"].empty());
  EXPECT_TRUE(site["sign_ins"].empty());
  EXPECT_TRUE(site["refusals"].empty()) << site["refusals"].dump(1);
}

// Tests that the password does not leave in an error: a page whose password field throws with the
// value typed into it ends the sign-in with the page's message, the password masked, and the
// tenant receives no sign-in.
TEST_F(WorkdaySignInDriverTest, APasswordNeverLeavesInAnError) {
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({kEmail, kPassword}));
  openApplication();
  run(driver_,
      "const field = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');"
      "Object.defineProperty(HTMLInputElement.prototype, 'value', {configurable: true, get() { return field.get.call(this); },"
      "  set(value) { if (this.type === 'password') throw new Error('refused the value ' + value); field.set.call(this, value); }});"
      "return true;");
  std::vector<std::string> diagnosed;
  fakes_->on.recordNativeDiagnostic = [&](const std::string&, const std::string&, std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
      diagnosed.push_back(thrown.what());
    }
  };

  const auto running = startDriver();
  ASSERT_TRUE(waitUntil([&] { return running.isDone(); }, 90s));
  const std::string message = failureOf(running.value());
  EXPECT_THAT(message, ::testing::HasSubstr("refused the value"));
  EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(kPassword)));
  for (const auto& text : diagnosed) EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr(kPassword)));
  EXPECT_TRUE(record()["sign_ins"].empty());
  EXPECT_TRUE(attempted_.contains(site_));
}

// The account wall as other tenants draw it: its submit buttons under transparent layers that take
// the clicks (each layer and its button one control), the notice that a link was e-mailed in other
// words, a sign-in answering after 1.8 s with its button switched off meanwhile, the e-mailed link
// coming straight back to the application's sign-in, or landing on an "account verified" page of
// other words and path whose Sign In link leads back. On each the account is created under its
// terms, verified through its e-mailed link and signed in.
class WorkdayAccountWallDrawnElsewhere : public WorkdaySignInDriverTest,
                                         public ::testing::WithParamInterface<const char*> {};

TEST_P(WorkdayAccountWallDrawnElsewhere, CreatesVerifiesAndSignsIn) {
  connectGmail();
  ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({kEmail, kPassword}));
  load(driver_, apply_);
  run(driver_, "document.cookie = 'fixtureSiteVariant=' + variant + '; path=/'; return true;", {{"variant", GetParam()}});
  openApplication();

  const auto running = startDriver();
  const WorkdaySignInRequest asked = nextPrompt(running);
  ASSERT_EQ(asked.mode, WorkdayAccountMode::createAccount);
  driver_->prompts().submitWorkdayAccount(asked.id, {kEmail, kPassword}, true, asked.agreements);

  EXPECT_EQ(resultOf(running), std::nullopt);
  const json site = record();
  ASSERT_EQ(site["accounts"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["accounts"][0]["verified"], true);
  EXPECT_EQ(site["verifications"].size(), 1u);
  ASSERT_EQ(site["sign_ins"].size(), 1u) << site.dump(1);
  EXPECT_EQ(site["sign_ins"][0]["email"], kEmail);
  EXPECT_TRUE(showsFirstStep());
}

INSTANTIATE_TEST_SUITE_P(Renderings, WorkdayAccountWallDrawnElsewhere,
                         ::testing::Values("click-filter", "sent-wording", "slow-sign-in", "link-returns",
                                           "verified-elsewhere"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c) {
                             if (*c != '-') name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace tavix::testing
