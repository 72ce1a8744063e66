// The onboarding's rules without widgets: validation by tables, the values loaded from a saved
// context, the records sent, and the step flow against the cloud stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "cloud/cloud_test_support.h"
#include "cloud/memory_refresh_token_store.h"
#include "model/wire_context.h"
#include "support/test_support/case_name.h"
#include "ui/account/onboarding_rules.h"

namespace tavix {
namespace {

using Clock = std::chrono::system_clock;

// Noon local time of a day, so that the local calendar day is the one named.
Clock::time_point localNoon(int year, int month, int day) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = 12;
  // A negative value makes mktime work out whether daylight saving applies on that day. The zero
  // left by the initialiser would claim standard time and move summer dates by an hour.
  parts.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&parts));
}

// The validation takes its "today" as an argument, so this fixed day keeps the date cases from
// changing with the real clock. The expected edges in the date table, such as 2026-03-16 being
// tomorrow, are worked out from it.
const Clock::time_point kToday = localNoon(2026, 3, 15);

// Puts all four keys in the map even when a value is empty, so these cases test blank values.
// Missing keys are tested by passing an empty map instead.
std::map<std::string, std::string> essentials(std::string name, std::string email, std::string birth, std::string country) {
  return {{"personal.full_name", std::move(name)},
          {"personal.email", std::move(email)},
          {"personal.date_of_birth", std::move(birth)},
          {"personal.country", std::move(country)}};
}

// One row of the step table. The expected errors are compared as a whole vector, so a missing,
// extra or swapped error fails the case.
struct StepCase {
  const char* name;
  int step;
  std::map<std::string, std::string> fields;
  std::vector<SetupValidationError> expected;
};

// Each StepCase becomes a test of its own, named by its name member, so names must be unique and
// hold only characters allowed in a test name.
class SetupValidation : public ::testing::TestWithParam<StepCase> {};

TEST_P(SetupValidation, GivesEachFailingRuleInOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(ApplicantSetupValidation::errors(c.step, c.fields, kToday), c.expected);
}

const SetupValidationError kName{"personal.full_name", "Enter your full name."};
// A blank e-mail gives this error alone, and text that fails the pattern gives the next one alone;
// the two are never expected together.
const SetupValidationError kEmailMissing{"personal.email", "Enter your email address."};
const SetupValidationError kEmailInvalid{"personal.email", "Enter a valid email address, such as you@example.com."};
// Expected only for a date that was typed and is wrong. A blank date of birth passes, so the field
// is optional, unlike the name, e-mail and country.
const SetupValidationError kBirth{"personal.date_of_birth", "Date of birth must be a valid past date in YYYY-MM-DD format."};
const SetupValidationError kCountry{"personal.country", "Enter your country."};
const SetupValidationError kGrowth{"tailoring.page_growth_percent",
                                   "Résumé length must be a whole number from 0 to 200. Use 0 for one page."};

// Leaves out the essentials on purpose: a step 1 case that expects no errors then also shows that
// step 1 does not report the missing name, e-mail or country.
std::map<std::string, std::string> growth(std::string value) { return {{"tailoring.page_growth_percent", std::move(value)}}; }

