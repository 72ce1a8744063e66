// Tests of the documents, transfer and tailoring records: strict decoding, derived values, the
// round trip of the cache's encoded form, and the verified copy of a transferred document.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/wire_documents.h"
#include "model/wire_tailoring.h"
#include "model/wire_transfer.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "support/test_support/case_name.h"
#include "support/test_support/temporary_folder.h"

namespace tavix {
namespace {

using json::DecodingError;
using json::Json;

// Goes with a .docx name and content that starts with PK\x03\x04. The cases below keep this type
// and change the name or the signature, which is enough for a refusal.
constexpr const char* kWordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// Holds the required members and none of the optional lists, so tests can tell an absent list from
// an empty one.
const char* kAnalysis = R"({"target":80,"score":85,"passed":true,"keywords":["Go"],"basis":"jd",
  "matched_keywords":["Go"],"missing_keywords":[],"external_ats_guarantee":false})";
// The stated counts are 3 and 2 while each list holds one entry, which shows whether a total is
// taken from the counts or from the lists. The experience change has no change_type, so its
// default comes into play.
const char* kChanges = R"({"experience_change_count":3,"skill_category_change_count":2,
  "experience_changes":[{"role":"Engineer","company":"Acme","original":"Built APIs","tailored":"Built Go APIs",
    "role_id":"exp-1","bullet_number":3}],
  "technical_skill_changes":[{"category":"Languages","added":[],"removed":[],"original_order":["C"],
    "tailored_order":["Go","C"]}]})";

// Tests that an empty reply decodes with every member empty, and that a full one survives the
// encoded form the cloud cache keeps, apart from the two members JSON never carries.
TEST(DocumentsResponseJson, EmptyAndRoundTrip) {
  const DocumentsResponse empty = DocumentsResponse::fromJson(Json::object());
  EXPECT_FALSE(empty.resume || empty.latestTailoringAttempt || empty.tailoringChanges || empty.sourceResumeName);
  EXPECT_TRUE(empty.previousResumeUploadNames.empty());
  // Members without a value leave no key behind, not even a null, so an empty record encodes to an
  // empty object.
  EXPECT_EQ(empty.toJson(), Json::object());

  Json full = json::parse(R"({"latest_tailoring_attempt":{"status":"approved","errors":[]},"resume":"/r.pdf",
    "resume_name":"R.pdf","resume_is_tailored":true,"tailoring_generation_log":[{"attempt":1,"model":"m",
    "input":[{"role":"user","content":"hi"}],"output":"x","validation_errors":[]}],"langfuse_trace_url":"t",
    "reviewer_agent":false,"tailoring_validation":"ok","tailoring_conditions":"remote","missing_jd_skills":["K8s"],
    "selected_jd_skills":["Go"],"cover_letter_name":"C.pdf"})");
  full["tailoring_ats"] = json::parse(kAnalysis);
  full["tailoring_changes"] = json::parse(kChanges);
  DocumentsResponse documents = DocumentsResponse::fromJson(full);
  // Both members are filled before encoding. The result must still equal the input text, which
  // proves that they are left out and not merely empty.
  documents.sourceResumeName = "Original.pdf";
  documents.previousResumeUploadNames = {"Old.pdf"};
  EXPECT_EQ(documents.toJson(), full);
  const DocumentsResponse back = DocumentsResponse::fromJson(documents.toJson());
  EXPECT_EQ(back.tailoringChanges, documents.tailoringChanges);
  EXPECT_EQ(back.tailoringATS, documents.tailoringATS);
  EXPECT_EQ(back.tailoringGenerationLog, documents.tailoringGenerationLog);
  // Whoever reads a record back from its encoded form has to fill these two members again.
  EXPECT_FALSE(back.sourceResumeName);
  EXPECT_TRUE(back.previousResumeUploadNames.empty());
  // The cover letter's name is present without its path; one does not bring in a key for the
  // other.
  EXPECT_FALSE(documents.toJson().contains("cover_letter"));
}

// One malformed reply. The label also goes into the failure trace, so it should name the defect.
struct RejectedReply {
  const char* label;
  const char* text;
};

class DocumentsResponseRejects : public ::testing::TestWithParam<RejectedReply> {};

