// BrowserDependencies: the subsystems a browser tab depends on, handed in when the tab is made.
//
// The workspace (src/app/, the composition root) fills one and gives it to the root browser; every
// tab and child tab a browser makes gets its maker's. Tests hand in fakes. A tab is never made
// without all of them: `BrowserModel::create` refuses a bundle with a missing one.
#pragma once

#include <memory>

#include "answers/application_answer_store.h"
#include "browser/answer_memory.h"
#include "browser/answer_overrides.h"
#include "browser/application_documents.h"
#include "browser/diagnostics_recorder.h"
#include "browser/manual/step_assistance.h"
#include "browser/site_sessions.h"
#include "browser/teaching_corrections.h"
#include "browser/tour_events.h"
#include "browser/workday_sign_in_handling.h"
#include "vault/workday_account_terms_store.h"
#include "vault/workday_credential.h"

namespace tavix {

struct BrowserDependencies {
  std::shared_ptr<ApplicationDocuments> documents;
  std::shared_ptr<AnswerMemory> answerMemory;
  std::shared_ptr<AnswerOverrides> answerOverrides;
  std::shared_ptr<TourEvents> tour;
  std::shared_ptr<TeachingCorrections> teaching;
  std::shared_ptr<SiteSessions> siteSessions;
  std::shared_ptr<DiagnosticsRecorder> diagnostics;
  // The answer files of the popup answers; absent (the one optional member) for a browser whose
  // website data are not kept, which then keeps its popup answers in memory only.
  std::shared_ptr<ApplicationAnswerStore> answerStore;
  // The saved Workday sign-ins (the workspace hands in the encrypted vault); absent for a browser
  // that keeps none, which then reads no saved sign-in and fails every save with its message.
  std::shared_ptr<WorkdayCredentialStoring> workdayCredentials;
  // The receipts of employer account terms the user approved (the workspace hands in the store in
  // its default folder); absent for a browser that keeps none.
  std::shared_ptr<WorkdayAccountTermsStoring> workdayAccountTerms;
  // Answers the Workday sign-in prompts in place of the user (`workdaySignInHandler`); absent in
  // every browser the application makes, so a prompt is always shown. A worker gets its owner's.
  std::shared_ptr<WorkdaySignInHandling> workdaySignInHandler;
  // Learning records and the visual model's click for the steps of a manual multi-step
  // preparation; absent, no record is written and the visual model makes no click.
  std::shared_ptr<StepAssistance> stepAssistance;

  // Throws std::invalid_argument naming the first one missing (the answer store, the vault, the
  // terms store, the sign-in handler and the step assistance may be).
  void requireComplete() const;
};

}  // namespace tavix