INSTANTIATE_TEST_SUITE_P(
    Steps, SetupValidation,
    ::testing::Values(
        StepCase{"EmptyEssentials", 0, {}, {kName, kEmailMissing, kCountry}},
        StepCase{"BlankTextCountsAsEmpty", 0, essentials(" \n", "\t", "  ", " "), {kName, kEmailMissing, kCountry}},
        StepCase{"Valid", 0, essentials("Ada", "ada@example.com", "", "France"), {}},
        StepCase{"EmailTrimmedBeforeTheCheck", 0, essentials("Ada", "  ada@example.com \n", "", "France"), {}},
        StepCase{"EmailWithoutDomainDot", 0, essentials("Ada", "ada@example", "", "France"), {kEmailInvalid}},
        StepCase{"EmailWithInnerSpace", 0, essentials("Ada", "ada lovelace@example.com", "", "France"), {kEmailInvalid}},
        StepCase{"EmailWithTwoAts", 0, essentials("Ada", "ada@home@example.com", "", "France"), {kEmailInvalid}},
        StepCase{"EmailDotRightAfterAt", 0, essentials("Ada", "ada@.com", "", "France"), {kEmailInvalid}},
        StepCase{"EmailEndingInDot", 0, essentials("Ada", "ada@example.", "", "France"), {kEmailInvalid}},
        StepCase{"EmailWithNoBreakSpace", 0, essentials("Ada", "ada\u00a0x@example.com", "", "France"), {kEmailInvalid}},
        StepCase{"EmailNonAscii", 0, essentials("Ada", "zoë@exämple.fr", "", "France"), {}},
        StepCase{"BadBirthBetweenEmailAndCountry", 0, essentials("", "x", "05/01/2000", ""),
                 {kName, kEmailInvalid, kBirth, kCountry}},
        StepCase{"WorkStepIgnoresEssentials", 1, growth("0"), {}},
        StepCase{"WorkStepWithEverythingElseEmpty", 1, growth("+5"), {}},
        StepCase{"WorkStepGrowthMissing", 1, {}, {kGrowth}},
        StepCase{"ResumeStepValidatesNothing", 2, growth("abc"), {}},
        StepCase{"UnknownStep", 7, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A raw text and whether it must be accepted; shared by the page growth and date of birth tables,
// which feed it to different checks.
struct ValueCase {
  const char* value;
  bool valid;
};

class PageGrowth : public ::testing::TestWithParam<ValueCase> {};

// There is no direct call for this rule, so the value goes through step 1 as the only field. An
// empty error list then means that the value was accepted.
TEST_P(PageGrowth, IsAWholeNumberFromZeroTo200) {
  const auto errors = ApplicantSetupValidation::errors(1, growth(GetParam().value), kToday);
  EXPECT_EQ(errors.empty(), GetParam().valid) << GetParam().value;
}

// The edges are 0 and 200 inside, -1 and 201 outside. Spaces around the number are dropped but not
// those within it, a sign is allowed if digits follow, and a non-ASCII digit is refused. The
// twenty nines do not fit in 64 bits, so they must be refused rather than wrap into the range.
INSTANTIATE_TEST_SUITE_P(Values, PageGrowth,
                         ::testing::Values(ValueCase{"0", true}, ValueCase{"200", true}, ValueCase{"+5", true},
                                         ValueCase{" 50 ", true}, ValueCase{"-0", true}, ValueCase{"007", true},
                                         ValueCase{"201", false}, ValueCase{"-1", false}, ValueCase{"1.5", false},
                                         ValueCase{"abc", false}, ValueCase{"", false}, ValueCase{"+", false},
                                         ValueCase{"5 0", false}, ValueCase{"99999999999999999999", false},
                                         ValueCase{"٣", false}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.value); });

class DateOfBirth : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DateOfBirth, IsAPastDayInTheStrictPattern) {
  EXPECT_EQ(ApplicantSetupValidation::isValidPastDate(GetParam().value, kToday), GetParam().valid) << GetParam().value;
}

// The age limit goes by calendar years, not by exact age: 2026 - 1906 = 120 passes, while
// 1905-12-31 gives 121 and fails although it is only one day earlier. 2000 is a leap year because
// 400 divides it; 1900 is not. "+200-01-05" has the ten characters of the right pattern, so a
// check of the length or of the dashes alone would let it through.
INSTANTIATE_TEST_SUITE_P(Values, DateOfBirth,
                         ::testing::Values(ValueCase{"2000-01-05", true}, ValueCase{"2026-03-15", true},  // today
                                         ValueCase{"2026-03-16", false},                               // tomorrow
                                         ValueCase{"1906-01-01", true},   // 120 years back
                                         ValueCase{"1905-12-31", false},  // 121
                                         ValueCase{"2000-1-5", false}, ValueCase{"2000-02-30", false},
                                         ValueCase{"2000-02-29", true}, ValueCase{"1900-02-29", false},
                                         ValueCase{"05/01/2000", false}, ValueCase{"2000-01-05T00:00", false},
                                         ValueCase{"+200-01-05", false}, ValueCase{"2000-13-01", false},
                                         ValueCase{"2000-00-10", false}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.value); });

