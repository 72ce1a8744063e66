#pragma once
// The résumé upload scripts: list the page's file inputs, put the prepared résumé into the chosen
// one with a byte-for-byte receipt, turn that receipt into a lasting one, keep a Workday attachment
// of an earlier run for the review, and replace the résumé of a saved Workday draft.
// Each is the DOM library followed by its own body; each is built once, at first use.
#include <string>

namespace tavix::scripts {

// No arguments → list of at most 16 {id, label, accept}.
const std::string& resumeUploadCandidatesScript();

// Optional resumeBase64, resumeFilename, verifiedResumeReceipt, chosenUploadID, chosenUploadLabel
// → true when the résumé is in place. Also embedded in the frame bridge.
const std::string& resumeUploadScript();

// resumeFilename, resumeHash → lasting receipt {name, hash, origin, identity} or null.
const std::string& verifiedResumeAttachmentScript();

// resumeFilename → true when an earlier Workday attachment stays in place for the review.
const std::string& preserveExistingResumeForReviewScript();

// operation ("prepare" | "removed"), resumeFilename, expectedOrigin → {point: {x, y}} | {removed} | {}.
const std::string& workdayDraftResumeReplacementScript();

// No arguments → the names of the files the page's file inputs hold; clears the upload-target marks.
const std::string& uploadedFileNamesScript();

// No arguments → the number of file inputs of the document, those in open shadow roots included.
const std::string& fileInputCountScript();

// No arguments → whether the document has an enabled file input (its own tree only).
const std::string& enabledFileInputScript();

// Sets the page marker of an attached résumé; arguments resumeFilename, resumeHash.
inline constexpr const char* kApplicationResumeMarkerScript =
    "window.__tavixApplicationResume={name:resumeFilename,hash:resumeHash};return true;";

// What the caller reads after a resumeUploadScript call.
inline constexpr const char* kLastUploadReusedScript = "return window.__vornApplyLastUploadReused === true;";
inline constexpr const char* kUploadBlockedReasonScript = "return window.__vornApplyUploadBlockedReason || '';";

}  // namespace tavix::scripts