// Tests that a malformed nested record fails the whole documents reply, even where it is optional.
TEST_P(DocumentsResponseRejects, WholeReply) {
  SCOPED_TRACE(GetParam().label);
  EXPECT_THROW(DocumentsResponse::fromJson(json::parse(GetParam().text)), DecodingError);
}

// Each text has a single defect, a required member missing, null or of the wrong type, with its
// neighbours complete. A new case should keep to this, or the refusal could come from some other
// member.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentsResponseRejects,
    ::testing::Values(
        RejectedReply{"attempt without status", R"({"latest_tailoring_attempt":{"errors":[]}})"},
        RejectedReply{"attempt without errors", R"({"latest_tailoring_attempt":{"status":"x"}})"},
        RejectedReply{"analysis without basis", R"({"tailoring_ats":{"target":1,"score":1,"passed":true,
          "keywords":[],"matched_keywords":[],"missing_keywords":[],"external_ats_guarantee":true}})"},
        RejectedReply{"analysis without guarantee", R"({"tailoring_ats":{"target":1,"score":1,"passed":true,
          "keywords":[],"basis":"b","matched_keywords":[],"missing_keywords":[]}})"},
        RejectedReply{"attempt without validation errors", R"({"tailoring_generation_log":[{"attempt":1,
          "model":"m","input":[],"output":"o"}]})"},
        RejectedReply{"prompt message without role", R"({"tailoring_generation_log":[{"attempt":1,"model":"m",
          "input":[{"content":"c"}],"output":"o","validation_errors":[]}]})"},
        RejectedReply{"changes without skill list", R"({"tailoring_changes":{"experience_change_count":1,
          "skill_category_change_count":0,"experience_changes":[]}})"},
        RejectedReply{"changes with null count", R"({"tailoring_changes":{"experience_change_count":null,
          "skill_category_change_count":0,"experience_changes":[],"technical_skill_changes":[]}})"},
        RejectedReply{"tailored flag as text", R"({"resume_is_tailored":"true"})"}),
    testing::caseName<RejectedReply>);

// Tests the failed test and the failure message of the latest attempt.
TEST(LatestTailoringAttempt, FailedAndMessage) {
  struct Case {
    const char* status;
    bool failed;
  };
  // Only the empty text, "approved" and "success" count as not failed. The comparison is exact, so
  // a capital or a leading space makes the attempt failed, and so does a status nobody listed.
  for (const Case& c : {Case{"", false}, Case{"approved", false}, Case{"success", false}, Case{"Approved", true},
                        Case{" success", true}, Case{"rejected", true}}) {
    SCOPED_TRACE(c.status);
    LatestTailoringAttempt attempt = LatestTailoringAttempt::fromJson(Json{{"status", c.status}, {"errors", Json::array()}});
    EXPECT_EQ(attempt.failed(), c.failed);
  }
  // A null score decodes as absent, unlike the required members, where null is refused.
  LatestTailoringAttempt attempt =
      LatestTailoringAttempt::fromJson(json::parse(R"({"status":"x","score":null,"errors":[]})"));
  EXPECT_FALSE(attempt.score);
  // The fixed sentence ends in a space even when no error follows it.
  EXPECT_EQ(attempt.failureMessage(), "Latest résumé attempt failed. ");
  // Of the three errors the message takes the first two, joined by a space; "three" is dropped.
  attempt.errors = {"one", "two", "three"};
  EXPECT_EQ(attempt.failureMessage(), "Latest résumé attempt failed. one two");
}