TEST(DateOfBirthAroundMidnight, TheLocalDayDecides) {
  // Just before midnight local time the next day is still in the future.
  std::tm parts{};
  parts.tm_year = 2026 - 1900;
  // Months count from 0, so 2 is March.
  parts.tm_mon = 2;
  parts.tm_mday = 15;
  parts.tm_hour = 23;
  parts.tm_min = 59;
  parts.tm_isdst = -1;
  // One minute before local midnight. West of Greenwich the UTC date is already the 16th at this
  // moment, so a check that took the day from UTC would wrongly accept 2026-03-16 there.
  const auto lateEvening = Clock::from_time_t(std::mktime(&parts));
  EXPECT_TRUE(ApplicantSetupValidation::isValidPastDate("2026-03-15", lateEvening));
  EXPECT_FALSE(ApplicantSetupValidation::isValidPastDate("2026-03-16", lateEvening));
}

// ---- Values loaded from a saved context and the records sent -----------------------------------

ContextProfileField fact(std::string key, std::string value) { return {key, key, "", std::move(value), "text"}; }

TEST(OnboardingProfile, WithoutAContextStartsWithTheDefaults) {
  // A null pointer stands for no saved context. Only the country and the page growth start with a
  // value, and both defaults pass validation.
  const OnboardingProfile profile = OnboardingProfile::loaded(nullptr);
  EXPECT_EQ(profile.fullName, "");
  EXPECT_EQ(profile.country, "United States");
  EXPECT_EQ(profile.pageGrowth, "0");
  EXPECT_EQ(profile.authorizedToWork, "");
}

TEST(OnboardingProfile, TakesSavedValuesWithTheTwoDefaults) {
  ApplicantContext context;
  // Each fact aims at one rule: a repeated key keeps its first value, an empty country and a blank
  // page growth fall back to their defaults, and a key the profile does not know is ignored.
  context.profileFields = {fact("personal.full_name", " Ada "), fact("personal.country", ""),
                           fact("tailoring.page_growth_percent", " \n"), fact("work_authorization.require_sponsorship", "yes"),
                           fact("personal.full_name", "Second value"), fact("unrelated.key", "x")};
  OnboardingProfile profile = OnboardingProfile::loaded(&context);
  EXPECT_EQ(profile.fullName, " Ada ");  // the first of two, untrimmed
  EXPECT_EQ(profile.country, "United States");
  EXPECT_EQ(profile.pageGrowth, "0");
  EXPECT_EQ(profile.sponsorship, "yes");
  EXPECT_EQ(profile.legalName, "");

  // The two defaults use different tests. A page growth of only white space became "0" above, but
  // a country of only white space is kept here, and the step 0 check then reports it as missing.
  context.profileFields = {fact("personal.country", "  "), fact("tailoring.page_growth_percent", " 50 ")};
  profile = OnboardingProfile::loaded(&context);
  EXPECT_EQ(profile.country, "  ");  // only an empty country takes the default
  EXPECT_EQ(profile.pageGrowth, " 50 ");
}

// Tests that the e-mail field shows only the saved context's e-mail: the address the account
// signs in with may not be the one the applicant gives employers.
TEST(OnboardingProfile, TheEmailFieldComesFromTheSavedContextAlone) {
  EXPECT_EQ(OnboardingProfile::loaded(nullptr).email, "");
  ApplicantContext context;
  context.profileFields = {fact("personal.email", "saved@example.com")};
  EXPECT_EQ(OnboardingProfile::loaded(&context).email, "saved@example.com");
  // A context that exists but lacks the e-mail key must give the same empty field as no context at
  // all.
  context.profileFields = {fact("personal.full_name", "Ada")};
  EXPECT_EQ(OnboardingProfile::loaded(&context).email, "");
}

// Reads the keys in record order, so comparing the result checks the order as well as the content.
// at() throws if a record has no "key" entry.
std::vector<std::string> keysOf(const ProfileFieldRecords& records) {
  std::vector<std::string> keys;
  for (const auto& record : records) keys.push_back(record.at("key"));
  return keys;
}

