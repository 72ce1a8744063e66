// The résumé upload scripts on fixture uploaders: the right input, a byte-for-byte receipt, reuse
// on a retry, refusals, uploaders that consume their input, and Workday attachments of earlier runs.
#include <gtest/gtest.h>

#include <string>

#include "scripts/resume_upload.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kUploadPage = "jobs.example-careers.test/apply/upload-resume.html";
constexpr const char* kDocxOnlyPage = "jobs.example-careers.test/apply/upload-docx-only.html";
constexpr const char* kConsumingPage = "jobs.example-careers.test/apply/upload-consuming.html";
constexpr const char* kWorkdayOrigin = "http://acme.wd5.myworkdayjobs.com";
constexpr const char* kWorkdayPage =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/upload-existing-attachment.html";

json upload(ScriptPage& page, const std::string& bytes, json extra = json::object()) {
  json arguments = {{"resumeBase64", base64Of(bytes)}, {"resumeFilename", kResumeName}};
  arguments.update(extra);
  return page.run(resumeUploadScript(), arguments, std::chrono::seconds(30));
}
json receipt(ScriptPage& page) { return page.run("return window.__vornApplyUploadedResume ?? null;"); }
json reused(ScriptPage& page) { return page.run(kLastUploadReusedScript); }
json blockedReason(ScriptPage& page) { return page.run(kUploadBlockedReasonScript); }

TEST(UploadResume, PutsTheFileIntoTheResumeInputWithAReceiptAndReusesItOnRetry) {
  SecurePage page;
  page.open(kUploadPage);
  const std::string bytes = resumeBytes();
  EXPECT_EQ(upload(page, bytes), true);
  EXPECT_EQ(receipt(page), json({{"name", kResumeName}, {"hash", sha256Of(bytes)}}));
  EXPECT_EQ(reused(page), false);
  // The résumé input, not the cover letter's, holds exactly the file.
  EXPECT_EQ(page.run("const r = document.getElementById('resume'), c = document.getElementById('cover');"
                     "return [r.files.length, r.files[0].name, r.files[0].type, c.files.length,"
                     " r.getAttribute('data-vorn-apply-upload-target'), window.resumeChanges];"),
            json::array({1, kResumeName, "application/pdf", 0, "true", 1}));

  // A retry in the same document uploads nothing.
  EXPECT_EQ(upload(page, bytes), true);
  EXPECT_EQ(reused(page), true);
  EXPECT_EQ(page.run("return window.resumeChanges;"), 1);

  // Another résumé (a new tailoring) is no reuse: it replaces the file and the receipt.
  const std::string other = resumeBytes("Ada Lovelace, tailored");
  EXPECT_EQ(upload(page, other), true);
  EXPECT_EQ(reused(page), false);
  EXPECT_EQ(receipt(page).at("hash"), sha256Of(other));
  EXPECT_EQ(page.run("return window.resumeChanges;"), 2);
}

TEST(UploadResume, RefusesAWordOnlyInputAndKeepsNoReceipt) {
  SecurePage page;
  page.open(kDocxOnlyPage);
  page.run("window.__vornApplyUploadedResume = {name: 'Old.pdf', hash: 'x'};");
  EXPECT_EQ(upload(page, resumeBytes()), false);
  EXPECT_EQ(receipt(page), nullptr);
  EXPECT_EQ(page.run("return [document.getElementById('resume').files.length, window.resumeChanges];"),
            json::array({0, 0}));
  // The same input accepting anything takes the PDF.
  page.run("document.getElementById('resume').setAttribute('accept', '*/*');");
  EXPECT_EQ(upload(page, resumeBytes()), true);
}

TEST(UploadResume, CandidatesAndAChosenInput) {
  SecurePage page;
  page.open(kUploadPage);
  json candidates = page.run(resumeUploadCandidatesScript());
  ASSERT_EQ(candidates.size(), 2u) << candidates.dump(1);
  EXPECT_EQ(candidates[1].at("accept"), ".pdf");
  EXPECT_NE(candidates[0].at("label").get<std::string>().find("Resume/CV"), std::string::npos);
  EXPECT_TRUE(candidates[0].at("id").get<std::string>().rfind("upload-", 0) == 0);

  // The user chose the cover-letter input as the résumé's; its label says otherwise, so it is refused…
  EXPECT_EQ(upload(page, resumeBytes(), {{"chosenUploadID", candidates[1].at("id")},
                                         {"chosenUploadLabel", candidates[1].at("label")}}),
            false);
  // …and a chosen input whose surroundings changed since it was offered is refused too.
  page.run("document.getElementById('resume-drop').insertAdjacentHTML('beforeend', '<p>Max 5 MB</p>');");
  EXPECT_EQ(upload(page, resumeBytes(), {{"chosenUploadID", candidates[0].at("id")},
                                         {"chosenUploadLabel", candidates[0].at("label")}}),
            false);
  candidates = page.run(resumeUploadCandidatesScript());
  EXPECT_EQ(upload(page, resumeBytes(), {{"chosenUploadID", candidates[0].at("id")},
                                         {"chosenUploadLabel", candidates[0].at("label")}}),
            true);

  // Twenty inputs: only the first sixteen are offered.
  page.run("for (let i = 0; i < 18; i += 1) { const f = document.createElement('input'); f.type = 'file';"
           " f.name = 'extra' + i; document.body.append(f); }");
  EXPECT_EQ(page.run(resumeUploadCandidatesScript()).size(), 16u);
}

