// Tests the account object's onboarding members against the cloud stand-in: the onboarding state
// after a sign-in, the save of profile facts, and the résumé import.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "cloud/hosted_account_model.h"
#include "cloud_test_support.h"
#include "memory_refresh_token_store.h"
#include "model/wire_context.h"
#include "platform/settings/user_defaults.h"

namespace tavix {
namespace {

using namespace std::string_literals;

using test::kEmail;
using test::kPassword;

class OnboardingModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_.createAccount(kEmail, kPassword);
    ASSERT_TRUE(blockOn(model_.signIn(kEmail, kPassword))) << model_.status.get();
  }
  HostedAccountModel::ProfileFieldRecord record(const std::string& key, const std::string& value) {
    return {{"id", key}, {"key", key}, {"value", value}, {"kind", "text"}};
  }
  std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
    const auto path = files_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<std::string> savedKeys() const {
    std::vector<std::string> keys;
    for (const auto& field : model_.onboardingContext.get()->profileFields) keys.push_back(field.key);
    return keys;
  }

  test::CloudStandIn cloud_;
  test::TempFolder files_;
  HostedAccountModel model_{HostedConnectionConfiguration(cloud_.api()), std::make_shared<test::MemoryRefreshTokenStore>()};
};

TEST_F(OnboardingModelTest, ANewAccountNeedsOnboardingUntilACompletingSave) {
  EXPECT_TRUE(model_.needsOnboarding.get());
  ASSERT_NE(model_.onboardingContext.get(), nullptr);
  EXPECT_TRUE(model_.onboardingContext.get()->profileFields.empty());
  EXPECT_FALSE(model_.resumeSourceReady.get());

  // A progress save keeps the onboarding open and sends the values as typed.
  ASSERT_TRUE(blockOn(model_.saveOnboarding({record("personal.email", " ada@example.com ")}, false)));
  EXPECT_TRUE(model_.needsOnboarding.get());
  EXPECT_EQ(model_.status.get(), "Progress saved to Context.");
  ASSERT_EQ(model_.onboardingContext.get()->profileFields.size(), 1u);
  EXPECT_EQ(model_.onboardingContext.get()->profileFields[0].value, " ada@example.com ");

  ASSERT_TRUE(blockOn(model_.saveOnboarding({}, true)));
  EXPECT_FALSE(model_.needsOnboarding.get());
  EXPECT_EQ(model_.status.get(), "Application Context is ready.");
  EXPECT_EQ(savedKeys(), std::vector<std::string>{"personal.email"});

  // The next session starts without onboarding.
  blockOn(model_.disconnect().value());
  ASSERT_TRUE(blockOn(model_.signIn(kEmail, kPassword)));
  EXPECT_FALSE(model_.needsOnboarding.get());
}

// The account gate chooses on every published change: a new account must never appear connected
// before its onboarding state is known, or the gate would open its workspace for a moment.
TEST_F(OnboardingModelTest, TheConnectionIsPublishedAfterTheOnboardingState) {
  blockOn(model_.disconnect().value());
  std::vector<bool> needsOnboardingWhenConnected;
  model_.connected.willChange().connect([&](const bool& value) {
    if (value) needsOnboardingWhenConnected.push_back(model_.needsOnboarding.get());
  });
  ASSERT_TRUE(blockOn(model_.signIn(kEmail, kPassword)));
  blockOn(model_.restore());
  EXPECT_EQ(needsOnboardingWhenConnected, (std::vector<bool>{true, true}));
}

TEST_F(OnboardingModelTest, AFailedSaveIsPublishedAndChangesNothing) {
  cloud_.inject("v1/onboarding", 500, 1, {{"detail", "The context store is offline."}});
  EXPECT_FALSE(blockOn(model_.saveOnboarding({record("personal.city", "Lyon")}, true)));
  EXPECT_EQ(model_.errorMessage.get(), "The context store is offline.");
  EXPECT_EQ(model_.status.get(), "The context store is offline.");
  EXPECT_TRUE(model_.needsOnboarding.get());
  EXPECT_FALSE(model_.busy.get());
  model_.clearOnboardingError();
  EXPECT_EQ(model_.errorMessage.get(), std::nullopt);
}

TEST_F(OnboardingModelTest, ASaveWhileBusySendsNothing) {
  const int before = cloud_.requests("POST v1/onboarding");
  model_.busy = true;
  EXPECT_FALSE(blockOn(model_.saveOnboarding({record("personal.city", "Lyon")}, true)));
  EXPECT_EQ(cloud_.requests("POST v1/onboarding"), before);
  model_.busy = false;
}

