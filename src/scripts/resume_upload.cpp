#include "scripts/resume_upload.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& resumeUploadCandidatesScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("resume_upload_candidates.js");
  return script;
}

const std::string& resumeUploadScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("resume_upload.js");
  return script;
}

const std::string& verifiedResumeAttachmentScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("verified_resume_attachment.js");
  return script;
}

const std::string& preserveExistingResumeForReviewScript() {
  static const std::string script =
      applicationDOMScript() + loadScriptLiteral("preserve_existing_resume_for_review.js");
  return script;
}

const std::string& workdayDraftResumeReplacementScript() {
  static const std::string script =
      applicationDOMScript() + loadScriptLiteral("workday_draft_resume_replacement.js");
  return script;
}

const std::string& uploadedFileNamesScript() {
  static const std::string script = applicationDOMScript() + loadScriptLiteral("uploaded_file_names.js");
  return script;
}

const std::string& enabledFileInputScript() {
  static const std::string script = loadScriptLiteral("enabled_file_input.js");
  return script;
}

const std::string& fileInputCountScript() {
  static const std::string script = applicationDOMScript() + "return dom.all(document, 'input[type=\"file\"]').length;";
  return script;
}

}  // namespace tavix::scripts