TEST(UploadResume, UploaderThatConsumesItsInput) {
  struct Case {
    const char* setup;
    bool placed;
  };
  const Case cases[] = {
      {"window.uploadDelay = 3000;", true},   // the name shows after three seconds
      {"window.uploadFails = true;", false},  // an error alert ends the wait at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    SecurePage page;
    page.open(kConsumingPage);
    page.run(c.setup);
    EXPECT_EQ(upload(page, resumeBytes()), c.placed);
    if (c.placed) EXPECT_EQ(receipt(page), json({{"name", kResumeName}, {"hash", sha256Of(resumeBytes())}}));
    else EXPECT_EQ(receipt(page), nullptr);
  }
}

// A Workday uploader that empties its input once it took the file and lists the name beside a
// Delete control of its own: the upload is verified, and a retry reuses it without another upload.
TEST(UploadResume, WorkdayUploaderThatConsumesItsInput) {
  SecurePage page;
  page.open("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/upload-consuming.html");
  const std::string bytes = resumeBytes();
  EXPECT_EQ(upload(page, bytes), true);
  EXPECT_EQ(receipt(page), json({{"name", kResumeName}, {"hash", sha256Of(bytes)}}));
  // The page's own answer: its input emptied and the file listed.
  ASSERT_EQ(page.run("for (let i = 0; i < 100; i += 1) {"
                     "  if (document.getElementById('resume-input').files.length === 0"
                     "      && document.querySelector('[data-automation-id=file-upload-item]')) return true;"
                     "  await new Promise((resolve) => setTimeout(resolve, 50));"
                     "} return false;"),
            true);
  EXPECT_EQ(upload(page, bytes), true);
  EXPECT_EQ(reused(page), true);
}

TEST(UploadResume, WorkdayAttachmentOfAnEarlierRun) {
  SecurePage page;
  page.open(kWorkdayPage);
  const std::string bytes = resumeBytes();
  // Without a lasting receipt the existing attachment blocks any new upload.
  EXPECT_EQ(upload(page, bytes), false);
  EXPECT_EQ(blockedReason(page), "existing-attachment");
  EXPECT_EQ(page.run("return document.getElementById('resume-input').files.length;"), 0);

  const json lasting = {{"name", kResumeName}, {"hash", sha256Of(bytes)}, {"origin", kWorkdayOrigin},
                        {"identity", "data-attachment-id:att_7f3c2a91d4e85b60"}};
  // A lasting receipt of another file, or of another attachment, is no proof.
  json otherFile = lasting;
  otherFile["hash"] = sha256Of(resumeBytes("someone else"));
  EXPECT_EQ(upload(page, bytes, {{"verifiedResumeReceipt", otherFile}}), false);
  json otherAttachment = lasting;
  otherAttachment["identity"] = "data-attachment-id:att_00000000000000000";
  EXPECT_EQ(upload(page, bytes, {{"verifiedResumeReceipt", otherAttachment}}), false);
  // The matching lasting receipt reuses it.
  EXPECT_EQ(upload(page, bytes, {{"verifiedResumeReceipt", lasting}}), true);
  EXPECT_EQ(reused(page), true);
  EXPECT_EQ(blockedReason(page), "");

  // With the fresh receipt in place the page gives the lasting one back.
  EXPECT_EQ(page.run(verifiedResumeAttachmentScript(), {{"resumeFilename", kResumeName}, {"resumeHash", sha256Of(bytes)}}),
            lasting);
  EXPECT_EQ(page.run(verifiedResumeAttachmentScript(), {{"resumeFilename", kResumeName}, {"resumeHash", "0"}}), nullptr);

  EXPECT_EQ(page.run(preserveExistingResumeForReviewScript(), {{"resumeFilename", kResumeName}}), true);
  EXPECT_EQ(page.run("return window.__tavixExistingResumeForReview.name;"), kResumeName);
  EXPECT_EQ(page.run(preserveExistingResumeForReviewScript(), {{"resumeFilename", "Other.pdf"}}), false);
}

TEST(UploadResume, WorkdayDraftResumeReplacement) {
  SecurePage page;
  page.open(kWorkdayPage);
  const json args = {{"operation", "prepare"}, {"resumeFilename", kResumeName}, {"expectedOrigin", kWorkdayOrigin}};
  EXPECT_EQ(page.run(workdayDraftResumeReplacementScript(),
                     {{"operation", "prepare"}, {"resumeFilename", kResumeName}, {"expectedOrigin", "http://evil.test"}}),
            json::object());
  EXPECT_EQ(page.run(workdayDraftResumeReplacementScript(), {{"operation", "removed"}, {"resumeFilename", kResumeName},
                                                             {"expectedOrigin", kWorkdayOrigin}}),
            json({{"removed", false}}));

  const json prepared = page.run(workdayDraftResumeReplacementScript(), args);
  ASSERT_TRUE(prepared.contains("point")) << prepared.dump();
  page.browser().clickAt({prepared["point"]["x"].get<double>(), prepared["point"]["y"].get<double>()});
  page.browser().waitUntil([&] { return page.run("return !document.querySelector('[data-automation-id=\"file-upload-item\"]');") == true; });
  EXPECT_EQ(page.run(workdayDraftResumeReplacementScript(), {{"operation", "removed"}, {"resumeFilename", kResumeName},
                                                             {"expectedOrigin", kWorkdayOrigin}}),
            json({{"removed", true}}));

  // A delete control hidden under the sticky header at the computed point: nothing recorded.
  page.open(kWorkdayPage);
  page.run("const header = document.querySelector('header'); header.style.height = '100vh'; header.style.position = 'fixed';"
           "header.style.inset = '0';");
  EXPECT_EQ(page.run(workdayDraftResumeReplacementScript(), args), json::object());
  EXPECT_EQ(page.run("return window.__tavixDraftResumeReplacement ?? null;"), nullptr);
}

}  // namespace
}  // namespace tavix::scripts::testing