// Tests the steps of the reuse test of a tailored résumé, the file test asked last.
TEST(DocumentsResponse, ReusableTailoredResume) {
  std::vector<std::string> asked;
  // Stands in for the file system, so no real file is needed. It says yes to every path, which
  // means that a refusal must come from an earlier check, and it records what it was asked.
  const auto exists = [&](const std::string& path) {
    asked.push_back(path);
    return true;
  };
  DocumentsResponse documents;
  // The capitals in the extension do not matter: this path is accepted as soon as the record is
  // marked as tailored.
  documents.resume = "/tmp/Tailored.PDF";
  EXPECT_FALSE(documents.reusableTailoredResumeURL(exists));  // not marked tailored
  documents.resumeIsTailored = true;
  EXPECT_EQ(documents.reusableTailoredResumeURL(exists), "/tmp/Tailored.PDF");
  documents.resume = "/tmp/Tailored.docx";
  EXPECT_FALSE(documents.reusableTailoredResumeURL(exists));
  documents.resume = "   ";
  // Earlier calls have left paths in the list. It is emptied so that the next check shows that a
  // blank path never gets as far as the file test.
  asked.clear();
  EXPECT_FALSE(documents.reusableTailoredResumeURL(exists));
  EXPECT_TRUE(asked.empty());
  // The leading space is kept: the path reaches the file test exactly as the record holds it.
  documents.resume = " /tmp/a.pdf";
  EXPECT_TRUE(documents.reusableTailoredResumeURL(exists));
  EXPECT_EQ(asked.back(), " /tmp/a.pdf");
  // A failed latest attempt rules out reuse although the path, the flag and the file test would
  // all pass.
  documents.latestTailoringAttempt = LatestTailoringAttempt::fromJson(json::parse(R"({"status":"failed","errors":[]})"));
  EXPECT_FALSE(documents.reusableTailoredResumeURL(exists));
  // With the attempt removed the record is reusable again, so the refusal below comes from the
  // file test alone.
  documents.latestTailoringAttempt.reset();
  EXPECT_FALSE(documents.reusableTailoredResumeURL([](const std::string&) { return false; }));
}

// Tests the counts, identifiers and round trip of the tailoring changes.
TEST(TailoringChanges, CountsIdentifiersAndRoundTrip) {
  const TailoringChanges changes = TailoringChanges::fromJson(json::parse(kChanges));
  // 3 + 2 = 5, from the stated counts; adding up the list entries would give 2.
  EXPECT_EQ(changes.totalCount(), 5);
  // Built from the role id, the bullet number, the change type and the original text. "updated"
  // takes the place of an absent type.
  EXPECT_EQ(changes.experienceChanges.at(0).id(), "exp-1-3-updated-Built APIs");
  ResumeExperienceChange added = changes.experienceChanges[0];
  added.changeType = "added";
  EXPECT_EQ(added.id(), "exp-1-3-added-Built APIs");
  // An empty type is present and gets no default, which leaves two hyphens in a row.
  added.changeType = "";
  EXPECT_EQ(added.id(), "exp-1-3--Built APIs");
  EXPECT_EQ(changes.technicalSkillChanges.at(0).id(), "Languages");
  EXPECT_EQ(TailoringChanges::fromJson(changes.toJson()), changes);
  // The "updated" in the identifier is a reading default; it is not written back into the record.
  EXPECT_FALSE(changes.experienceChanges[0].toJson().contains("change_type"));
  // A null type is treated as absent. The bullet number -2 is accepted and brings its minus sign
  // along, hence the double hyphen in the identifier.
  const Json nullType = json::parse(R"({"role":"r","company":"c","original":"o","tailored":"t","change_type":null,
    "role_id":"x","bullet_number":-2})");
  EXPECT_EQ(ResumeExperienceChange::fromJson(nullType).id(), "x--2-updated-o");
}

// Tests that the analysis keeps the difference between absent and empty optional lists, and order.
TEST(TailoringATSAnalysis, OptionalListsAndOrder) {
  TailoringATSAnalysis analysis = TailoringATSAnalysis::fromJson(json::parse(kAnalysis));
  EXPECT_FALSE(analysis.verifiedSkillAdditionsRequired);
  EXPECT_FALSE(analysis.toJson().contains("unverified_job_skill_gaps"));
  EXPECT_EQ(TailoringATSAnalysis::fromJson(analysis.toJson()), analysis);
  // An absent list and an empty one are different values, so code that fills in an empty list
  // changes the record.
  TailoringATSAnalysis withEmpty = analysis;
  withEmpty.unverifiedJobSkillGaps = std::vector<std::string>{};
  EXPECT_NE(withEmpty, analysis);
  // Both copies get the same two keywords, so their order is the only difference left between
  // them.
  TailoringATSAnalysis reordered = analysis;
  analysis.matchedKeywords = {"a", "b"};
  reordered.matchedKeywords = {"b", "a"};
  EXPECT_NE(reordered, analysis);
}

// ---- transferred documents ----

