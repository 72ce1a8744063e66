#include "scripts/linked_in.h"

#include "scripts/application_dom.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& linkedInSelectedJobScript() {
  static const std::string script = loadScriptLiteral("linked_in_selected_job.js");
  return script;
}

const std::string& linkedInSessionProbeScript() {
  static const std::string script = loadScriptLiteral("linked_in_session_probe.js");
  return script;
}

const std::string& linkedInSignInScript() {
  static const std::string script = loadScriptLiteral("linked_in_sign_in.js");
  return script;
}

const std::string& linkedInEasyApplyJobLinksScript() {
  static const std::string script = loadScriptLiteral("linked_in_easy_apply_job_links.js");
  return script;
}

const std::string& linkedInEasyApplyReviewStepScript() {
  static const std::string script = loadScriptLiteral("linked_in_easy_apply_review_step.js");
  return script;
}

const std::string& linkedInMarkExternalApplyScript() {
  static const std::string script = loadScriptLiteral("linked_in_mark_external_apply.js");
  return script;
}

const std::string& linkedInClickExternalApplyScript() {
  static const std::string script = loadScriptLiteral("linked_in_click_external_apply.js");
  return script;
}

const std::string& linkedInEasyApplyModalScript() {
  static const std::string script = loadScriptLiteral("linked_in_easy_apply_modal.js");
  return script;
}

const std::string& linkedInStepControlsProbeScript() {
  static const std::string script = loadScriptLiteral("linked_in_step_controls_probe.js");
  return script;
}

const std::string& uiTarsSafeLinkedInClickScript() {
  static const std::string script = replacingAll(loadScriptLiteral("ui_tars_safe_linked_in_click.js"),
                                                 "__PORTAL_SEARCH_GUARD__", portalSearchGuardScript());
  return script;
}

}  // namespace tavix::scripts