TEST(OnboardingProfile, RecordsCarryTheKeysInOrderAndTheValuesAsTyped) {
  OnboardingProfile profile;
  // The spaces must reach the record unchanged: the e-mail is trimmed only for the validity check,
  // not for what is sent.
  profile.email = " ada@example.com ";
  profile.familyEmployed = "No";
  const ProfileFieldRecords essentialsRecords = profile.essentialFields("Europe/Paris");
  EXPECT_EQ(keysOf(essentialsRecords),
            (std::vector<std::string>{"personal.full_name", "personal.email", "personal.phone", "personal.legal_name",
                                      "personal.date_of_birth", "personal.time_zone", "personal.city",
                                      "personal.province_state", "personal.postal_code", "personal.country"}));
  EXPECT_EQ(essentialsRecords[1], (ProfileFieldRecord{{"id", "personal.email"}, {"key", "personal.email"},
                                                      {"value", " ada@example.com "}, {"kind", "text"}}));
  // The time zone is not a member the user fills in; the caller passes it to essentialFields.
  // Index 5 is its place in the key list above.
  EXPECT_EQ(essentialsRecords[5].at("value"), "Europe/Paris");
  const ProfileFieldRecords work = profile.workFields();
  EXPECT_EQ(keysOf(work),
            (std::vector<std::string>{"experience.current_title", "experience.years_of_experience_total",
                                      "experience.education_level", "resume_facts.preserved_school",
                                      "tailoring.page_growth_percent", "work_authorization.legally_authorized_to_work",
                                      "work_authorization.require_sponsorship",
                                      "employment_preferences.family_members_employed_any_company",
                                      "employment_preferences.outside_employment_on_start", "personal.linkedin_url",
                                      "personal.portfolio_url"}));
  EXPECT_EQ(work[7].at("value"), "No");
  // 10 essentials and 11 work fields give 21 entries, so no key appears in both lists; a shared
  // key would make the joined result smaller.
  EXPECT_EQ(fieldValues(essentialsRecords, work).size(), 21u);
}

TEST(OnboardingProfile, TimeZoneIsThisComputersIdentifier) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, because the pointer from getenv may no longer be valid once the
  // environment changes.
  const std::string previous = saved ? saved : "";
  setenv("TZ", "America/Chicago", 1);
  tzset();
  // EXPECT and not ASSERT: a failure here must still run the lines below that restore TZ for later
  // tests in this process.
  EXPECT_EQ(currentTimeZoneIdentifier(), "America/Chicago");
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    // An unset TZ is restored as unset. Setting it to an empty text would not be the same, as the
    // C library reads that as UTC and not as the system's zone.
    unsetenv("TZ");
  }
  // Makes the C library read TZ again, so that later local time conversions use the restored zone.
  tzset();
}

