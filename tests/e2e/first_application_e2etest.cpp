// A user's first application, end to end, with the demo account: the real application (its window,
// account gate and workspace) against the cloud stand-in and the Corvane stand-in it launches
// itself, with the demo queue's job sites served by the fixture server through its proxy. The test
// finds controls as a user does, by their visible titles and accessibility names, and checks at
// each step what the user sees: labels, the toast, and the values the page itself holds. Screens
// are saved under build/screenshots/e2e-*.png.
#include "e2e/e2e_support.h"

namespace tavix {
namespace {

using namespace e2e;

constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kApplicationAddress = "http://boards.greenhouse.io/fabrikam/jobs/4012345#app";
constexpr const char* kEditedPhone = "+1 720 555 0199";
// The demo applicant's base résumé, which the Corvane stand-in hands out with a demo account's documents.
// The demo résumé under its default upload name: the applicant's name and the job's title.
constexpr const char* kPreparedResumeName = "AveryQuinnDemoApplicant-BackendDeveloper.pdf";
constexpr const char* kRecorded = "Application recorded and moved to Applied.";
constexpr const char* kFilled = "Filled approved fields and attached the résumé. Review the application before applying.";

struct FirstApplication : Journey {
  void SetUp() override {
    // The demo account exists and has finished its onboarding; the user only signs in. Its
    // applicant is the demo applicant, whose answers and résumé the Corvane stand-in has built in.
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kEmail, kPassword);
    launch();
  }
};

TEST_F(FirstApplication, SignInSelectScanEditFillReviewApplyAndSeeItApplied) {
  // ---- Sign in ----
  ASSERT_NO_FATAL_FAILURE(signIn(kEmail));

  // ---- The workspace opens and shows the demo queue ----
  ASSERT_NO_FATAL_FAILURE(waitForDemoQueue());
  EXPECT_TRUE(showsText(*card("Backend Engineer"), "FABRIKAM"));
  EXPECT_NE(card("Data Analyst"), nullptr);
  // The applicant bar says whose applications these are: the demo applicant, named as such.
  EXPECT_EQ(labelText(window(), "sidebar.applicantName"), "Avery Quinn (demo applicant)");
  snap("queue");

  // ---- Select the job: its application opens in a tab of the main browser ----
  ASSERT_NO_FATAL_FAILURE(openBackendEngineer());
  EXPECT_EQ(std::string(accessibleNamed<Gtk::Entry>(window(), "Web address")->get_text()), kApplicationAddress);
  EXPECT_EQ(page("return document.querySelector('h1').textContent;"), "Backend Engineer");
  EXPECT_EQ(pageValue("#first_name"), "");
  snap("application-page");
  auto tab = shownTab();

  // The inspector beside the page shows the job.
  auto& inspector = *find(window(), "workspace.detail");
  EXPECT_TRUE(showsText(inspector, "Backend Engineer"));

  // ---- Scan: the plan answers the form from the applicant's Context ----
  press(buttonTitled("Scan application fields"), "Scan application fields");
  // The card lists the planned answers and the scan row offers to scan again.
  Gtk::TextView* phone = nullptr;
  ASSERT_TRUE(runUntil([&] {
    return cardNote().warning || ((phone = answerEditor(inspector, "Phone")) != nullptr && buttonTitled("Scan again"));
  })) << seen();
  ASSERT_NE(phone, nullptr) << seen();
  EXPECT_TRUE(showsText(*find(inspector, "planCard.metrics"), "READY"));
  snap("planned");

  // ---- Read and edit one planned answer: the card shows Phone from Context; the user types anew ----
  EXPECT_EQ(std::string(phone->get_buffer()->get_text()), "+1 303 555 0142");
  EXPECT_EQ(labelText(*answerRow(inspector, "Phone"), "answerEditor.source"), "DEMO APPLICANT");
  phone->get_buffer()->set_text(kEditedPhone);
  settle();
  EXPECT_EQ(std::string(answerEditor(inspector, "Phone")->get_buffer()->get_text()), kEditedPhone);

  // ---- Fill: the page holds the planned answers, the edited one as edited, and the résumé ----
  ASSERT_TRUE(runUntil([&] { return buttonTitled("Scan again") != nullptr; }));
  press(buttonTitled("Fill fields + attach résumé"), "Fill fields + attach résumé");
  // The fill rescans and fills until the form stops changing (the card notes each pass), then says so.
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kFilled || cardNote().warning; })) << seen();
  EXPECT_EQ(cardNote().text, kFilled) << seen();
  EXPECT_EQ(pageValue("#first_name"), "Avery");
  EXPECT_EQ(pageValue("#last_name"), "Quinn");
  EXPECT_EQ(pageValue("#email"), kEmail);
  EXPECT_EQ(pageValue("#phone"), kEditedPhone);
  EXPECT_EQ(pageValue("#current_company"), "Adventure Works");
  EXPECT_EQ(page("return document.querySelector('#resume').files[0]?.name || '';"), kPreparedResumeName);
  snap("filled");

  // ---- Review: the panel says nothing is missing ----
  ASSERT_NO_FATAL_FAILURE(openReadyReview());
  EXPECT_TRUE(onScreen("Backend Engineer · Fabrikam"));
  // The applicant's own résumé went to the page: nothing was tailored, and the panel says so.
  EXPECT_TRUE(onScreen("Required fields and the résumé were detected. Review your answers on the page. "
                       "Apply will submit this application."));
  for (auto* sheet : windowsOnScreen()) {
    if (sheet->get_name() == "review.window") screenshot(*sheet, "e2e-review");
  }

  // ---- Apply: the site's submit control sends the form once; the employer confirms ----
  press(buttonTitled("Apply"), "Apply");
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kRecorded || cardNote().warning; }))
      << seen() << " at " << webkit_web_view_get_uri(tab->webView());
  EXPECT_EQ(cardNote().text, kRecorded);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(page("return document.querySelector('h1').textContent;"), "Thank you for applying.");
  EXPECT_EQ(page("return document.querySelector('#sent_phone').textContent;"), std::string("Phone: ") + kEditedPhone);
  snap("confirmation");

  // ---- The job leaves the queue and is listed under Applied ----
  auto& sidebar = workspace()->sidebar();
  ASSERT_TRUE(runUntil([&] { return onScreen("Applied today 1") && showsText(inspector, "APPLIED"); }));
  EXPECT_EQ(card("Backend Engineer"), nullptr);
  press(buttonTitled("Applied"), "Applied");
  ASSERT_TRUE(runUntil([&] { return workspace()->filters().selectedFilter == "Applied" && card("Backend Engineer"); }));
  settle();
  EXPECT_EQ(sidebar.rows().size(), 1u);
  EXPECT_EQ(labelText(*card("Backend Engineer"), "job.facts").rfind("applied", 0), 0u)
      << labelText(*card("Backend Engineer"), "job.facts");
  snap("applied");
}

