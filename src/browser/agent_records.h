// The few agent and site-flow records the browser core reads that belong to the site-flow layer
// (src/sites, not built yet): readiness states and their settle rule, the Workday continuation
// wait, the Workday step verdict, approved-answer lookups, snapshot tests, the Workday requisition
// test and the LinkedIn selected job. Each is the behaviour its record defines; when src/sites
// lands these move there unchanged.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/review_options.h"  // normalizedReviewOptions, offered with these records
#include "model/job.h"
#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/json/json.h"

namespace tavix {

// The page's readiness as the readiness script reads it; two states differ when their signatures do.
struct EmbeddedActionReadiness {
  std::string signature;
  bool ready = false;
  static EmbeddedActionReadiness fromJson(const json::Json& object);  // both keys required
};

// The settle rule of one readiness wait.
struct EmbeddedActionReadinessWait {
  static constexpr std::chrono::milliseconds kLimit{700};
  static constexpr std::chrono::milliseconds kStable{100};

  explicit EmbeddedActionReadinessWait(std::optional<EmbeddedActionReadiness> before) : before(std::move(before)) {}
  // Whether to keep waiting at `elapsed` with the state just read (none when not probed or failed).
  bool shouldWait(std::chrono::milliseconds elapsed, const std::optional<EmbeddedActionReadiness>& state);

  std::optional<EmbeddedActionReadiness> before;
  std::optional<std::string> lastSignature;
  std::optional<std::chrono::milliseconds> stableSince;
};

// How long a Workday continuation may take: 30 s, or 120 s once Workday was seen busy.
struct WorkdayContinuationWait {
  bool shouldWait(std::chrono::milliseconds elapsed, bool busy);
  bool sawBusy = false;
};

class WorkdayContinuationError : public std::runtime_error {
 public:
  static WorkdayContinuationError didNotAdvance() {
    return WorkdayContinuationError(
        "Workday did not advance after Save and Continue. The filled draft was kept; no fields or résumé "
        "uploads were repeated.");
  }

 private:
  using std::runtime_error::runtime_error;
};

// The verdict of the Workday step inspection.
struct WorkdayStepInspection {
  bool recognized = false;
  std::vector<std::string> blocked;
  static WorkdayStepInspection fromJson(const json::Json& object);  // both keys required
};

namespace ApplicationSystemDate {
struct Day {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};
// Today in this computer's time zone.
[[nodiscard]] Day today();
// The plan with one planned answer, today's year, month ("%02d") or day ("%02d"), for every scanned
// field of type "workday-current-date-year", "-month" or "-day": those ids leave the planned, manual
// and ignored lists, the fresh answers are appended to `planned`, and the summary counts follow.
[[nodiscard]] FieldPlan applying(const FieldPlan& plan, const std::vector<FormField>& fields, Day date);
// A current-date field answered by this computer's date.
[[nodiscard]] bool isSystemField(const PlannedField& field);
}  // namespace ApplicationSystemDate

namespace ApplicationQuestionRecovery {
// The approved fields, planned first then manual, with drafts and reviewed edits applied.
[[nodiscard]] std::vector<PlannedField> effectiveFields(const std::vector<PlannedField>& planned,
                                                        const std::vector<PlannedField>& manual,
                                                        const std::map<std::string, std::string>& drafts,
                                                        const std::set<std::string>& reviewed);
// The one approved field with this id whose answer is exactly `value`; none when not exactly one.
[[nodiscard]] std::optional<PlannedField> approvedTarget(const std::string& fieldID, const std::string& value,
                                                         const std::vector<PlannedField>& fields,
                                                         const std::map<std::string, std::string>& drafts);
}  // namespace ApplicationQuestionRecovery

// The prompt records the browser publishes while a preparation waits for the user: a Workday
// sign-in and an employer's e-mailed verification code. Each request is a new identity (`id`, a
// random UUID) even when its texts equal another's.
enum class WorkdayAccountMode { signIn, createAccount };

struct WorkdaySignInRequest {
  std::string id;
  std::string origin;    // the Workday origin of the page that asks
  std::string username;  // the e-mail address proposed; may be ""
  WorkdayAccountMode mode = WorkdayAccountMode::signIn;
  bool canSwitch = false;
  std::vector<std::string> agreements;
  std::string passwordRequirements;
  bool usesSharedCredential = false;

  static WorkdaySignInRequest make(std::string origin, std::string username, WorkdayAccountMode mode, bool canSwitch,
                                   std::vector<std::string> agreements, std::string passwordRequirements,
                                   bool usesSharedCredential);
  bool operator==(const WorkdaySignInRequest&) const = default;
};

struct WorkdayCredential {
  std::string username;
  std::string password;
  bool operator==(const WorkdayCredential&) const = default;
};

// The answer to a sign-in prompt; the credential cases come with the sign-in flow.
struct WorkdaySignInResponse {
  enum class Case { credential, createAccount, switchMode, skip, cancelled };
  Case kind = Case::cancelled;
  WorkdayCredential credential;
  bool remember = false;
  std::vector<std::string> agreements;
  static WorkdaySignInResponse skip() { return {Case::skip}; }
  static WorkdaySignInResponse cancelled() { return {Case::cancelled}; }
  bool operator==(const WorkdaySignInResponse&) const = default;
};

struct ApplicationVerificationRequest {
  std::string id;
  std::string employer;
  std::string origin;
  std::string message;
  static ApplicationVerificationRequest make(std::string employer, std::string origin, std::string message);
  bool operator==(const ApplicationVerificationRequest&) const = default;
};

// The answer to a verification-code prompt: the cleaned code, skip (the application stays in
// Review) or cancelled (withdrawn without the user).
struct ApplicationVerificationResponse {
  enum class Case { code, skip, cancelled };
  Case kind = Case::cancelled;
  std::string code;
  static ApplicationVerificationResponse skip() { return {Case::skip, {}}; }
  static ApplicationVerificationResponse cancelled() { return {Case::cancelled, {}}; }
  bool operator==(const ApplicationVerificationResponse&) const = default;
};

namespace ApplicationLocationChoice {
// A field labelled "City" (outside a history section) whose options read as at least two
// "city, county, state" choices naming one city of one state in more than one county.
[[nodiscard]] bool isAmbiguousCity(const PlannedField& field);
}  // namespace ApplicationLocationChoice

// The page says the job is gone (and shows no form, final control or apply entry).
[[nodiscard]] bool isUnavailableJob(const EmbeddedBrowserSnapshot& snapshot);
// A Workday posting page whose apply entry has not appeared yet.
[[nodiscard]] bool isPendingWorkdayPosting(const EmbeddedBrowserSnapshot& snapshot);

namespace WorkdayApplicationRoute {
// Both https addresses on the same Workday tenant host and port, naming the same requisition.
[[nodiscard]] bool sameRequisition(const std::string& first, const std::string& second);
}  // namespace WorkdayApplicationRoute

namespace LinkedInSelectedJob {
// The job the LinkedIn page selected, from its posted strings; none when they do not name one.
[[nodiscard]] std::optional<Job> makeJob(const std::map<std::string, std::string>& posted,
                                         const std::optional<Job>& previous);
}  // namespace LinkedInSelectedJob

}  // namespace tavix
