// The work a preparation step does on the application tab between the step gate and approved
// filling: the redirect test, the résumé repairs, the scan's record, the résumé attachment, the
// Workday experience expansion and the SmartRecruiters history inspection. Each function takes
// what it needs as arguments and keeps nothing; the stage (scan_and_attach_stage.cpp) strings
// them together and owns the run's flags. Page calls run in the tab's application frame (the main
// frame when none); their errors pass through unless a function says otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"

namespace tavix {

class BrowserModel;

namespace ScanAndAttachWork {

inline constexpr const char* kRedirectedMessage =
    "The selected job redirected to a general list or a different role. Skipped before filling another application.";
inline constexpr const char* kReturnToResumeMessage = "Returning to the résumé step to verify the current tailored document…";
inline constexpr const char* kReturnToResumeClickMessage = "Return to the résumé uploader for a verified replacement.";
inline constexpr const char* kReadingFieldsMessage = "Reading application fields and choices…";
inline constexpr const char* kScannerCouldNotRead = "The form scanner could not read this page.";
inline constexpr const char* kAttachingMessage = "Attaching the tailored résumé…";
inline constexpr const char* kKeptForReviewMessage = "Existing résumé kept for your review; finishing the remaining fields…";
inline constexpr const char* kUploadNotAcknowledged =
    "The employer did not acknowledge the résumé upload. Check the attachment in Review before retrying; no further "
    "uploads were attempted.";
inline constexpr const char* kFillingApprovedMessage = "Filling approved Context answers…";
inline constexpr const char* kReadingRevealedMessage = "Reading newly revealed application questions…";
inline constexpr int kMostReturnsToResumeStep = 6;

// The name a résumé file is given in the page: the last component of its path.
[[nodiscard]] std::string resumeFileName(const std::string& path);

// ---- Step entry ----
// The page left the selected Lever posting: the job's target address against the step's address.
[[nodiscard]] bool redirectedAwayFromJob(const Job& job, const EmbeddedBrowserSnapshot& step);
// The tab shows one of Workday's own account steps (sign-in, registration, verification, e-mail
// choice or their errors). False off a Workday job site; the inspection's error passes through.
Task<bool> hasNativeWorkdayAccountStep(BrowserModel& tab);

// ---- Résumé-step recovery ----
// Asks the page at the step's address to remove a draft résumé that is not the résumé `name`
// with `hash`; true when it did.
Task<bool> replaceDraftResume(BrowserModel& tab, EmbeddedBrowserSnapshot step, std::string name, std::string hash);
// The one control that may take the application back a step: not final, not forbidden, labelled
// exactly "Back" in any letter case. None when no control or more than one qualifies.
[[nodiscard]] std::optional<std::string> backControl(const EmbeddedBrowserSnapshot& step);
// The application's review step: a final (Submit) control, no control that moves on and no
// question left.
[[nodiscard]] bool reviewStep(const EmbeddedBrowserSnapshot& step);
// Whether a Workday step goes back towards its résumé step: the résumé awaits verification, the
// page is no review step, has no résumé control, one Back control and fewer than six returns were
// made. A review page is never walked back from.
[[nodiscard]] bool returnsToResumeStep(bool verifyingResume, bool workday, const EmbeddedBrowserSnapshot& step,
                                       int returnsMade);
[[nodiscard]] EmbeddedBrowserAction returnToResumeClick(const std::string& target);

// ---- Step form scan ----
// Forgets the tab's scanned fields, plan and answer drafts (a page without a form).
void clearScanState(BrowserModel& tab);
// The planned answers taken from the résumé: sources that contain "résumé" (case-sensitive).
[[nodiscard]] std::int64_t resumeAnswerCount(const std::optional<FieldPlan>& plan);
// The "scan-application-fields" result: succeeded, field_count, answer_count, elapsed_ms (wall
// clock from `start`, truncated).
[[nodiscard]] json::Json scanEventResult(bool succeeded, const BrowserModel& tab,
                                         std::chrono::system_clock::time_point start);
// The message of a run that gave up after repeated failed scans, naming the tab's failure.
[[nodiscard]] std::string pausedScanMessage(const BrowserModel& tab);

// ---- Résumé attachment ----
// One upload of the résumé `bytes` as `fileName` (the page picks the control; a Workday draft
// holding it under that or an earlier name may be replaced). True when the page holds it.
Task<bool> uploadResume(BrowserModel& tab, std::string bytes, std::string fileName,
                        std::vector<std::string> previousUploadNames);
// Whether the upload just made kept an identical attachment instead; a failed question is "no".
Task<bool> lastUploadReused(BrowserModel& tab);
// Whether an existing Workday attachment of that name stays for the applicant's review; none when
// the page gave no yes or no (a failed question included).
Task<std::optional<bool>> keepExistingResumeForReview(BrowserModel& tab, std::string fileName);
// Why nothing was attached: the page's block reason, else the employer's silence.
Task<std::string> refusedUploadMessage(BrowserModel& tab);
// The "attach-resume" result.
[[nodiscard]] json::Json attachEventResult(bool uploaded, bool reused);

// ---- Workday résumé-entry expansion ----
struct ExpansionAnswer {
  std::string blocked;  // empty unless the page stopped; then its reason
  bool added = false;   // at least one entry was added
  bool editing = false; // a timeline's form it opened is open, to be saved once filled
  bool saved = false;   // the open timeline form was saved and shows as a tile
  // The history sections that show fewer entries than the résumé has and could not be added to, by
  // kind ("workExperience", "education"), each with the sentence naming what is missing; and the
  // kinds whose sections hold the résumé's entries.
  std::map<std::string, std::string> shortSections;
  std::vector<std::string> metSections;
};
// {"workCount", "educationCount"} from the plan's summary, 0 where it counts none, and
// "familyByAddress": whether the page's address names a family that adds history rows in place (any
// other page does when its markup is Phenom's, which the expansion reads).
[[nodiscard]] json::Json expansionArguments(const FieldPlan& plan, bool familyByAddress);
[[nodiscard]] ExpansionAnswer readExpansionAnswer(const json::Json& answer);
// What the run names for a history section showing `shown` of the résumé's `target` entries.
[[nodiscard]] std::string historyShortSentence(const std::string& title, std::int64_t shown, std::int64_t target);
// Clicks the My Experience sections' Add buttons until they show the plan's entries.
Task<ExpansionAnswer> expandWorkdayEntries(BrowserModel& tab, FieldPlan plan);
// Presses Save on the timeline form the expansion opened, and waits for its tile.
Task<ExpansionAnswer> saveTimelineEntry(BrowserModel& tab, FieldPlan plan);

// ---- SmartRecruiters history inspection ----
struct HistoryInspection {
  std::optional<std::string> blocked;  // any text, the empty one included
  bool changed = false;
  bool opened = false;
  bool editing = false;
  bool recognized = false;  // the family's own history driver takes this page's history
  // The entry last saved was not: its editor stayed open, and the note its save left is taken back.
  bool unsavedNote = false;
};
[[nodiscard]] HistoryInspection readHistoryInspection(const json::Json& answer);

}  // namespace ScanAndAttachWork
}  // namespace tavix