// Tests that the time zone saved is the computer's when it names a place, and the applicant's
// state's when the computer reports none (a server's or container's UTC).
TEST(OnboardingProfile, TheTimeZoneIsTheApplicantsWhenTheComputerNamesNoPlace) {
  struct Case {
    const char* host;
    const char* state;
    const char* country;
    const char* expected;
  };
  // The state matters only when the host names no place. It may be a full name or a postal code in
  // any case ("tx"), and an empty country is treated like the United States. When the state gives
  // no zone, the host's own value comes back unchanged.
  const Case cases[] = {
      {"America/Chicago", "Oregon", "United States", "America/Chicago"},  // the computer's own place
      {"Etc/UTC", "Oregon", "United States", "America/Los_Angeles"},
      {"UTC", "tx", "USA", "America/Chicago"},
      {"Etc/UTC", "New York", "", "America/New_York"},
      {"Etc/UTC", "Ontario", "Canada", "Etc/UTC"},  // no table outside the United States
      {"Etc/UTC", "", "United States", "Etc/UTC"},
      {"Etc/UTC", "Atlantis", "United States", "Etc/UTC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(applicantTimeZone(c.host, c.state, c.country), c.expected) << c.host << " " << c.state << " " << c.country;
  }
}

// ---- Texts -----------------------------------------------------------------------------------

TEST(OnboardingTexts, MessagesFollowTheAttemptAndTheirPrecedence) {
  // The e-mail is left out, so the lookup by key can be seen to find the second error and to
  // return nothing for a field without one.
  const std::vector<SetupValidationError> errors = {kName, kCountry};
  EXPECT_EQ(onboardingFieldError(false, errors, "personal.full_name"), std::nullopt);
  EXPECT_EQ(onboardingFieldError(true, errors, "personal.country"), "Enter your country.");
  EXPECT_EQ(onboardingFieldError(true, errors, "personal.email"), std::nullopt);

  const std::optional<std::string> account = "The context store is offline.";
  const std::optional<std::string> completion = ApplicantOnboardingFlow::kResumeNeeded;
  // The order is validation, then the account's error, then the completion message. Before an
  // attempt the validation errors are held back, so the account's error comes first although the
  // name is missing.
  EXPECT_EQ(onboardingFeedback(true, errors, account, completion), "Enter your full name.");
  EXPECT_EQ(onboardingFeedback(false, errors, account, completion), account);
  EXPECT_EQ(onboardingFeedback(true, {}, std::nullopt, completion), completion);
  EXPECT_EQ(onboardingFeedback(true, {}, std::nullopt, std::nullopt), std::nullopt);

  // Steps count from 0 and are shown from 1. While saving, the counter's text gives way to the
  // saving text.
  EXPECT_EQ(onboardingStepCounter(0, false), "Step 1 of 3");
  EXPECT_EQ(onboardingStepCounter(2, false), "Step 3 of 3");
  EXPECT_EQ(onboardingStepCounter(1, true), "Saving…");
  // The arguments are the row and the current step: a row before the current step is done, a row
  // after it comes later.
  EXPECT_EQ(railRowState(0, 1), RailRowState::done);
  EXPECT_EQ(railRowState(1, 1), RailRowState::current);
  EXPECT_EQ(railRowState(2, 1), RailRowState::later);
}

// ---- The flow against the cloud stand-in -----------------------------------------------------

class OnboardingFlowTest : public ::testing::Test {
 protected:
  // The flow needs a signed-in account whose setup is open. The assertions are fatal, so a failed
  // sign-in stops the test before its body runs.
  void SetUp() override {
    cloud_.createAccount("ada@example.com", "correct horse");
    ASSERT_TRUE(blockOn(account_.signIn("ada@example.com", "correct horse")));
    ASSERT_TRUE(account_.needsOnboarding.get());
  }
  int saves() const { return cloud_.requests("POST v1/onboarding"); }
  // Reads the keys from the context the account holds after a save. Call it only after a
  // successful save, since the context is dereferenced unchecked.
  std::vector<std::string> savedKeys() const {
    std::vector<std::string> keys;
    for (const auto& field : account_.onboardingContext.get()->profileFields) keys.push_back(field.key);
    return keys;
  }
  // Sets only the name and e-mail; the country is required too, and comes from the profile's own
  // default.
  OnboardingProfile validProfile() const {
    OnboardingProfile profile;
    profile.fullName = "Ada Lovelace";
    profile.email = "ada@example.com";
    return profile;
  }
  // Hands over the records of both steps each time; the flow picks those of its current step.
  void cont(const OnboardingProfile& profile) {
    blockOn(flow_.continueSetup(account_, profile.essentialFields("UTC"), profile.workFields()));
  }
  bool finish(const OnboardingProfile& profile, bool editing, bool skip) {
    return blockOn(flow_.finish(account_, editing, skip, profile.essentialFields("UTC"), profile.workFields()));
  }

  // Declared before the account, which is built from its address, and so destroyed after it.
  test::CloudStandIn cloud_;
  HostedAccountModel account_{HostedConnectionConfiguration(cloud_.api()), std::make_shared<test::MemoryRefreshTokenStore>()};
  ApplicantOnboardingFlow flow_;
};

TEST_F(OnboardingFlowTest, InvalidEssentialsSendNothingAndShowTheirMessages) {
  cont(OnboardingProfile{});
  EXPECT_EQ(saves(), 0);
  EXPECT_EQ(flow_.step.get(), 0);
  // The flag stays set after a refused attempt. It is what lets onboardingFieldError show the
  // messages.
  EXPECT_TRUE(flow_.attemptedContinue.get());
}

TEST_F(OnboardingFlowTest, EachContinueSavesItsOwnStepThenFinishCompletes) {
  OnboardingProfile profile = validProfile();
  cont(profile);
  ASSERT_EQ(flow_.step.get(), 1) << account_.status.get();
  // A successful save clears the flag, so the next step does not open with its errors already
  // showing.
  EXPECT_FALSE(flow_.attemptedContinue.get());
  EXPECT_EQ(savedKeys().size(), 10u);
  // Saving a step must not end the setup; only finish does that.
  EXPECT_TRUE(account_.needsOnboarding.get());

  // One above the limit: the step and the number of saves must both stay as they were.
  profile.pageGrowth = "201";
  cont(profile);
  EXPECT_EQ(flow_.step.get(), 1);
  EXPECT_EQ(saves(), 1);
  profile.pageGrowth = "50";
  cont(profile);
  ASSERT_EQ(flow_.step.get(), 2);
  // The context now holds the 10 keys of the first step and the 11 of this one.
  EXPECT_EQ(savedKeys().size(), 21u);
  cont(profile);  // nothing to continue to from the résumé step
  EXPECT_EQ(saves(), 2);

  // Without a formatted résumé the first setup cannot finish; nothing is sent.
  EXPECT_FALSE(finish(profile, false, false));
  EXPECT_EQ(flow_.completionError.get(), ApplicantOnboardingFlow::kResumeNeeded);
  EXPECT_EQ(saves(), 2);
  // Back clears that message and the account's error.
  account_.errorMessage = std::string("left over");
  flow_.back(account_);
  EXPECT_EQ(flow_.step.get(), 1);
  EXPECT_EQ(flow_.completionError.get(), std::nullopt);
  EXPECT_EQ(account_.errorMessage.get(), std::nullopt);
}

TEST_F(OnboardingFlowTest, SkipSendsEveryRecordUnvalidatedAndCompletes) {
  OnboardingProfile profile;  // empty name and e-mail: skipping does not validate
  profile.pageGrowth = "abc";
  EXPECT_TRUE(finish(profile, false, true));
  // A single request carries both steps' records, where Continue would take two.
  EXPECT_EQ(saves(), 1);
  EXPECT_EQ(savedKeys().size(), 21u);
  EXPECT_FALSE(account_.needsOnboarding.get());
}

TEST_F(OnboardingFlowTest, EditingFinishesWithoutAResumeAndSendsNoRecords) {
  // Set directly, so no step has been saved in this test. Any key found afterwards could only have
  // come from the finishing request.
  flow_.step = 2;
  EXPECT_TRUE(finish(validProfile(), true, false));
  EXPECT_EQ(saves(), 1);
  EXPECT_TRUE(savedKeys().empty());
  EXPECT_FALSE(account_.needsOnboarding.get());
}

TEST_F(OnboardingFlowTest, AFailedSaveKeepsTheStep) {
  // The account must show the "detail" text of the failed answer as its error.
  cloud_.inject("v1/onboarding", 503, 1, {{"detail", "Try again in a minute."}});
  cont(validProfile());
  EXPECT_EQ(flow_.step.get(), 0);
  EXPECT_TRUE(flow_.attemptedContinue.get());
  EXPECT_EQ(account_.errorMessage.get(), "Try again in a minute.");
}

TEST_F(OnboardingFlowTest, NothingStartsWhileTheAccountIsBusy) {
  account_.busy = true;
  cont(validProfile());
  EXPECT_FALSE(flow_.attemptedContinue.get());
  // Skipping needs neither valid fields nor a résumé, so only the busy account can be the reason
  // for this refusal.
  EXPECT_FALSE(finish(validProfile(), false, true));
  // Back from step 0 could not show a change, so the test starts from step 1.
  flow_.step = 1;
  flow_.back(account_);
  EXPECT_EQ(flow_.step.get(), 1);
  account_.busy = false;
  EXPECT_EQ(saves(), 0);
}

TEST_F(OnboardingFlowTest, ACompletingSaveThatTheCloudDoesNotMarkDoneStillSucceeds) {
  json::Json context = {{"profile_fields", json::Json::array()}, {"answers", json::Json::array()},
                        {"summary", {{"profile_fields", 0}, {"saved_answers", 0}}}, {"resume_ready", true}};
  // The request succeeds but its answer says the setup is not completed. The result of finish
  // follows the request, while needsOnboarding follows the answer's flag.
  cloud_.inject("v1/onboarding", 200, 1,
                {{"completed", false}, {"context", context}, {"resume_source_ready", true}});
  flow_.step = 2;
  EXPECT_TRUE(finish(validProfile(), false, true));
  EXPECT_TRUE(account_.needsOnboarding.get());
  EXPECT_EQ(flow_.completionError.get(), std::nullopt);
  EXPECT_EQ(account_.errorMessage.get(), std::nullopt);
}

}  // namespace
}  // namespace tavix