struct Document {
  // The defaults describe a PDF that passes the checks; a case changes just the fields it is
  // about.
  std::string filename = "Resume.pdf";
  std::string contentType = "application/pdf";
  std::string content = "%PDF-1.7 résumé";
  // Left unset, the size, the digest and the base64 text are derived from the content. Setting one
  // makes the record claim something that the content may not bear out.
  std::optional<std::int64_t> size;
  std::optional<std::string> digest;
  std::optional<std::string> base64;

  // The size counts bytes, not characters: in UTF-8 the default content has 15 characters but 17
  // bytes, as each é takes two. The derived values are worked out here, after the case's change,
  // so they follow altered content.
  TransferredDocument record() const {
    return TransferredDocument{filename, contentType, size.value_or(static_cast<std::int64_t>(content.size())),
                               digest.value_or(crypto::sha256Hex(content)),
                               base64.value_or(crypto::base64Encode(content))};
  }
};

struct TransferCase {
  const char* label;
  Document document;
  bool accepted;
};

// The folder base is already a gtest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second ::testing::Test base.
class TransferredDocumentCache : public testing::TemporaryFolderTest,
                                 public ::testing::WithParamInterface<TransferCase> {
 protected:
  TransferredDocumentCache() : TemporaryFolderTest("tavix-transfer") {}
};

// Starts from the accepted defaults, applies one change and returns the result, so a case can be
// written inline in the list of values.
Document with(std::function<void(Document&)> change) {
  Document document;
  change(document);
  return document;
}

// Tests each check of the verified copy; a refused document leaves nothing on disk.
TEST_P(TransferredDocumentCache, Checks) {
  const TransferCase& c = GetParam();
  const TransferredDocument document = c.document.record();
  const auto folder = root_ / "Documents";
  if (c.accepted) {
    const auto path = document.cache(folder);
    // The digest is a folder level of its own, so documents with the same name and different
    // content do not overwrite each other.
    EXPECT_EQ(path, folder / document.sha256 / document.filename);
    EXPECT_TRUE(std::filesystem::exists(path));
  } else {
    // A plain try block instead of EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
      (void)document.cache(folder);
      ADD_FAILURE() << "accepted";
    } catch (const DocumentIntegrityError& error) {
      // The text is the same for each refused case, so it does not tell which check failed.
      EXPECT_STREQ(error.what(), "Downloaded document failed integrity verification.");
    }
    // Not even the documents folder may be left behind, so a check moved to after the folder's
    // creation would show up here.
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

// The file extension is compared without regard to case, the media type and the digest exactly.
// Name, media type and leading bytes must also agree with one another.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferredDocumentCache,
    ::testing::Values(
        TransferCase{"pdf", Document{}, true},
        TransferCase{"pdf extension in capitals", with([](Document& d) { d.filename = "R.PDF"; }), true},
        TransferCase{"media type in capitals", with([](Document& d) { d.contentType = "APPLICATION/PDF"; }), false},
        TransferCase{"pdf named docx", with([](Document& d) { d.filename = "R.docx"; }), false},
        TransferCase{"word document", with([](Document& d) {
                       d.filename = "R.docx";
                       d.contentType = kWordType;
                       // The length is 2 + 2 + 4 = 8 bytes. The escape \x04 ends before the r,
                       // which is no hex digit.
                       d.content = std::string("PK\x03\x04rest", 8);
                     }), true},
        TransferCase{"word document named pdf", with([](Document& d) {
                       // The name stays Resume.pdf while type and content are those of a Word
                       // document, so the name alone causes the refusal.
                       d.contentType = kWordType;
                       d.content = std::string("PK\x03\x04rest", 8);
                     }), false},
        TransferCase{"empty zip signature", with([](Document& d) {
                       d.filename = "R.docx";
                       d.contentType = kWordType;
                       // PK\x05\x06 is how a zip archive without entries begins; the name and type
                       // fit, but this start is not accepted.
                       d.content = std::string("PK\x05\x06rest", 8);
                     }), false},
        TransferCase{"slash in name", with([](Document& d) { d.filename = "a/R.pdf"; }), false},
        TransferCase{"backslash in name", with([](Document& d) { d.filename = "a\\R.pdf"; }), false},
        TransferCase{"dot dot name", with([](Document& d) { d.filename = ".pdf/.."; }), false},
        TransferCase{"size zero", with([](Document& d) {
                       // Size and content agree with each other here, yet an empty document is
                       // refused.
                       d.content = "";
                       d.size = 0;
                     }), false},
        TransferCase{"size beyond limit", with([](Document& d) { d.size = 20'000'001; }), false},
        TransferCase{"size differs", with([](Document& d) { d.size = 3; }), false},
        TransferCase{"base64 in lines", with([](Document& d) {
                       const std::string encoded = crypto::base64Encode(d.content);
                       // The break falls after two whole groups of four characters. The text still
                       // stands for the same bytes, but line breaks are not tolerated.
                       d.base64 = encoded.substr(0, 8) + "\n" + encoded.substr(8);
                     }), false},
        TransferCase{"pdf signature without dash", with([](Document& d) { d.content = "%PDF 1.7"; }), false},
        TransferCase{"digest in capitals", with([](Document& d) {
                       std::string upper = crypto::sha256Hex(d.content);
                       // The cast to unsigned char is needed because std::toupper is undefined for
                       // negative values other than EOF.
                       for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                       d.digest = upper;
                     }), false},
        TransferCase{"wrong digest", with([](Document& d) { d.digest = std::string(64, '0'); }), false}),
    testing::caseName<TransferCase>);

