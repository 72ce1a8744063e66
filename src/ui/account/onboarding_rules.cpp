/*
 * Holds the rules behind the three-step setup: what each step accepts, how a stored profile
 * becomes editable text and then records again, and how the flow moves between steps. Field keys
 * such as "personal.email" tie these together, so loading, record building and validation must
 * spell them alike. continueSetup() turns the records into a map, validates the current step,
 * saves that step's records and then advances; finish() makes the closing save. The functions at
 * the end turn the flow's state into the messages, counter and rail states to show.
 */
#include "ui/account/onboarding_rules.h"

#include <glib.h>

#include <ctime>
#include <memory>

#include "model/wire_context.h"
#include "platform/text/text.h"
#include "sites/location_choice.h"

namespace tavix {
namespace {

// A missing key and a value of white space both come back empty, so the checks treat them alike.
// The trimming serves the check alone: the record that is saved keeps the text as typed.
std::string valueOf(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto found = fields.find(key);
  return found == fields.end() ? std::string() : text::trimWhitespaceAndNewlines(found->second);
}

bool isAsciiDigits(std::string_view text) {
  // Empty text is refused, so a lone "+" is not a page growth, and the std::stoi calls on checked
  // date parts cannot throw.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A base-10 integer with an optional sign, within 0…200.
bool isPageGrowth(std::string_view value) {
  std::string_view digits = value;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (!isAsciiDigits(digits)) return false;
  long number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    // Stopping at the first value above 200 also keeps a long run of digits from overflowing.
    // "0150" gives 150 and passes; "201" stops at its last digit.
    if (number > 200) return false;
  }
  // A minus sign is accepted for zero alone: "-0" passes and "-5" fails.
  return !negative || number == 0;
}

void addError(std::vector<SetupValidationError>& found, const char* key, std::string message) {
  found.push_back(SetupValidationError{key, std::move(message)});
}

}  // namespace

// Expects text already trimmed, because white space anywhere makes it fail, at the ends too.
bool ApplicantSetupValidation::isValidEmail(const std::string& trimmed) {
  // One or more characters that are neither white space nor @, an @, then a domain with a full stop
  // that has such characters on both sides.
  std::size_t at = std::string::npos;
  const char* end = trimmed.data() + trimmed.size();
  for (const char* cursor = trimmed.data(); cursor < end;) {
    const gunichar character = g_utf8_get_char_validated(cursor, end - cursor);
    // GLib returns these two values for an invalid and for a cut-off UTF-8 sequence; either one
    // rejects the address before the cursor moves on.
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) return false;
    if (text::isWhitespaceOrNewline(character)) return false;
    if (character == '@') {
      if (at != std::string::npos) return false;
      at = static_cast<std::size_t>(cursor - trimmed.data());
    }
    cursor = g_utf8_next_char(cursor);
  }
  if (at == std::string::npos || at == 0) return false;
  const std::string_view domain = std::string_view(trimmed).substr(at + 1);
  // A full stop that is neither the domain's first nor its last character.
  return domain.size() >= 3 && domain.substr(1, domain.size() - 2).find('.') != std::string_view::npos;
}