TEST_F(OnboardingModelTest, ImportedResumeBecomesReadyForTailoring) {
  const std::string pdf = "%PDF-1.7\n1 0 obj\n<< /Length 31 >>\nstream\nBT (Ada Lovelace) Tj ET\nendstream\n\xff\x00 bytes"s;
  ASSERT_TRUE(blockOn(model_.importResume(writeFile("Ada Lovelace.PDF", pdf))))
      << model_.status.get();
  EXPECT_TRUE(model_.resumeSourceReady.get());
  EXPECT_EQ(model_.resumeSourceFilename.get(), "Ada Lovelace.tex");
  EXPECT_EQ(model_.status.get(), "Résumé saved in the Tavix format and ready for tailoring.");
  EXPECT_TRUE(model_.onboardingContext.get()->resumeReady);
  EXPECT_FALSE(model_.busy.get());
}

// A ZIP package of stored entries, as a word processor writes one (the checksums left out: nothing
// here unpacks it).
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto le = [](std::uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
  };
  std::string local;
  std::string central;
  for (const auto& [name, content] : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
    const std::string sizes = le(0, 4) + le(content.size(), 4) + le(content.size(), 4) + le(name.size(), 2);
    local += "PK\x03\x04"s + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + sizes + le(0, 2) + name + content;
    central += "PK\x01\x02"s + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + sizes + le(0, 2) + le(0, 2) +
               le(0, 2) + le(0, 2) + le(0, 4) + le(offset, 4) + name;
  }
  return local + central + "PK\x05\x06"s + le(0, 4) + le(entries.size(), 2) + le(entries.size(), 2) +
         le(central.size(), 4) + le(local.size(), 4) + le(0, 2);
}

const std::string kDocx = storedZip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}});

struct ImportCase {
  const char* name;
  const char* file;
  std::string bytes;
  const char* message;
  int uploads;  // requests that reach v1/documents
};

