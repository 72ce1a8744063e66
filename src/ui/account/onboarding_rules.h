#pragma once

// The onboarding without widgets: the profile facts it edits and the keys they are saved under,
// the validation of each step, the step flow (continue, back, finish) against the account object,
// and the texts the screens derive from them.

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/hosted_account_model.h"
#include "platform/async/task.h"
#include "platform/observation/published.h"

namespace tavix {

struct ApplicantContext;

using ProfileFieldRecord = HostedAccountModel::ProfileFieldRecord;
using ProfileFieldRecords = std::vector<ProfileFieldRecord>;

struct SetupValidationError {
  std::string key;      // the context key of the field at fault
  std::string message;  // the text shown to the user
  bool operator==(const SetupValidationError&) const = default;
};

struct ApplicantSetupValidation {
  ApplicantSetupValidation() = delete;

  // The errors of `step` (0 essentials, 1 work preferences; none for any other step), in rule order.
  // A value is the text stored for its key, or empty when missing, trimmed at both ends.
  [[nodiscard]] static std::vector<SetupValidationError> errors(
      int step, const std::map<std::string, std::string>& fields,
      std::chrono::system_clock::time_point today = std::chrono::system_clock::now());

  // "YYYY-MM-DD" exactly as written back, a real day in the local calendar, not after `today`'s
  // local day and at most 120 calendar years back.
  [[nodiscard]] static bool isValidPastDate(const std::string& value, std::chrono::system_clock::time_point today);
  [[nodiscard]] static bool isValidEmail(const std::string& trimmed);

  static constexpr const char* kExampleEmail = "you@example.com";
  static constexpr const char* kInvalidEmail = "Enter a valid email address, such as you@example.com.";
};

// The twenty facts the onboarding edits, by the names of the form's fields.
struct OnboardingProfile {
  std::string fullName, legalName, dateOfBirth, email, phone, city, provinceState, postalCode,
      country = "United States";
  std::string currentTitle, yearsExperience, educationLevel, school, pageGrowth = "0", linkedIn, portfolio,
      authorizedToWork, sponsorship, familyEmployed, outsideEmployment;

  // The values of a saved context (none: the initial values). When a key appears more than once,
  // the first field with it is taken. The e-mail is the applicant's own, which employers receive:
  // only the saved context gives it, never the address the account signs in with.
  [[nodiscard]] static OnboardingProfile loaded(const ApplicantContext* context);

  // The ten essentials records, with `timeZone` under personal.time_zone, and the eleven work
  // records, in the order they are sent; values as typed.
  [[nodiscard]] ProfileFieldRecords essentialFields(const std::string& timeZone) const;
  [[nodiscard]] ProfileFieldRecords workFields() const;
};

// A profile-field record: {"id": key, "key": key, "value": value, "kind": "text"}.
[[nodiscard]] ProfileFieldRecords profileFields(const std::vector<std::pair<std::string, std::string>>& pairs);
// One map from key to value out of records.
[[nodiscard]] std::map<std::string, std::string> fieldValues(const ProfileFieldRecords& essentials,
                                                             const ProfileFieldRecords& work);
// The identifier of this computer's time zone (a tz database name), read now.
[[nodiscard]] std::string currentTimeZoneIdentifier();
// The applicant's time zone: `hostZone` when it names a place; when it names none ("Etc/UTC",
// "UTC", "GMT", as a server or a fresh container reports), the zone of the US state the applicant
// gave (name or code) in the United States; else `hostZone` as it is.
[[nodiscard]] std::string applicantTimeZone(const std::string& hostZone, std::string_view provinceState,
                                            std::string_view country);

// The current step of the onboarding, whether the user asked to continue, and why the last finish
// was refused. Main context only.
class ApplicantOnboardingFlow : public ObservableObject {
 public:
  Published<int> step{*this, 0};  // 0 essentials, 1 work preferences, 2 résumé
  Published<bool> attemptedContinue{*this, false};
  Published<std::optional<std::string>> completionError{*this};

  static constexpr const char* kResumeNeeded = "Upload a résumé PDF or DOCX and wait for formatting before continuing.";

  // Validates the current step and saves its records with complete false; moves on when saved.
  [[nodiscard]] Task<void> continueSetup(HostedAccountModel& account, ProfileFieldRecords essentials,
                                         ProfileFieldRecords work);
  // Saves with complete true: every record when skipping, none otherwise (each step saved its
  // own). The first setup needs a formatted résumé unless skipping. True when the save succeeded.
  [[nodiscard]] Task<bool> finish(HostedAccountModel& account, bool editing, bool skip, ProfileFieldRecords essentials,
                                  ProfileFieldRecords work);
  void back(HostedAccountModel& account);
};

// Texts of the screens.
inline constexpr std::array<const char*, 3> kOnboardingTitles = {"Your essentials", "Work preferences", "Your résumé"};
inline constexpr std::array<const char*, 3> kOnboardingDetails = {
    "These details fill the fields that appear on nearly every application.",
    "Add the facts Tavix should reuse. Leave anything uncertain blank.",
    "Upload your PDF or DOCX. Tavix preserves your content in the résumé format and creates job-specific tailored "
    "copies."};
inline constexpr std::array<const char*, 3> kOnboardingRailDetails = {"Contact and location",
                                                                      "Experience and eligibility", "PDF or DOCX"};

// The message under the field of `key`: none until the user tried to continue.
[[nodiscard]] std::optional<std::string> onboardingFieldError(bool attemptedContinue,
                                                              const std::vector<SetupValidationError>& errors,
                                                              const std::string& key);
// The footer's one message: the first validation error once the user tried to continue, else the
// account's error, else the flow's completion error.
[[nodiscard]] std::optional<std::string> onboardingFeedback(bool attemptedContinue,
                                                            const std::vector<SetupValidationError>& errors,
                                                            const std::optional<std::string>& accountError,
                                                            const std::optional<std::string>& completionError);
// "Saving…" while busy, else "Step n of 3".
[[nodiscard]] std::string onboardingStepCounter(int step, bool busy);

// How a row of the progress rail is drawn for row `index` at the current `step`.
enum class RailRowState { done, current, later };
[[nodiscard]] RailRowState railRowState(int index, int step);

}  // namespace tavix