bool ApplicantSetupValidation::isValidPastDate(const std::string& value, std::chrono::system_clock::time_point today) {
  // Exactly what the day's pattern writes back: four-digit year, two-digit month and day.
  if (value.size() != 10 || value[4] != '-' || value[7] != '-') return false;
  const std::string_view text = value;
  // Checked before any conversion, since std::stoi would accept signs and leading spaces, as in
  // "+199".
  if (!isAsciiDigits(text.substr(0, 4)) || !isAsciiDigits(text.substr(5, 2)) || !isAsciiDigits(text.substr(8, 2))) {
    return false;
  }
  const int year = std::stoi(value.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(value.substr(5, 2)));
  const unsigned day = static_cast<unsigned>(std::stoi(value.substr(8, 2)));
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  // Rejects days the calendar lacks, such as 2023-02-29 or month 13.
  if (!date.ok()) return false;

  // Today in this computer's time zone: the start of a day not after now is a past date.
  const std::time_t now = std::chrono::system_clock::to_time_t(today);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
  const std::chrono::year_month_day current{std::chrono::year(local.tm_year + 1900),
                                            std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                            std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  // Both sides are plain calendar days, the current one already in local time, so today itself is
  // accepted and tomorrow is not.
  if (std::chrono::sys_days(date) > std::chrono::sys_days(current)) return false;
  // Compares years alone: in 2024 every day of 1904 is still accepted and 1903 is not.
  return year >= static_cast<int>(current.year()) - 120;
}

// The order of the checks is the order of the list, and onboardingFeedback() shows its first
// entry, so moving a check changes which message appears. A step other than 0 and 1 has no checks
// and gives an empty list.
std::vector<SetupValidationError> ApplicantSetupValidation::errors(int step,
                                                                   const std::map<std::string, std::string>& fields,
                                                                   std::chrono::system_clock::time_point today) {
  std::vector<SetupValidationError> found;
  if (step == 0) {
    if (valueOf(fields, "personal.full_name").empty()) addError(found, "personal.full_name", "Enter your full name.");
    const std::string email = valueOf(fields, "personal.email");
    if (email.empty()) {
      addError(found, "personal.email", "Enter your email address.");
    } else if (!isValidEmail(email)) {
      addError(found, "personal.email", kInvalidEmail);
    }
    const std::string birth = valueOf(fields, "personal.date_of_birth");
    // The date of birth is optional; it is checked once something has been typed.
    if (!birth.empty() && !isValidPastDate(birth, today)) {
      addError(found, "personal.date_of_birth", "Date of birth must be a valid past date in YYYY-MM-DD format.");
    }
    if (valueOf(fields, "personal.country").empty()) addError(found, "personal.country", "Enter your country.");
  } else if (step == 1) {
    // Blank text fails here, which is why loaded() leaves the default growth in place when the
    // stored one is blank.
    if (!isPageGrowth(valueOf(fields, "tailoring.page_growth_percent"))) {
      addError(found, "tailoring.page_growth_percent",
               "Résumé length must be a whole number from 0 to 200. Use 0 for one page.");
    }
  }
  return found;
}

// Works from a null context too: each text is then empty, except that country and pageGrowth keep
// the defaults of the profile.
OnboardingProfile OnboardingProfile::loaded(const ApplicantContext* context) {
  std::map<std::string, std::string> values;
  if (context) {
    for (const auto& field : context->profileFields) values.emplace(field.key, field.value);  // first one wins
  }
  const auto take = [&values](const char* key) {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
  };
  OnboardingProfile profile;
  profile.fullName = take("personal.full_name");
  profile.legalName = take("personal.legal_name");
  profile.dateOfBirth = take("personal.date_of_birth");
  profile.email = take("personal.email");
  profile.phone = take("personal.phone");
  profile.city = take("personal.city");
  profile.provinceState = take("personal.province_state");
  profile.postalCode = take("personal.postal_code");
  // The default country gives way to any stored text that is not empty. The growth below uses a
  // blank test instead, so stored spaces do not replace its default.
  if (std::string country = take("personal.country"); !country.empty()) profile.country = std::move(country);
  profile.currentTitle = take("experience.current_title");
  profile.yearsExperience = take("experience.years_of_experience_total");
  profile.educationLevel = take("experience.education_level");
  profile.school = take("resume_facts.preserved_school");
  if (std::string growth = take("tailoring.page_growth_percent"); !text::isBlank(growth)) {
    profile.pageGrowth = std::move(growth);
  }
  profile.linkedIn = take("personal.linkedin_url");
  profile.portfolio = take("personal.portfolio_url");
  profile.authorizedToWork = take("work_authorization.legally_authorized_to_work");
  profile.sponsorship = take("work_authorization.require_sponsorship");
  profile.familyEmployed = take("employment_preferences.family_members_employed_any_company");
  profile.outsideEmployment = take("employment_preferences.outside_employment_on_start");
  return profile;
}

// The time zone is passed in because the profile has no field for it. Empty values are written as
// records as well, so a field the user cleared is part of what is saved.
ProfileFieldRecords OnboardingProfile::essentialFields(const std::string& timeZone) const {
  return profileFields({{"personal.full_name", fullName},
                        {"personal.email", email},
                        {"personal.phone", phone},
                        {"personal.legal_name", legalName},
                        {"personal.date_of_birth", dateOfBirth},
                        {"personal.time_zone", timeZone},
                        {"personal.city", city},
                        {"personal.province_state", provinceState},
                        {"personal.postal_code", postalCode},
                        {"personal.country", country}});
}

// Includes the page growth that step 1 validates; its key must stay the one errors() looks up.
ProfileFieldRecords OnboardingProfile::workFields() const {
  return profileFields({{"experience.current_title", currentTitle},
                        {"experience.years_of_experience_total", yearsExperience},
                        {"experience.education_level", educationLevel},
                        {"resume_facts.preserved_school", school},
                        {"tailoring.page_growth_percent", pageGrowth},
                        {"work_authorization.legally_authorized_to_work", authorizedToWork},
                        {"work_authorization.require_sponsorship", sponsorship},
                        {"employment_preferences.family_members_employed_any_company", familyEmployed},
                        {"employment_preferences.outside_employment_on_start", outsideEmployment},
                        {"personal.linkedin_url", linkedIn},
                        {"personal.portfolio_url", portfolio}});
}

ProfileFieldRecords profileFields(const std::vector<std::pair<std::string, std::string>>& pairs) {
  ProfileFieldRecords records;
  records.reserve(pairs.size());
  // The key doubles as the record's id, so a key given twice would yield two records with the same
  // id.
  for (const auto& [key, value] : pairs) records.push_back({{"id", key}, {"key", key}, {"value", value}, {"kind", "text"}});
  return records;
}

// Flattens both lists for errors(). A later record replaces an earlier one with the same key, so
// work would win over essentials, the reverse of loaded(), where the first one wins.
std::map<std::string, std::string> fieldValues(const ProfileFieldRecords& essentials, const ProfileFieldRecords& work) {
  std::map<std::string, std::string> values;
  for (const auto* records : {&essentials, &work}) {
    // at() throws when a record lacks "key" or "value"; records made by profileFields() have both.
    for (const auto& record : *records) values[record.at("key")] = record.at("value");
  }
  return values;
}

std::string currentTimeZoneIdentifier() {
  GTimeZone* zone = g_time_zone_new_local();
  // The identifier belongs to the zone object, so it is copied into the string before the zone is
  // released.
  std::string identifier = g_time_zone_get_identifier(zone);
  g_time_zone_unref(zone);
  return identifier;
}

namespace {

// Each state's (and DC's, Puerto Rico's) zone where most of its people live.
constexpr std::pair<std::string_view, std::string_view> kStateZones[] = {
    {"AL", "America/Chicago"},     {"AK", "America/Anchorage"},   {"AZ", "America/Phoenix"},
    {"AR", "America/Chicago"},     {"CA", "America/Los_Angeles"}, {"CO", "America/Denver"},
    {"CT", "America/New_York"},    {"DE", "America/New_York"},    {"DC", "America/New_York"},
    {"FL", "America/New_York"},    {"GA", "America/New_York"},    {"HI", "Pacific/Honolulu"},
    {"ID", "America/Boise"},       {"IL", "America/Chicago"},     {"IN", "America/Indiana/Indianapolis"},
    {"IA", "America/Chicago"},     {"KS", "America/Chicago"},     {"KY", "America/New_York"},
    {"LA", "America/Chicago"},     {"ME", "America/New_York"},    {"MD", "America/New_York"},
    {"MA", "America/New_York"},    {"MI", "America/Detroit"},     {"MN", "America/Chicago"},
    {"MS", "America/Chicago"},     {"MO", "America/Chicago"},     {"MT", "America/Denver"},
    {"NE", "America/Chicago"},     {"NV", "America/Los_Angeles"}, {"NH", "America/New_York"},
    {"NJ", "America/New_York"},    {"NM", "America/Denver"},      {"NY", "America/New_York"},
    {"NC", "America/New_York"},    {"ND", "America/Chicago"},     {"OH", "America/New_York"},
    {"OK", "America/Chicago"},     {"OR", "America/Los_Angeles"}, {"PA", "America/New_York"},
    {"RI", "America/New_York"},    {"SC", "America/New_York"},    {"SD", "America/Chicago"},
    {"TN", "America/Chicago"},     {"TX", "America/Chicago"},     {"UT", "America/Denver"},
    {"VT", "America/New_York"},    {"VA", "America/New_York"},    {"WA", "America/Los_Angeles"},
    {"WV", "America/New_York"},    {"WI", "America/Chicago"},     {"WY", "America/Denver"},
    {"PR", "America/Puerto_Rico"},
};

// Tells a regional zone from a bare offset or clock name: "America/Denver" passes, while "UTC" and
// "Etc/UTC" do not.
bool namesAPlace(std::string_view zone) {
  if (zone.empty() || zone.starts_with("Etc/") || zone.find('/') == std::string_view::npos) return false;
  return true;
}

bool isUnitedStates(std::string_view country) {
  std::string folded(text::trimmedView(country));
  for (auto& c : folded) c = static_cast<char>(g_ascii_tolower(c));
  // A blank country counts as the United States, so a state alone is enough for
  // applicantTimeZone() to look up a zone. Case and outer spaces do not matter: " USA " matches
  // "usa".
  return folded.empty() || folded == "united states" || folded == "united states of america" || folded == "usa" ||
         folded == "us" || folded == "u.s." || folded == "u.s.a.";
}

}  // namespace

// Replaces a host zone that names no place, as on a machine set to UTC, with the zone of the
// applicant's state. With host "Etc/UTC", a blank country and state code TX the result is
// "America/Chicago". A host zone that names a place is kept even when the state lies elsewhere,
// and each failed lookup falls back to the host zone.
std::string applicantTimeZone(const std::string& hostZone, std::string_view provinceState, std::string_view country) {
  if (namesAPlace(hostZone) || !isUnitedStates(country)) return hostZone;
  const auto code = ApplicationLocationChoice::stateCode(provinceState);
  if (!code) return hostZone;
  for (const auto& [state, zone] : kStateZones) {
    if (state == *code) return std::string(zone);
  }
  return hostZone;
}

// The lists are taken by value so they live in the coroutine across the save. The account and this
// flow are held by reference and must outlive the wait.
Task<void> ApplicantOnboardingFlow::continueSetup(HostedAccountModel& account, ProfileFieldRecords essentials,
                                                  ProfileFieldRecords work) {
  // Steps 0 and 1 advance here; the last step is completed through finish().
  if (account.busy.get() || step.get() >= 2) co_return;
  // Set before the check, so that when it fails onboardingFieldError() and onboardingFeedback()
  // begin to show the errors.
  attemptedContinue = true;
  if (!ApplicantSetupValidation::errors(step.get(), fieldValues(essentials, work)).empty()) co_return;
  // Saves the list of the current step; the other one is left unused. The validation above has to
  // come first, because the chosen list is moved away here.
  const bool saved = co_await account.saveOnboarding(step.get() == 0 ? std::move(essentials) : std::move(work), false);
  // A failed save keeps the step and leaves attemptedContinue set, so the user can try again from
  // the same form.
  if (!saved) co_return;
  // Cleared before the step changes, so the next form does not open with errors for fields the
  // user has not yet reached.
  attemptedContinue = false;
  step = step.get() + 1;
}

Task<bool> ApplicantOnboardingFlow::finish(HostedAccountModel& account, bool editing, bool skip,
                                           ProfileFieldRecords essentials, ProfileFieldRecords work) {
  if (account.busy.get()) co_return false;
  // Drops the message of an earlier attempt before the résumé check can set it again.
  completionError = std::nullopt;
  // The résumé is required when a first setup is completed; skipping the setup or editing an
  // existing profile goes past this check.
  if (!skip && !editing && !account.resumeSourceReady.get()) {
    completionError = std::string(kResumeNeeded);
    co_return false;
  }
  ProfileFieldRecords records;
  // Skipping sends what both forms hold, essentials first and without validation, since
  // continueSetup() may not have saved them. Without a skip the list stays empty and the call just
  // closes the setup.
  if (skip) {
    records = std::move(essentials);
    records.insert(records.end(), std::make_move_iterator(work.begin()), std::make_move_iterator(work.end()));
  }
  co_return co_await account.saveOnboarding(std::move(records), true);
}

void ApplicantOnboardingFlow::back(HostedAccountModel& account) {
  // Step 0 has nothing before it, and a busy account blocks the move, as it does in
  // continueSetup() and finish().
  if (account.busy.get() || step.get() <= 0) return;
  step = step.get() - 1;
  // Clears the flow's own messages and the account's, so the form gone back to opens without
  // feedback from the one just left.
  attemptedContinue = false;
  completionError = std::nullopt;
  account.clearOnboardingError();
}

// Gives the first message for the key, and nothing until the user has tried to continue, so an
// untouched form shows no faults.
std::optional<std::string> onboardingFieldError(bool attemptedContinue, const std::vector<SetupValidationError>& errors,
                                                const std::string& key) {
  if (!attemptedContinue) return std::nullopt;
  for (const auto& error : errors) {
    if (error.key == key) return error.message;
  }
  return std::nullopt;
}

std::optional<std::string> onboardingFeedback(bool attemptedContinue, const std::vector<SetupValidationError>& errors,
                                              const std::optional<std::string>& accountError,
                                              const std::optional<std::string>& completionError) {
  // Faults in the form come first because the user can mend them at once; the account's error
  // follows, and the completion message is the last resort.
  if (attemptedContinue && !errors.empty()) return errors.front().message;
  if (accountError) return accountError;
  return completionError;
}

std::string onboardingStepCounter(int step, bool busy) {
  // Steps count from 0, so step 0 reads "Step 1 of 3". The total is fixed in the text and has to
  // change if a step is added.
  return busy ? "Saving…" : "Step " + std::to_string(step + 1) + " of 3";
}

RailRowState railRowState(int index, int step) {
  // With step 1 current, row 0 is done, row 1 is current and row 2 is later.
  if (index < step) return RailRowState::done;
  return index == step ? RailRowState::current : RailRowState::later;
}

}  // namespace tavix
