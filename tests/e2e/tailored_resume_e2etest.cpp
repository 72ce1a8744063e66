// A user tailors the résumé for a job from the inspector's résumé card, then fills the application:
// the real application against the cloud stand-in (which orders the demo résumé's own lines by the
// job's keywords) and the Corvane stand-in, with the demo queue's job sites behind the fixture proxy. The
// page's résumé control ends up holding the tailored file, byte for byte, not the master résumé, and
// the site's own record shows that it received that file.
#include <set>

#include "e2e/e2e_support.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "ui/resume/resume_document_card.h"

namespace tavix {
namespace {

using namespace e2e;
using e2e::json;

constexpr const char* kTailorEmail = "avery.tailors@example.com";
constexpr const char* kTailoredToast = "Tailored résumé ready for Backend Engineer";

struct TailoredResume : Journey {
  void SetUp() override {
    cloud.configure({{"onboarding_complete", true}, {"demo_applicant", true}});
    cloud.createAccount(kTailorEmail, kPassword);
    launch();
  }
  ResumeDocumentCard* resumeCard() { return find<ResumeDocumentCard>(window(), "inspector.resumeCard"); }
  std::string status() {
    auto* card = resumeCard();
    return card && shown(card->statusPill()) ? std::string(card->statusPill().get_text()) : "";
  }
  // The file that the page's résumé control holds, in Base64.
  std::string heldResume() {
    const json held = page(
        "const f = document.querySelector('#resume').files[0]; if (!f) return null;"
        "const bytes = new Uint8Array(await f.arrayBuffer()); let text = '';"
        "for (const b of bytes) text += String.fromCharCode(b);"
        "return btoa(text);");
    return held.is_string() ? held.get<std::string>() : "";
  }
};

TEST_F(TailoredResume, TailorFromTheCardThenFillAttachesTheTailoredFile) {
  ASSERT_NO_FATAL_FAILURE(signIn(kTailorEmail));
  ASSERT_NO_FATAL_FAILURE(openBackendEngineer());

  // ---- The card shows the master résumé, not tailored yet ----
  ASSERT_TRUE(runUntil([&] { return status() == "NOT TAILORED"; })) << status() << " " << seen();
  const std::string master = files::readFile(*resumeCard()->state().documents->resume);
  EXPECT_TRUE(showsText(*resumeCard(), "Master résumé from Context · tailoring has not produced a job-specific file yet"));
  snap("resume-master");

  // The button waits for any pipeline run the service started with the workspace.
  ASSERT_TRUE(runUntil([&] { return resumeCard()->tailorButton().get_sensitive(); }))
      << std::string(resumeCard()->tailorTitle().get_text());
  // ---- Tailor: the cloud rewrites the résumé for the job; the card loads it and says so ----
  press(buttonTitled("Tailor résumé"), "Tailor résumé");
  std::set<std::string> toasts;
  ASSERT_TRUE(runUntil([&] {
    toasts.insert(toast());
    return toasts.contains(kTailoredToast) && status() == "READY";
  })) << status() << " " << ::testing::PrintToString(toasts);
  EXPECT_TRUE(showsText(*resumeCard(), "TAILORED RÉSUMÉ"));
  EXPECT_TRUE(showsText(*resumeCard(), "Generated for Backend Engineer"));
  const std::string tailored = files::readFile(*resumeCard()->state().documents->resume);
  EXPECT_NE(tailored, master);
  // The tailored file is the applicant's own résumé with the lines that name the job's keywords
  // first: the billing APIs before the mentoring that comes first in the master.
  const auto before = [](const std::string& pdf, const char* first, const char* second) {
    const auto a = pdf.find(first), b = pdf.find(second);
    return a != std::string::npos && b != std::string::npos && a < b;
  };
  EXPECT_TRUE(before(master, "(Mentored two interns", "(Built internal APIs"));
  EXPECT_TRUE(before(tailored, "(Built internal APIs", "(Mentored two interns"));
  snap("resume-tailored");

  // ---- Scan and fill: the page's résumé control holds the tailored file ----
  press(buttonTitled("Scan application fields"), "Scan application fields");
  ASSERT_TRUE(runUntil([&] {
    auto* fill = buttonTitled("Fill fields + attach résumé");
    return cardNote().warning || (fill && fill->get_sensitive() && buttonTitled("Scan again"));
  })) << seen();
  press(buttonTitled("Fill fields + attach résumé"), "Fill fields + attach résumé");
  ASSERT_TRUE(runUntil([&] { return cardNote().text.rfind("Filled", 0) == 0 || cardNote().warning; })) << seen();
  EXPECT_FALSE(cardNote().warning) << seen();
  EXPECT_EQ(heldResume(), crypto::base64Encode(tailored));
  // The site itself received the tailored file, byte for byte.
  const auto received = [&] { return sites.record("boards.greenhouse.io")["files"]; };
  ASSERT_TRUE(runUntil([&] { return !received().empty(); })) << received().dump();
  EXPECT_EQ(received().back()["sha256"], crypto::sha256Hex(std::string_view(tailored))) << received().dump();
  EXPECT_EQ(received().back()["size"], tailored.size());
  snap("resume-filled");
}

}  // namespace
}  // namespace tavix
