// A new user's application goes out as that user: an account made in the application, onboarded
// with its own name, e-mail and résumé, starts with an empty queue, adds a job by its link and
// fills it; the page then holds that name, that e-mail and that résumé's bytes, and sends them to
// the employer. Nothing of the demo applicant reaches the screens or the page.
#include "cloud/hosted_account_model.h"
#include "e2e/e2e_onboarding.h"
#include "platform/crypto/base64.h"

namespace tavix {
namespace {

using namespace e2e;
using json = nlohmann::json;

constexpr const char* kAccountEmail = "jo.seeker@example.org";
// The e-mail the user gives in onboarding, which applications carry; not the sign-in address.
constexpr const char* kApplicantEmail = "jo.applies@example.net";
constexpr const char* kApplicantResumeName = "Jo-Seeker-CV.pdf";
// The Greenhouse posting the user adds by its link.
constexpr const char* kPosting = "http://boards.greenhouse.io/fabrikam/jobs/4012345";
// The name the employer receives: the default upload name of the applicant and the job's title.
constexpr const char* kUploadedResumeName = "JoSeeker-BackendDeveloper.pdf";

struct ApplicantIdentity : NewAccountJourney {
  std::string resume;  // the bytes of the résumé the user uploads

  void SetUp() override {
    resume = std::string("%PDF-1.4\n1 0 obj\n<< /Length 51 >>\nstream\nBT (Jo Seeker) Tj T* (Backend engineer) Tj ET\n"
                         "endstream\nendobj\n");
    for (int byte = 0; byte < 256; ++byte) resume += static_cast<char>(byte);
    resume += "\n%%EOF\n";
    std::ofstream(home.path() / kApplicantResumeName, std::ios::binary) << resume;
    launch();
  }

  // The name and the Base64 bytes of the file that the page's résumé control holds.
  json heldResume() {
    return page(
        "const f = document.querySelector('#resume').files[0]; if (!f) return null;"
        "const bytes = new Uint8Array(await f.arrayBuffer()); let text = '';"
        "for (const b of bytes) text += String.fromCharCode(b);"
        "return [f.name, btoa(text)];");
  }
};

TEST_F(ApplicantIdentity, AnAccountOnboardedWithItsOwnFactsAndResumeAppliesAsItself) {
  // ---- Create the account, confirm it and onboard it with the user's own facts and résumé ----
  ASSERT_NO_FATAL_FAILURE(createAndOnboard(
      {kAccountEmail, "Jo Seeker", kApplicantEmail, (home.path() / kApplicantResumeName).string()}, "identity-onboarded"));

  // ---- The workspace names the user in its applicant bar; the queue is the user's own, empty
  // until the user adds a job ----
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue("Jo Seeker"));
  ASSERT_NO_FATAL_FAILURE(addJobByLink(kPosting));
  ASSERT_TRUE(runUntil([&] { return card("Backend Engineer") != nullptr; }));
  EXPECT_EQ(workspace()->sidebar().rows().size(), 1u);
  snap("identity-queue");

  // ---- Scan: the plan answers from the user's own facts (a required question ends in " *") ----
  auto& inspector = *find(window(), "workspace.detail");
  ASSERT_NO_FATAL_FAILURE(press(buttonTitled("Scan application fields"), "Scan application fields"));
  ASSERT_TRUE(runUntil([&] {
    return cardNote().warning || (answerEditor(inspector, "Email *") != nullptr && buttonTitled("Scan again"));
  })) << seen();
  ASSERT_NE(answerEditor(inspector, "Email *"), nullptr) << seen();
  settle();
  for (const auto& [question, value] : std::vector<std::pair<std::string, std::string>>{
           {"First Name *", "Jo"}, {"Last Name *", "Seeker"}, {"Email *", kApplicantEmail}}) {
    auto* editor = answerEditor(inspector, question);
    ASSERT_NE(editor, nullptr) << question;
    EXPECT_EQ(std::string(editor->get_buffer()->get_text()), value) << question;
    EXPECT_EQ(labelText(*answerRow(inspector, question), "answerEditor.source"), "APPLICANT CONTEXT") << question;
  }
  // The user gave no current company: nothing answers it for them.
  if (auto* company = answerEditor(inspector, "Current company")) {
    EXPECT_EQ(std::string(company->get_buffer()->get_text()), "");
  }
  for (const auto& text : shownTexts(window())) {
    EXPECT_EQ(text.find("Avery"), std::string::npos) << text;
    EXPECT_EQ(text.find("Adventure Works"), std::string::npos) << text;
  }
  snap("identity-planned");

  // ---- Fill: the page holds the user's name, e-mail and résumé, byte for byte ----
  ASSERT_NO_FATAL_FAILURE(press(buttonTitled("Fill fields + attach résumé"), "Fill fields + attach résumé"));
  ASSERT_TRUE(runUntil([&] { return cardNote().text.rfind("Filled", 0) == 0 || cardNote().warning; })) << seen();
  EXPECT_FALSE(cardNote().warning) << seen();
  EXPECT_EQ(pageValue("#first_name"), "Jo");
  EXPECT_EQ(pageValue("#last_name"), "Seeker");
  EXPECT_EQ(pageValue("#email"), kApplicantEmail);
  EXPECT_EQ(pageValue("#current_company"), "");
  EXPECT_EQ(heldResume(), json::array({kUploadedResumeName, crypto::base64Encode(resume)}));
  snap("identity-filled");

  // ---- Review and apply in the application: the employer receives the user's name, e-mail and résumé ----
  ASSERT_NO_FATAL_FAILURE(openReadyReview());
  press(buttonTitled("Apply"), "Apply");
  ASSERT_TRUE(runUntil([&] { return cardNote().text == "Application recorded and moved to Applied." || cardNote().warning; }))
      << seen();
  EXPECT_FALSE(cardNote().warning) << seen();
  EXPECT_EQ(shownTab()->title.get(), "Application received – Fabrikam");
  EXPECT_EQ(page("return document.querySelector('h1').textContent;"), "Thank you for applying.");
  const json received = page(
      "const q = new URLSearchParams(location.search);"
      "return ['first_name', 'last_name', 'email', 'current_company', 'resume'].map((k) => q.get(k));");
  EXPECT_EQ(received, json::array({"Jo", "Seeker", kApplicantEmail, "", kUploadedResumeName}));
  snap("identity-applied");
}

}  // namespace
}  // namespace tavix
