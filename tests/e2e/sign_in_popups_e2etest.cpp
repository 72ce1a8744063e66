// The employer prompts in the running app: while a Workday application is open in a tab, the
// browser that prepares it asks for an account on the employer's site and then for an e-mail code,
// as the sign-in and entry flows do.
// The application's own window presents each sheet over the workspace; the user answers by typing
// and pressing Return, and the waiting flow receives exactly that answer. The new pair becomes the
// shared Workday sign-in that the Context panel lists.
#include <gmock/gmock.h>

#include "browser/prompts/browser_prompts.h"
#include "e2e/e2e_support.h"
#include "support/test_support/secrets.h"

namespace tavix {
namespace {

using namespace e2e;

constexpr const char* kPromptsEmail = "nora.lindqvist@example.net";
constexpr const char* kEmployerSite = "https://acme.wd5.myworkdayjobs.com";

struct EmployerPrompts : Journey {
  void SetUp() override {
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kPromptsEmail, kPassword);
    launch();
  }

  // The on-screen sheet whose content carries `name`, or none.
  static Gtk::Window* sheetShowing(const std::string& name) {
    for (auto* sheet : windowsOnScreen()) {
      if (find(*sheet, name)) return sheet;
    }
    return nullptr;
  }

  // Types `text` into the entry as keystrokes would leave it, then presses Return in it.
  static void typeAndReturn(Gtk::Entry& entry, const std::string& text) {
    entry.grab_focus();
    entry.set_text(text);
    settle();
    pressKey(entry, GDK_KEY_Return);
  }
};

TEST_F(EmployerPrompts, AccountAndCodeSheetsAnswerTheWaitingPreparation) {
  ASSERT_NO_FATAL_FAILURE(signIn(kPromptsEmail));
  ASSERT_NO_FATAL_FAILURE(waitForDemoQueue());
  ASSERT_NO_FATAL_FAILURE(addJobByLink(kWorkdayPosting));
  // The browser that prepares applications asks; the tab it prepares shows the employer's page.
  auto driver = workspace()->mainBrowser();
  ASSERT_EQ(shownTab()->tabOwner(), driver);

  // ---- The employer wants a new account: the sheet shows the site, its terms and requirements ----
  const std::vector<std::string> terms = {"Acme candidate privacy terms (version 4).",
                                          "Acme talent community notices."};
  auto account = spawn(driver->prompts().requestWorkdaySignIn(WorkdaySignInRequest::make(
      kEmployerSite, "", WorkdayAccountMode::createAccount, true, terms,
      "At least 8 characters, one number and one symbol.", false)));
  Gtk::Window* sheet = nullptr;
  ASSERT_TRUE(runUntil([&] { return (sheet = sheetShowing("workday.signIn")) != nullptr; }));
  EXPECT_TRUE(sheet->get_modal());
  EXPECT_EQ(sheet->get_transient_for(), &window());
  for (const char* text : {"Create a Workday account", kEmployerSite, terms[0].c_str(), terms[1].c_str(),
                           "At least 8 characters, one number and one symbol.",
                           "Create account & continue accepts these account terms."}) {
    EXPECT_TRUE(showsText(*sheet, text)) << text;
  }
  auto* username = find<Gtk::Entry>(*sheet, "workday.username");
  ASSERT_NE(username, nullptr);
  EXPECT_EQ(sheet->get_focus(), username) << "the e-mail field takes the first keystroke";
  screenshot(*sheet, "e2e-workday-account-sheet");

  // The e-mail arrives with stray white space; the password keeps its own leading space.
  username->set_text("  Nora.Lindqvist@example.net \n");
  find<Gtk::Entry>(*sheet, "workday.password")->set_text(" Fjord-Light#2026");
  auto* confirmation = find<Gtk::Entry>(*sheet, "workday.confirmPassword");
  ASSERT_NO_FATAL_FAILURE(typeAndReturn(*confirmation, " Fjord-Light#2026"));
  ASSERT_TRUE(runUntil([&] { return account.isDone(); })) << "the sheet did not answer";
  const WorkdaySignInResponse answer = blockOn(account.value());
  EXPECT_EQ(answer.kind, WorkdaySignInResponse::Case::createAccount);
  EXPECT_EQ(answer.credential.username, "Nora.Lindqvist@example.net");
  EXPECT_TRUE(testing::sameSecret(answer.credential.password, " Fjord-Light#2026"));
  EXPECT_TRUE(answer.remember);
  EXPECT_EQ(answer.agreements, terms);
  EXPECT_TRUE(runUntil([] { return sheetShowing("workday.signIn") == nullptr; })) << "the sheet stayed";
  // "Use this email and password for all Workday employers" was on: the pair is the shared sign-in.
  EXPECT_EQ(driver->prompts().sharedWorkdayEmail.get(), std::optional<std::string>("Nora.Lindqvist@example.net"));
  // The Context panel's Workday card lists it.
  press(find<Gtk::Button>(window(), "inspector.section.Context"), "Context");
  ASSERT_TRUE(runUntil([&] {
    auto* card = find(window(), "contextWorkday");
    return card && shown(*card) && labelText(*card, "context.workday.savedEmail") == "Nora.Lindqvist@example.net";
  })) << labelText(window(), "context.workday.savedEmail");
  press(find<Gtk::Button>(window(), "inspector.section.Application"), "Application");

  // ---- Then a code from the employer's e-mail: the field has the cursor, Return sends the digits ----
  auto code = spawn(driver->prompts().requestApplicationVerification(ApplicationVerificationRequest::make(
      "Acme", kEmployerSite, "Acme sent a code to nora.lindqvist@example.net.")));
  ASSERT_TRUE(runUntil([&] { return (sheet = sheetShowing("application.verification")) != nullptr; }));
  for (const char* text : {"Enter verification code", "Acme", "Acme sent a code to nora.lindqvist@example.net."}) {
    EXPECT_TRUE(showsText(*sheet, text)) << text;
  }
  auto* codeField = find<Gtk::Entry>(*sheet, "application.verification.code");
  ASSERT_NE(codeField, nullptr);
  ASSERT_TRUE(runUntil([&] { return sheet->get_focus() == codeField; })) << "the code field takes the first keystroke";
  screenshot(*sheet, "e2e-verification-code-sheet");
  // Three digits are refused: Return sends nothing and the sheet stays.
  ASSERT_NO_FATAL_FAILURE(typeAndReturn(*codeField, "123"));
  settle();
  EXPECT_FALSE(code.isDone());
  EXPECT_NE(sheetShowing("application.verification"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeAndReturn(*codeField, " 482-913 "));
  ASSERT_TRUE(runUntil([&] { return code.isDone(); })) << "the sheet did not answer";
  const ApplicationVerificationResponse sent = blockOn(code.value());
  EXPECT_EQ(sent.kind, ApplicationVerificationResponse::Case::code);
  EXPECT_EQ(sent.code, "482913");
  EXPECT_TRUE(runUntil([] { return sheetShowing("application.verification") == nullptr; })) << "the sheet stayed";
}

}  // namespace
}  // namespace tavix