// The site takes the submission but shows no confirmation: the user records the application with
// "I submitted this application", and the workspace shows it applied.
TEST_F(FirstApplication, ASubmissionWithoutConfirmationIsRecordedByTheUser) {
  ASSERT_NO_FATAL_FAILURE(signIn(kEmail));
  ASSERT_NO_FATAL_FAILURE(openBackendEngineer());
  auto tab = shownTab();
  press(buttonTitled("Scan application fields"), "Scan application fields");
  ASSERT_TRUE(runUntil([&] { return cardNote().warning || buttonTitled("Scan again"); })) << seen();
  press(buttonTitled("Fill fields + attach résumé"), "Fill fields + attach résumé");
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kFilled || cardNote().warning; })) << seen();
  ASSERT_NO_FATAL_FAILURE(openReadyReview());
  // The site keeps its form on screen after the submit: no confirmation ever shows.
  page("document.querySelector('form').addEventListener('submit', (event) => event.preventDefault()); return true;");
  press(buttonTitled("Apply"), "Apply");
  ASSERT_TRUE(runUntil([&] {
    auto* confirm = buttonTitled("I submitted this application");
    return confirm && confirm->get_sensitive();
  })) << seen();
  snap("submitted-without-confirmation");
  press(buttonTitled("I submitted this application"), "I submitted this application");
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kRecorded || cardNote().warning; }))
      << seen() << " at " << webkit_web_view_get_uri(tab->webView());
  EXPECT_EQ(cardNote().text, kRecorded);
  EXPECT_TRUE(runUntil([&] { return onScreen("Applied today 1"); })) << seen();
  snap("recorded-by-the-user");
}

}  // namespace
}  // namespace tavix
