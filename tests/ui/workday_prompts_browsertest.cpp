// Tests of the Workday sign-in popup and the verification-code popup as the browser column shows
// them: what each shows for its request, when its primary button is enabled, what it answers, the
// keyboard (focus in the first field, Return, Escape) and that typed secrets do not outlive it.
#include <functional>

#include "platform/async/spawn.h"
#include "ui/browser_column/browser_column.h"
#include "ui/popups/application_verification_popup.h"
#include "ui/popups/workday_sign_in_popup.h"

#include "app/widget_test_support.h"
#include "browser/browser_test_support.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "sites/workday_sign_in_site.h"
#include "ui/theme/app_theme.h"
#include "support/test_support/secrets.h"

namespace tavix::testing {
namespace {

// The creation test passes both lines to the sheet and expects the response to return them as the
// same list in the same order, although it works a single check button.
const std::vector<std::string> kAccountTerms = {"I agree to the candidate terms.", "I accept the privacy statement."};

// Runs the real BrowserColumn on the fixture's browser inside a plain window. A test raises a
// request with askSignIn or askCode, works the sheet's widgets by name, then reads the answer from
// the returned task. The request's slot in browser_->prompts() links the two sides: it is filled
// while an answer is awaited and emptied by the answer.
class WorkdayPromptTest : public BrowserFixture {
 protected:
  // Runs once before the first fixture object is built, which matters because front_ is a
  // Gtk::Window member and needs GTK to be initialised by then.
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  WorkdayPromptTest() {
    AppTheme::install();
    column_ = std::make_unique<BrowserColumn>(browser_);
    front_.set_default_size(900, 700);
    front_.add(*column_);
    front_.show_all();
    widget_test::runUntil([&] { return front_.get_mapped(); });
  }
  // Takes the column out of the window before destroying it, and destroys it here, while front_
  // and the base fixture's browser_ still exist.
  ~WorkdayPromptTest() override {
    front_.remove();
    column_.reset();
  }

  // The column creates and drops its sheets when it renders, so a test calls this after a request
  // or an answer before it looks at the sheet pointers.
  void render() {
    column_->render();
    widget_test::settle();
  }
  // Raises a sign-in prompt as the sign-in flow does and waits for its sheet.
  TaskHandle<WorkdaySignInResponse> askSignIn(WorkdayAccountMode mode, bool shared = false,
                                              std::vector<std::string> agreements = {}, bool canSwitch = false,
                                              std::string username = "") {
    // Spawned rather than awaited, because the request finishes only once the sheet is answered,
    // and it is the test that answers it. The caller gets the handle and reads the response from
    // it later.
    auto waiting = spawn(browser_->prompts().requestWorkdaySignIn(WorkdaySignInRequest::make(
        "https://acme.wd1.example", std::move(username), mode, canSwitch, std::move(agreements),
        "At least 8 characters.", shared)));
    // The slot has to hold the request before render(), or the column would have no sheet to build
    // and the pointer check below would fail.
    EXPECT_TRUE(waitUntil([&] { return browser_->prompts().workdaySignIn->has_value(); }));
    render();
    EXPECT_NE(column_->workdaySignInSheet(), nullptr);
    return waiting;
  }
  // Follows the same steps as askSignIn on the verification slot: spawn, wait for the request,
  // render, check the sheet. The request's texts are fixed because the tests vary only what is
  // typed.
  TaskHandle<ApplicationVerificationResponse> askCode() {
    auto waiting = spawn(browser_->prompts().requestApplicationVerification(
        ApplicationVerificationRequest::make("Acme", "https://acme.example", "Enter the code Acme sent you.")));
    EXPECT_TRUE(waitUntil([&] { return browser_->prompts().applicationVerification->has_value(); }));
    render();
    EXPECT_NE(column_->verificationSheet(), nullptr);
    return waiting;
  }
  // Dereferences the column's pointer, so it may be called only while a sheet is up; once a
  // request is answered and rendered, that pointer is null.
  Gtk::Window& signInSheet() { return *column_->workdaySignInSheet(); }
  template <class W = Gtk::Widget>
  W* inSignIn(const std::string& name) {
    return widget_test::find<W>(signInSheet(), name);
  }
  template <class W = Gtk::Widget>
  W* inCode(const std::string& name) {
    return widget_test::find<W>(*column_->verificationSheet(), name);
  }
  // A name that finds nothing counts as not shown, so EXPECT_FALSE(shown(...)) passes both for a
  // hidden widget and for one the popup never built. Only the widget's own visible flag is read: a
  // visible child of a hidden box still counts as shown.
  bool shown(Gtk::Widget* widget) { return widget != nullptr && widget->get_visible() && widget->get_parent(); }
  bool primaryEnabled() { return inSignIn<Gtk::Button>("workday.signIn.submit")->get_sensitive(); }
  // Replaces the whole text of the field. Tests read the primary button straight afterwards
  // without render(), so the popup has to update it in response to the change itself.
  void type(const std::string& name, const std::string& text) { inSignIn<Gtk::Entry>(name)->set_text(text); }
  // The key as the window gets it from the keyboard.
  static void press(Gtk::Window& window, guint keyval) {
    // Builds a bare key press with only the window and the key value set, so no modifier is held.
    // The window must already be realised, since its GdkWindow is used.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops the event's reference to its window. Without the extra reference taken
    // here, it would release one that the sheet still relies on.
    event->any.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    gtk_widget_event(GTK_WIDGET(window.gobj()), event);
    gdk_event_free(event);
  }
  // The first half of the key in the credential store; the second half is the site, or
  // "workday-shared" for the sign-in used with all employers.
  std::string scope() { return browser_->workdayCredentialScope(); }