class TransferredDocumentFiles : public testing::TemporaryFolderTest {
 protected:
  TransferredDocumentFiles() : TemporaryFolderTest("tavix-transfer-files") {}
};

// Tests the permissions, the second copy that writes nothing, and the replacement of other content.
TEST_F(TransferredDocumentFiles, PermissionsReuseAndReplacement) {
  const TransferredDocument document = Document{}.record();
  // The test creates neither folder level, so the copy has to make the parents itself.
  const auto path = document.cache(root_ / "Tavix" / "Documents");
  struct stat info {};
  // ASSERT stops the test here, as the mode checks would mean nothing without a filled-in info.
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Replacing a file by renaming a new one over it gives another inode, so an unchanged number
  // later shows that the file was left in place.
  const auto inode = info.st_ino;

  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(document.cache(root_ / "Tavix" / "Documents"), path);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_ino, inode);  // not rewritten
  // The mode was loosened to 0644 before the second call. Reuse skips the writing but still sets
  // the permissions back.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Other content at the same path: finding a file there is not enough for reuse, its content has
  // to match too.
  files::writeAtomically(path, std::string_view("other"));
  (void)document.cache(root_ / "Tavix" / "Documents");
  EXPECT_EQ(files::readFile(path), Document{}.content);
}

// Tests the size at the limit, accepted when everything else matches.
TEST_F(TransferredDocumentFiles, SizeAtLimit) {
  Document large;
  // The signature takes 5 bytes, so the filler of kMaximumSize - 5 brings the content to the limit
  // exactly.
  large.content = "%PDF-" + std::string(TransferredDocument::kMaximumSize - 5, 'x');
  EXPECT_NO_THROW((void)large.record().cache(root_));
}

// Tests the transfer records' optional documents and the envelope's required members.
TEST(DocumentTransferJson, OptionalDocumentsRequiredMembers) {
  const DocumentTransferResponse none = DocumentTransferResponse::fromJson(Json::object());
  EXPECT_FALSE(none.resume || none.coverLetter);
  EXPECT_EQ(none.toJson(), Json::object());
  // An empty documents member is valid by itself, so the failure comes from the missing transfer.
  EXPECT_THROW(DocumentTransferEnvelope::fromJson(json::parse(R"({"documents":{}})")), DecodingError);
  const Json envelope = json::parse(R"({"documents":{"resume":"/x.pdf"},"transfer":{"resume":{"filename":"x.pdf",
    "size":5,"sha256":"ab","content_type":"application/pdf","content_base64":"JVBERi0="}}})");
  // The digest "ab" passes, since decoding checks only members and types. The integrity checks run
  // when the document is cached.
  EXPECT_EQ(DocumentTransferEnvelope::fromJson(envelope).toJson(), envelope);
  // A document may be absent, but one that is present must be complete.
  EXPECT_THROW(DocumentTransferResponse::fromJson(json::parse(R"({"resume":{"filename":"x.pdf"}})")), DecodingError);
}

}  // namespace
}  // namespace tavix