class ImportRefusal : public OnboardingModelTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportRefusal, EndsWithItsMessage) {
  const auto& c = GetParam();
  if (std::string(c.name) == "RefusedUpload") cloud_.inject("v1/documents", 500, 1);
  EXPECT_FALSE(blockOn(model_.importResume(writeFile(c.file, c.bytes))));
  EXPECT_EQ(model_.errorMessage.get(), c.message);
  EXPECT_EQ(model_.status.get(), c.message);
  EXPECT_FALSE(model_.resumeSourceReady.get());
  EXPECT_FALSE(model_.busy.get());
  EXPECT_EQ(cloud_.requests("POST v1/documents"), c.uploads);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportRefusal,
    ::testing::Values(ImportCase{"Empty", "cv.pdf", "", "Choose a PDF or DOCX smaller than 4 MB.", 0},
                    ImportCase{"TooLarge", "cv.pdf", std::string(4'000'001, 'x'), "Choose a PDF or DOCX smaller than 4 MB.", 0},
                    ImportCase{"OtherType", "cv.txt", "plain text", "Choose a PDF or DOCX résumé.", 0},
                    ImportCase{"RefusedUpload", "cv.docx", kDocx, "The résumé upload failed. Try again.", 1},
                    // Files whose bytes are not what their names claim never leave the computer.
                    ImportCase{"ProgramNamedPdf", "cv.pdf", "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0"s,
                               "“cv.pdf” is not a PDF: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0},
                    ImportCase{"ImageNamedPdf", "cv.pdf", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s,
                               "“cv.pdf” is not a PDF: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0},
                    ImportCase{"WebPageNamedPdf", "Résumé.PDF", "<!doctype html><html><body>%PDF-</body></html>" + std::string(1100, ' '),
                               "“Résumé.PDF” is not a PDF: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0},
                    ImportCase{"DocxNamedPdf", "cv.pdf", kDocx,
                               "“cv.pdf” is not a PDF: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0},
                    ImportCase{"TextNamedDocx", "cv.docx", "Ada Lovelace\nAnalyst",
                               "“cv.docx” is not a Word document: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0},
                    ImportCase{"OtherPackageNamedDocx", "cv.docx", storedZip({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}}),
                               "“cv.docx” is not a Word document: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0},
                    ImportCase{"CutPackageNamedDocx", "cv.docx", kDocx.substr(0, kDocx.size() - 30),
                               "“cv.docx” is not a Word document: its contents are another kind of file. Choose your résumé as a PDF or DOCX.", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a selection answer missing one of its required members fails the import, although
// the document was uploaded, and leaves the source state as it was.
TEST_F(OnboardingModelTest, AnIncompleteSelectionAnswerFailsTheImport) {
  const nlohmann::json complete = {{"text_available", true}, {"source_ready", true}, {"conversion_status", "ready"}};
  for (const char* missing : {"conversion_status", "source_ready", "text_available"}) {
    SCOPED_TRACE(missing);
    const std::string id = std::string("doc_incomplete_") + missing;
    nlohmann::json answer = complete;
    answer.erase(missing);
    cloud_.inject("v1/documents", 201, 1, {{"id", id}});
    cloud_.inject("v1/context/resume/" + id, 200, 1, answer);
    EXPECT_FALSE(blockOn(model_.importResume(writeFile("cv.pdf", "%PDF-1.4"))));
    EXPECT_FALSE(model_.resumeSourceReady.get());
    ASSERT_TRUE(model_.errorMessage.get());
    EXPECT_NE(model_.errorMessage.get()->find(missing), std::string::npos) << *model_.errorMessage.get();
    EXPECT_EQ(model_.status.get(), model_.errorMessage.get());
    EXPECT_FALSE(model_.busy.get());
  }
}

// A link named like a résumé that leads out of its folder (to a key file, say) is refused with the
// file it really is, and nothing is sent; a link to a résumé beside it is the résumé.
TEST_F(OnboardingModelTest, ALinkOutOfItsFolderIsRefusedWithItsRealName) {
  test::TempFolder elsewhere;
  const auto key = elsewhere.path() / "id_ed25519";
  std::ofstream(key) << "-----BEGIN OPENSSH PRIVATE KEY-----\n%PDF-1.4\n";
  std::filesystem::create_symlink(key, files_.path() / "cv.pdf");
  EXPECT_FALSE(blockOn(model_.importResume((files_.path() / "cv.pdf").string())));
  const std::string refusal = "“cv.pdf” is a link to " + std::filesystem::canonical(key).string() +
                              ", outside its folder. Choose the résumé file itself.";
  EXPECT_EQ(model_.errorMessage.get(), refusal);
  EXPECT_EQ(cloud_.requests("POST v1/documents"), 0);

  writeFile("resume-2026.pdf", "%PDF-1.4\n%%EOF\n");
  std::filesystem::create_symlink("resume-2026.pdf", files_.path() / "latest.pdf");
  EXPECT_TRUE(blockOn(model_.importResume((files_.path() / "latest.pdf").string()))) << model_.status.get();
  EXPECT_EQ(cloud_.requests("POST v1/documents"), 1);
}

TEST_F(OnboardingModelTest, AResumeWithoutTextIsSavedButNotReady) {
  ASSERT_TRUE(blockOn(model_.importResume(writeFile("scan.pdf", "%PDF-1.4\n%%EOF\n"))));
  EXPECT_FALSE(model_.resumeSourceReady.get());
  EXPECT_EQ(model_.status.get(), "Résumé saved. This PDF has no readable text; add your facts to Context.");
}

TEST_F(OnboardingModelTest, SignOutForgetsTheOnboardingState) {
  ASSERT_TRUE(blockOn(model_.importResume(writeFile("cv.pdf", "%PDF-1.4"))));
  blockOn(model_.disconnect().value());
  EXPECT_FALSE(model_.needsOnboarding.get());
  EXPECT_FALSE(model_.resumeSourceReady.get());
  EXPECT_EQ(model_.onboardingContext.get(), nullptr);
  EXPECT_FALSE(blockOn(model_.importResume(writeFile("cv2.pdf", "%PDF-1.4"))));  // no session: refused quietly
  EXPECT_EQ(model_.errorMessage.get(), std::nullopt);
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// Tests that the guided tour is offered once per account: a session whose onboarding is complete
// asks for the tour until the workspace showed it; once shown, the account's next sessions no
// longer ask, while another account on the same computer still does.
TEST(PortalTourOffer, IsMadeOncePerAccount) {
  UserDefaults::setStandard(UserDefaults::inMemory());
  test::CloudStandIn cloud;
  const char* other = "grace@example.com";
  cloud.createAccount(test::kEmail, test::kPassword);
  cloud.createAccount(other, test::kPassword);
  HostedAccountModel model{HostedConnectionConfiguration(cloud.api()), std::make_shared<test::MemoryRefreshTokenStore>()};
  const auto signIn = [&](const char* email) {
    if (model.connected.get()) blockOn(model.disconnect().value());
    EXPECT_FALSE(model.showPortalTour.get()) << "signing out ends the tour";
    return blockOn(model.signIn(email, test::kPassword));
  };

  ASSERT_TRUE(signIn(test::kEmail));
  EXPECT_FALSE(model.showPortalTour.get()) << "not before the onboarding is complete";
  ASSERT_TRUE(blockOn(model.saveOnboarding({}, true)));
  EXPECT_TRUE(model.showPortalTour.get());
  // Not shown (the workspace never put it on screen): offered again at the next session.
  ASSERT_TRUE(signIn(test::kEmail));
  EXPECT_TRUE(model.showPortalTour.get());
  model.markPortalTourPresented();
  ASSERT_TRUE(signIn(test::kEmail));
  EXPECT_FALSE(model.showPortalTour.get()) << "shown once: not offered again";

  ASSERT_TRUE(signIn(other));
  ASSERT_TRUE(blockOn(model.saveOnboarding({}, true)));
  EXPECT_TRUE(model.showPortalTour.get()) << "another account is offered the tour";
}

}  // namespace
}  // namespace tavix