  Gtk::Window front_;
  std::unique_ptr<BrowserColumn> column_;
};

TEST_F(WorkdayPromptTest, SignInTrimsTheEmailKeepsThePasswordAndSavesTheSharedSignInFirst) {
  auto waiting = askSignIn(WorkdayAccountMode::signIn);
  EXPECT_EQ(widget_test::labelText(signInSheet(), "workday.signIn.site"), "https://acme.wd1.example");
  EXPECT_EQ(signInSheet().get_focus(), inSignIn("workday.username")) << "the keyboard starts in the e-mail";
  EXPECT_FALSE(shown(inSignIn("workday.confirmPassword")));
  EXPECT_FALSE(shown(inSignIn("workday.terms")));
  EXPECT_FALSE(shown(inSignIn("workday.switchMode")));

  // Three spaces trim to nothing, so the button stays off even though the password is filled in.
  type("workday.username", "   ");
  type("workday.password", "secret");
  EXPECT_FALSE(primaryEnabled()) << "an e-mail of spaces";
  // activate() goes to the entry's handler and not through the button, so the popup must check for
  // itself that the answer is complete.
  inSignIn<Gtk::Entry>("workday.username")->activate();  // Return in the field
  EXPECT_TRUE(browser_->prompts().workdaySignIn->has_value()) << "Return does nothing while disabled";

  type("workday.username", " \n applicant@example.com \n");
  type("workday.password", " secret");
  EXPECT_TRUE(primaryEnabled());
  inSignIn<Gtk::Entry>("workday.password")->activate();
  // Checked before blockOn, so that a prompt left unanswered fails here instead of leaving the
  // test waiting for a response.
  ASSERT_FALSE(browser_->prompts().workdaySignIn->has_value());
  const auto response = blockOn(waiting.value());
  EXPECT_EQ(response.kind, WorkdaySignInResponse::Case::credential);
  EXPECT_EQ(response.credential, (WorkdayCredential{"applicant@example.com", " secret"}));
  EXPECT_TRUE(response.remember);
  EXPECT_EQ(fakes_->workdayCredentials->at(scope(), "workday-shared"), response.credential)
      << "\"for all Workday employers\" is on by default";
}

TEST_F(WorkdayPromptTest, CreatingAnAccountNeedsTheSameConfirmationAndTheAcceptedTerms) {
  auto waiting = askSignIn(WorkdayAccountMode::createAccount, false, kAccountTerms, true, "me@example.com");
  EXPECT_EQ(inSignIn<Gtk::Entry>("workday.username")->get_text(), "me@example.com");
  EXPECT_EQ(signInSheet().get_focus(), inSignIn("workday.password")) << "the e-mail is given: the password is next";
  EXPECT_EQ(widget_test::labelText(signInSheet(), "workday.passwordRequirements"), "At least 8 characters.");
  ASSERT_TRUE(shown(inSignIn("workday.terms")));
  auto* agreement = inSignIn<Gtk::CheckButton>("workday.agreement");
  EXPECT_TRUE(agreement->get_active()) << "the terms start accepted";
  EXPECT_EQ(inSignIn<Gtk::Button>("workday.switchMode")->get_label(), "Use an existing account instead");
  // Both boxes are turned off because they act in different places: this one decides whether the
  // popup writes the shared record, while "remember" is only passed on in the response.
  inSignIn<Gtk::CheckButton>("workday.reuseForAll")->set_active(false);
  inSignIn<Gtk::CheckButton>("workday.remember")->set_active(false);

  type("workday.password", "Secret-1");
  // The passwords are compared exactly, without the trimming the e-mail gets: "Secret-1 " does not
  // match "Secret-1".
  type("workday.confirmPassword", "Secret-1 ");
  EXPECT_FALSE(primaryEnabled()) << "a confirmation that differs by a trailing space";
  type("workday.confirmPassword", "Secret-1");
  EXPECT_TRUE(primaryEnabled());
  agreement->set_active(false);
  EXPECT_FALSE(primaryEnabled()) << "terms not accepted";
  agreement->set_active(true);
  inSignIn<Gtk::Button>("workday.signIn.submit")->clicked();
  ASSERT_FALSE(browser_->prompts().workdaySignIn->has_value());
  const auto response = blockOn(waiting.value());
  EXPECT_EQ(response.kind, WorkdaySignInResponse::Case::createAccount);
  EXPECT_EQ(response.agreements, kAccountTerms);
  EXPECT_FALSE(response.remember);
  EXPECT_TRUE(fakes_->workdayCredentials->records.empty()) << "no shared save when it is off";
}

TEST_F(WorkdayPromptTest, SharedModeHidesTheFieldsAndAnswersWithTheSharedSignIn) {
  const WorkdayCredential shared{"shared@example.com", "Shared-pass-1"};
  // Stored before the sheet is raised, because the primary button is expected to be on as soon as
  // the sheet is up.
  fakes_->workdayCredentials->records[{scope(), "workday-shared"}] = shared;
  auto waiting = askSignIn(WorkdayAccountMode::signIn, /*shared=*/true, {}, false, "shared@example.com");
  EXPECT_EQ(widget_test::labelText(signInSheet(), "workday.sharedLine"),
            "Using your saved Workday sign-in: shared@example.com");
  for (const char* hidden : {"workday.username", "workday.password", "workday.confirmPassword", "workday.reuseForAll",
                             "workday.remember"}) {
    EXPECT_FALSE(shown(inSignIn(hidden))) << hidden;
  }
  EXPECT_EQ(signInSheet().get_focus(), inSignIn("workday.signIn.submit")) << "nothing to type: the button is next";
  // A selectable GTK label selects its text when it takes the focus, so a selection here would
  // mean the focus had passed through the address.
  int start = 0;
  int end = 0;
  EXPECT_FALSE(inSignIn<Gtk::Label>("workday.signIn.site")->get_selection_bounds(start, end))
      << "the site's address shows selected";
  EXPECT_TRUE(primaryEnabled()) << "the stored shared sign-in is ready at once";
  inSignIn<Gtk::Button>("workday.signIn.submit")->clicked();
  ASSERT_FALSE(browser_->prompts().workdaySignIn->has_value());
  const auto response = blockOn(waiting.value());
  // Compared inside EXPECT_TRUE, so a failure prints the message and not the two credentials.
  EXPECT_TRUE(response.credential == shared) << "the answer is not the shared sign-in";
  EXPECT_TRUE(response.remember);
}

// Without a readable shared sign-in the shared sheet cannot answer with one: its primary button stays
// off, and the employer can still be skipped.
TEST_F(WorkdayPromptTest, SharedModeWithoutASavedSignInOnlySkips) {
  // The request names an e-mail but the store has no record for it; the name alone must not enable
  // the button.
  auto waiting = askSignIn(WorkdayAccountMode::signIn, /*shared=*/true, {}, false, "shared@example.com");
  EXPECT_FALSE(primaryEnabled());
  // clicked() emits the signal even on an insensitive button, so this reaches the popup's handler,
  // which has to refuse by itself.
  inSignIn<Gtk::Button>("workday.signIn.submit")->clicked();
  EXPECT_TRUE(browser_->prompts().workdaySignIn->has_value()) << "a disabled button answered";
  inSignIn<Gtk::Button>("workday.signIn.skip")->clicked();
  EXPECT_EQ(blockOn(waiting.value()).kind, WorkdaySignInResponse::Case::skip);
}

// An employer without account terms shows none and receives an empty list of agreements.
TEST_F(WorkdayPromptTest, AnAccountWithoutTermsShowsNoneAndAgreesToNothing) {
  auto waiting = askSignIn(WorkdayAccountMode::createAccount, false, {}, false, "me@example.com");
  EXPECT_FALSE(shown(inSignIn("workday.terms")));
  EXPECT_FALSE(shown(inSignIn("workday.agreement")));
  EXPECT_FALSE(shown(inSignIn("workday.switchMode"))) << "the page offers no other form";
  inSignIn<Gtk::CheckButton>("workday.reuseForAll")->set_active(false);
  type("workday.password", "Secret-1");
  type("workday.confirmPassword", "Secret-1");
  ASSERT_TRUE(primaryEnabled());
  inSignIn<Gtk::Button>("workday.signIn.submit")->clicked();
  const auto response = blockOn(waiting.value());
  EXPECT_EQ(response.kind, WorkdaySignInResponse::Case::createAccount);
  EXPECT_TRUE(response.agreements.empty());
}

TEST_F(WorkdayPromptTest, AFailedSharedSaveKeepsThePopupOpenWithTheMessage) {
  // The shared record is written before the request is answered, so a refused write leaves the
  // request pending and the user can try again.
  fakes_->workdayCredentials->failWrites = true;
  auto waiting = askSignIn(WorkdayAccountMode::signIn);
  EXPECT_FALSE(shown(inSignIn("workday.signIn.message")));
  type("workday.username", "applicant@example.com");
  type("workday.password", "secret");
  inSignIn<Gtk::Button>("workday.signIn.submit")->clicked();
  render();
  EXPECT_TRUE(browser_->prompts().workdaySignIn->has_value()) << "nothing was answered";
  ASSERT_NE(column_->workdaySignInSheet(), nullptr);
  auto* message = inSignIn<Gtk::Label>("workday.signIn.message");
  EXPECT_TRUE(shown(message));
  EXPECT_EQ(message->get_text(), "Could not save the shared Workday sign-in in Tavix. Try again.");
  EXPECT_TRUE(message->get_style_context()->has_class("coral-text"));
  EXPECT_TRUE(testing::sameSecret(inSignIn<Gtk::Entry>("workday.password")->get_text().raw(), "secret")) << "the typed values stay";

  // Escape skips the employer.
  press(signInSheet(), GDK_KEY_Escape);
  ASSERT_FALSE(browser_->prompts().workdaySignIn->has_value());
  EXPECT_EQ(blockOn(waiting.value()).kind, WorkdaySignInResponse::Case::skip);
}

TEST_F(WorkdayPromptTest, TheModeSwitchAnswersAndClosingClearsThePassword) {
  auto waiting = askSignIn(WorkdayAccountMode::signIn, false, {}, /*canSwitch=*/true);
  auto* popup = dynamic_cast<WorkdaySignInPopup*>(signInSheet().get_child());
  ASSERT_NE(popup, nullptr);
  type("workday.password", "typed secret");
  // The pointer stays usable after hide(), which takes the sheet off the screen without destroying
  // its widgets.
  auto* password = inSignIn<Gtk::Entry>("workday.password");
  // Hiding clears the password but answers nothing: the request is still pending, and the switch
  // button can answer it once the sheet is shown again.
  signInSheet().hide();
  EXPECT_TRUE(testing::sameSecret(password->get_text().raw(), "")) << "the password does not outlive the popup on screen";
  signInSheet().show();
  EXPECT_EQ(inSignIn<Gtk::Button>("workday.switchMode")->get_label(), "Create an account instead");
  inSignIn<Gtk::Button>("workday.switchMode")->clicked();
  ASSERT_FALSE(browser_->prompts().workdaySignIn->has_value());
  EXPECT_EQ(blockOn(waiting.value()).kind, WorkdaySignInResponse::Case::switchMode);
  render();
  EXPECT_EQ(column_->workdaySignInSheet(), nullptr);
}

struct CodeCase {
  const char* typed;
  const char* sent;  // "" when the verify button stays disabled
};

TEST_F(WorkdayPromptTest, TheVerificationCodeIsCleanedAndOnlyAValidOneIsSent) {
  // Spaces and hyphens are dropped, then 4 to 10 digits are accepted: "12-34-56" is sent as
  // "123456", "123" is one digit short and "12345678901" is one too long. A letter is not dropped
  // but makes the code invalid, as in "12a456".
  const CodeCase cases[] = {
      {"  123456 ", "123456"}, {"123 456", "123456"}, {"12-34-56", "123456"}, {"1234", "1234"},
      {"1234567890", "1234567890"}, {"123", ""}, {"12345678901", ""}, {"12a456", ""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.typed);
    auto waiting = askCode();
    Gtk::Window& sheet = *column_->verificationSheet();
    EXPECT_EQ(sheet.get_focus(), inCode("application.verification.code")) << "the keyboard starts in the code";
    EXPECT_EQ(widget_test::find<Gtk::Button>(sheet, "application.verification.submit")->get_label(),
              "Verify & continue");
    auto* code = inCode<Gtk::Entry>("application.verification.code");
    code->set_text(entry.typed);
    EXPECT_EQ(inCode<Gtk::Button>("application.verification.submit")->get_sensitive(), *entry.sent != '\0');
    code->activate();  // Return in the field
    if (*entry.sent != '\0') {
      // The field is read before render(), which takes the answered sheet down and could leave
      // this pointer dangling.
      EXPECT_EQ(code->get_text(), "");
      ASSERT_FALSE(browser_->prompts().applicationVerification->has_value());
      const auto response = blockOn(waiting.value());
      EXPECT_EQ(response.kind, ApplicationVerificationResponse::Case::code);
      EXPECT_EQ(response.code, entry.sent);
    } else {
      EXPECT_TRUE(browser_->prompts().applicationVerification->has_value()) << "Return sent nothing";
      inCode<Gtk::Button>("verification.code.skip")->clicked();
      EXPECT_EQ(code->get_text(), "") << "Keep in Review clears the field";
      ASSERT_FALSE(browser_->prompts().applicationVerification->has_value());
      EXPECT_EQ(blockOn(waiting.value()).kind, ApplicationVerificationResponse::Case::skip);
    }
    render();
    // The sheet must be gone before the next case, so that askCode finds the sheet of its own
    // request and not this one.
    EXPECT_EQ(column_->verificationSheet(), nullptr);
  }
}

// Tests the sheets the Workday sign-in driver raises on the tenant fixture (over https) for an
// applicant with an account there and no saved sign-in: the account-creation sheet first (the page
// offers no saved sign-in to try), where the applicant chooses the existing account, then the
// sign-in sheet, whose e-mail and password sign in; the tenant's own record holds that sign-in.
TEST_F(WorkdayPromptTest, TheSignInDriverRaisesTheSheetsAndSignsInWithWhatTheyAnswer) {
  const std::string email = "jordan.lee@example.org";
  const std::string password = "Jordan-Lee-2026!";
  const std::string host = "tavix-test.wd5.myworkdayjobs.com";
  const std::string apply = secureSite(host + "/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/");
  load(browser_, apply);
  // Creates the account through the fixture site's own endpoint from the loaded page. It is not
  // verified yet, so the link in the tenant's first mail is opened next.
  const json created = run(browser_,
                           "return await fixtureSite.post('accounts', {email, password, password_confirmation: password,"
                           " terms: true, return_to: location.pathname});",
                           {{"email", email}, {"password", password}});
  ASSERT_EQ(created.at("status"), 201) << created.dump();
  browser_->navigate(server_.record(host)["mails"][0]["verification"]["url"].get<std::string>());
  ASSERT_TRUE(waitUntil([&] { return server_.record(host)["accounts"][0]["verified"] == true; }));
  // Opening the verification link left the application page, and the driver is to start from
  // there.
  load(browser_, apply);
  ASSERT_TRUE(waitUntil([&] {  // the page titles its sign-in form once it drew it
    const char* title = webkit_web_view_get_title(browser_->webView());
    return title != nullptr && std::string(title).starts_with("Sign In");
  }));

  std::set<std::string> attempted;
  auto running = spawn(browser_->signIn().signInToWorkdayIfNeeded(browser_, attempted, [] {}));
  // Also stops waiting if the driver finishes without raising a sheet; the next assertion then
  // reports that at once instead of after a timeout.
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().workdaySignIn->has_value() || running.isDone(); }));
  ASSERT_FALSE(running.isDone());
  render();
  ASSERT_NE(column_->workdaySignInSheet(), nullptr);
  EXPECT_EQ(browser_->prompts().workdaySignIn.get()->mode, WorkdayAccountMode::createAccount);
  widget_test::screenshot(signInSheet(), "workday-sign-in-driver-account-sheet");
  // Copied before the click, because the answer empties the slot. The wait below compares ids to
  // tell the second request from the first.
  const std::string first = browser_->prompts().workdaySignIn.get()->id;
  inSignIn<Gtk::Button>("workday.switchMode")->clicked();

  ASSERT_TRUE(waitUntil([&] {
    const auto& shown = browser_->prompts().workdaySignIn.get();
    return (shown && shown->id != first) || running.isDone();
  }));
  ASSERT_FALSE(running.isDone());
  render();
  ASSERT_NE(column_->workdaySignInSheet(), nullptr);
  EXPECT_EQ(browser_->prompts().workdaySignIn.get()->mode, WorkdayAccountMode::signIn);
  widget_test::screenshot(signInSheet(), "workday-sign-in-driver-sign-in-sheet");
  // With sharing off, the sign-in is stored under this employer's own key, which the last check
  // looks up.
  inSignIn<Gtk::CheckButton>("workday.reuseForAll")->set_active(false);
  type("workday.username", email);
  type("workday.password", password);
  inSignIn<Gtk::Button>("workday.signIn.submit")->clicked();

  ASSERT_TRUE(waitUntil([&] { return running.isDone(); }, 90s));
  EXPECT_EQ(blockOn(running.value()), std::nullopt);
  render();
  EXPECT_EQ(column_->workdaySignInSheet(), nullptr) << "the sheet closed with the answer";
  const json record = server_.record(host);
  // Exactly one entry shows that the driver submitted the form once, without a repeated attempt.
  ASSERT_EQ(record["sign_ins"].size(), 1u) << record.dump(1);
  EXPECT_EQ(record["sign_ins"][0]["email"], email);
  // The key is derived from the application page's address, and the record is there because
  // "remember" was left at its default, on.
  EXPECT_EQ(fakes_->workdayCredentials->at(scope(), *WorkdaySignInSite::credentialSite(apply)),
            (WorkdayCredential{email, password}));
}

}  // namespace
}  // namespace tavix::testing
