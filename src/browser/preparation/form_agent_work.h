// The work of the form agent of a preparation step: the rules that narrow the agent's view to an open
// résumé entry, that tell a question only the applicant can answer, and that name each question for
// the agent; the head of each turn (ask the agent, or hand the step on); the records of the turn; the
// check of the agent's action against the page it observed; and the refill of the answers the saved
// Context recovered. Each function takes what it reads as arguments and keeps nothing; the stage
// (form_agent_stage.cpp) strings them together.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/plan.h"
#include "model/wire_agent.h"
#include "model/wire_context.h"
#include "platform/async/task.h"
#include "platform/json/json.h"

namespace tavix {

class BrowserModel;

namespace FormAgentWork {

inline constexpr const char* kCheckingMessage = "Checking known answers with the form agent…";
inline constexpr const char* kEntryNotExposedMessage =
    "The application site did not expose the remaining entry fields. Review the open entry before continuing.";
inline constexpr const char* kForeignTargetMessage =
    "That control is not on the page the agent observed. Observe the page again.";
inline constexpr const char* kFinalControlMessage = "A control that submits the application is never operated.";
// The most decisions one pass of the form agent asks for, with autofill on (none with it off).
inline constexpr int kTurnsWithAutofill = 4;
// Page labels sent for a question without one of its own are cut to this many characters.
inline constexpr std::size_t kLabelLength = 350;

// ---- The open résumé entry ----
// A control, an approved value or a planned field of the entry whose pending fields are `pending`
// (a control or value without a field counts as the field "").
[[nodiscard]] bool isPendingControl(const std::set<std::string>& pending, const EmbeddedBrowserControl& control);
[[nodiscard]] bool isPendingValue(const std::set<std::string>& pending, const EmbeddedApprovedValue& value);
[[nodiscard]] bool isPendingField(const std::set<std::string>& pending, const PlannedField& field);

// The agent's view narrowed to the open entry: the step's controls and approved values of its
// pending fields, and as missing questions the approved answers of those fields (each list in its
// own order). None when the page shows none of the entry's controls, none of its approved values,
// or no approved answer of it: the run cannot go on without the user.
struct EntryView {
  EmbeddedBrowserSnapshot step;
  std::vector<PlannedField> missing;
};
[[nodiscard]] std::optional<EntryView> narrowToOpenEntry(const EmbeddedBrowserSnapshot& step,
                                                         const std::vector<PlannedField>& approved,
                                                         const std::set<std::string>& pending);

// ---- Questions ----
// What tells an unanswered question that only the applicant can answer.
struct ApplicantAnswers {
  const std::set<std::string>& deferred;  // the saved-Context lookup did not finish for these fields
  const std::optional<ApplicantContext>& context;
  const std::set<std::string>& answeredPopupKeys;  // the questions popup's answers in this browser
  const std::string& jobURL;
};
// The question waits for the applicant: its Context lookup finished, it asks for no work example,
// the saved location choice does not answer it, and the user has not answered it in the questions
// popup for this job.
[[nodiscard]] bool needsApplicant(const PlannedField& question, const ApplicantAnswers& answers);

// The label the agent is told a question by: the page's own label for its field (even when empty),
// else its planned label cut to 350 characters.
[[nodiscard]] std::string agentLabel(const PlannedField& question, const EmbeddedBrowserSnapshot& step);

// ---- The turn head ----
// Whether a turn asks the agent, and for which questions. The agent is asked only while a turn is
// left, no missing question waits for the applicant and an approved answer is known for at least
// one; it is then told the labels of those questions.
struct TurnHead {
  bool ask = false;
  std::vector<std::string> labels;
};
[[nodiscard]] TurnHead turnHead(bool turnLeft, const std::vector<PlannedField>& missing,
                                const std::vector<PlannedField>& approved, const ApplicantAnswers& answers,
                                const EmbeddedBrowserSnapshot& step);

// ---- The agent's action ----
// Refuses, with a message for the agent, an action whose target is no control of the snapshot the
// agent was shown (a control left out of its view included) or is a control that submits the
// application or that the page forbids. Actions without a target pass; the page checks the rest.
void checkActionTarget(const EmbeddedBrowserAction& action, const EmbeddedBrowserSnapshot& step);

// ---- Records ----
// The "execute-browser-action" result: whether the action was taken, and the local service's turn count.
[[nodiscard]] json::Json actionRecord(bool succeeded, std::int64_t turns);
// The "prepare-native-form" result that hands the step to the application agent.
[[nodiscard]] json::Json handOverRecord(bool formReadable, const EmbeddedBrowserSnapshot& step,
                                        std::size_t missingCount, bool resumeAttached);

// ---- The approved refill ----
// Fills `fields` of the tab's plan, fails with the tab's message when the fill failed, and after the
// page settled (400 ms) answers a fresh observation. `check` is the run's guard.
Task<EmbeddedBrowserSnapshot> refillRecovered(BrowserModel& tab, std::set<std::string> fields,
                                              std::function<void()> check);

}  // namespace FormAgentWork
}  // namespace tavix
