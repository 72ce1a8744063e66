/*
 * Checks the rules of the account screens by plain calls with values: the message for a credential
 * form, when a confirmation code is accepted, the subtitle and feedback texts, and which root
 * screen comes up. Three tables hold inputs next to the expected result; INSTANTIATE_TEST_SUITE_P
 * hands each row to a TEST_P body, which reads it with GetParam(). The tests share nothing but
 * constants, so they can run in any order. Several rules are ranked, and rows that break more than
 * one rule, or differ from another row in one value, pin down that ranking.
 */
#include <gtest/gtest.h>

#include "ui/account/account_rules.h"

namespace tavix {
namespace {

// One form as the user left it and the message it should give; an `expected` of std::nullopt means
// that the form passes. `name` becomes the end of the test's name, so it must be unique in its
// table and hold no spaces or punctuation.
struct CredentialCase {
  const char* name;
  AccountAccessMode mode;
  std::string email, password, confirmation;
  std::optional<std::string> expected;
};

class CredentialValidation : public ::testing::TestWithParam<CredentialCase> {};

// Both sides are optionals, so a passing case fails on any message at all, and a failing case
// needs the exact text.
TEST_P(CredentialValidation, GivesTheFirstFailingRule) {
  const auto& c = GetParam();
  EXPECT_EQ(credentialValidationMessage(c.mode, c.email, c.password, c.confirmation), c.expected);
}

// Exactly the minimum password length. The cases around it depend on that: "abcdefghijk" is one
// short, and "ABCDEFGHIJKL" is the same text in capitals, so a change here must be carried over to
// them.
const std::string kTwelve = "abcdefghijkl";
constexpr auto kIn = AccountAccessMode::signIn;
constexpr auto kUp = AccountAccessMode::signUp;

INSTANTIATE_TEST_SUITE_P(
    Rules, CredentialValidation,
    ::testing::Values(
        CredentialCase{"SpacesOnlyEmail", kIn, "   \n", "", "", "Enter your email address."},
        CredentialCase{"EmptyEverythingShowsOnlyTheFirst", kUp, "", "", "", "Enter your email address."},
        CredentialCase{"AtWithoutDot", kIn, "me@example", kTwelve, "", "Enter a valid email address."},
        CredentialCase{"DotWithoutAt", kIn, "me.example.com", kTwelve, "", "Enter a valid email address."},
        CredentialCase{"EmptyPassword", kIn, "me@example.com", "", "", "Enter your password."},
        CredentialCase{"ElevenCharactersInSignIn", kIn, "me@example.com", "abcdefghijk", "",
                       "Password must contain at least 12 characters."},
        CredentialCase{"TwelveCharactersPassSignIn", kIn, " me@example.com ", kTwelve, "", std::nullopt},
        // Twelve accented letters are 24 bytes but 12 characters; eleven of them are too few.
        CredentialCase{"AccentedCountByCharacters", kIn, "me@example.com", "éééééééééééé", "", std::nullopt},
        CredentialCase{"ElevenAccented", kIn, "me@example.com", "ééééééééééé", "",
                       "Password must contain at least 12 characters."},
        CredentialCase{"SignInIgnoresConfirmation", kIn, "me@example.com", kTwelve, "other", std::nullopt},
        CredentialCase{"EmptyConfirmation", kUp, "me@example.com", kTwelve, "", "Confirm your password."},
        CredentialCase{"ConfirmationDiffersInCase", kUp, "me@example.com", kTwelve, "ABCDEFGHIJKL",
                       "Passwords do not match."},
        CredentialCase{"ConfirmationTrailingSpace", kUp, "me@example.com", kTwelve, kTwelve + " ",
                       "Passwords do not match."},
        CredentialCase{"ValidAccount", kUp, "me@example.com", kTwelve, kTwelve, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// `enabled` is the expected result for `code` while the account is `busy` or idle.
struct CodeCase {
  const char* name;
  std::string code;
  bool busy;
  bool enabled;
};

class ConfirmationButton : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ConfirmationButton, NeedsSixCharactersAndAnIdleAccount) {
  EXPECT_EQ(confirmationEnabled(GetParam().code, GetParam().busy), GetParam().enabled);
}

// Six is a minimum after trimming, not an exact length: "  123456 \n" has ten characters and six
// once trimmed, and "1234567" passes too. Letters pass because the rule looks at length and not at
// digits. The busy row repeats a code that passes when idle, so the busy flag alone turns it off.
INSTANTIATE_TEST_SUITE_P(Rules, ConfirmationButton,
                         ::testing::Values(CodeCase{"FiveDigits", "12345", false, false},
                                           CodeCase{"SixDigits", "123456", false, true},
                                           CodeCase{"SixWithSpacesAround", "  123456 \n", false, true},
                                           CodeCase{"SixLetters", "abcdef", false, true},
                                           CodeCase{"Seven", "1234567", false, true},
                                           CodeCase{"SpacesInsideCount", "12 34", false, false},
                                           CodeCase{"Busy", "123456", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The destination goes into the text as given, already masked; without one, the sentence speaks of
// the email in general.
TEST(ConfirmationSubtitle, NamesTheDestinationWhenGiven) {
  EXPECT_EQ(confirmationSubtitle("m***@example.com"), "Enter the six-digit code sent to m***@example.com.");
  EXPECT_EQ(confirmationSubtitle(std::nullopt), "Enter the six-digit confirmation code sent to your email.");
}

// Tests the mended fault: a first start's "no saved session" note is no error before the user tried
// anything on the screen; after an attempt, and for every other failure, the error is shown.
TEST(AccountFeedback, NoSavedSessionIsNoErrorBeforeTheFirstAttempt) {
  const std::string noSession = "Sign in to connect to your account.";
  // The status repeats the error's text, so the empty result below also shows that a suppressed
  // error does not come back as a status.
  const std::string status = noSession;
  EXPECT_FALSE(accountFeedback(AccountAccessStep::credentials, std::nullopt, noSession, status, false).has_value());
  // The last argument, whether the user has attempted anything, is the one difference from the
  // call above.
  const auto afterAttempt = accountFeedback(AccountAccessStep::credentials, std::nullopt, noSession, status, true);
  ASSERT_TRUE(afterAttempt.has_value());
  EXPECT_EQ(afterAttempt->text, noSession);
  EXPECT_TRUE(afterAttempt->isError);
  const std::string restoreFailed = "Saved session could not be restored. Sign in again.";
  // The flag is still false here: a failed restore is shown at once, unlike the missing session.
  const auto failure = accountFeedback(AccountAccessStep::credentials, std::nullopt, restoreFailed, status, false);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->text, restoreFailed);
  // A validation message is shown even where the session note is held back.
  EXPECT_EQ(accountFeedback(AccountAccessStep::credentials, "Enter your email address.", noSession, status, false)->text,
            "Enter your email address.");
}

TEST(AccountFeedback, ValidationFirstThenErrorThenStatusOnlyWhenConfirming) {
  using Step = AccountAccessStep;
  // Fixes the status text and the attempted flag, so that the checks below vary the step, the
  // validation message and the error alone.
  const auto shown = [](Step step, std::optional<std::string> validation, std::optional<std::string> error) {
    return accountFeedback(step, validation, error, "Enter the verification code sent to your email.", true);
  };
  EXPECT_EQ(shown(Step::credentials, "Confirm your password.", "Invalid credentials")->text, "Confirm your password.");
  EXPECT_TRUE(shown(Step::credentials, std::nullopt, "Invalid credentials")->isError);
  EXPECT_EQ(shown(Step::credentials, std::nullopt, "Invalid credentials")->text, "Invalid credentials");
  EXPECT_FALSE(shown(Step::credentials, std::nullopt, std::nullopt).has_value());
  // The same missing validation and error gave nothing at the credentials step; here the status
  // fills the gap, and not as an error.
  const auto status = shown(Step::confirmation, std::nullopt, std::nullopt);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->text, "Enter the verification code sent to your email.");
  EXPECT_FALSE(status->isError);
}

struct RootCase {
  const char* name;
  RootInputs inputs;
  RootScreen screen;
};

class RootChoice : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootChoice, TakesTheFirstRuleThatHolds) { EXPECT_EQ(chooseRootScreen(GetParam().inputs), GetParam().screen); }

// The inputs are positional, so their order must match RootInputs. NoConfiguration equals
// Connected but for its first value, which shows that this rule outranks the rest. The two
// onboarding rows differ in the last value alone: false leads to signIn, true to onboarding. With
// the fourth value false, a subject keeps the workspace even when the last is false.
INSTANTIATE_TEST_SUITE_P(
    Rules, RootChoice,
    ::testing::Values(
        RootCase{"NoConfiguration", {false, true, "s", false, true}, RootScreen::cloudUnavailable},
        RootCase{"Restoring", {true, false, std::nullopt, false, false}, RootScreen::restoring},
        RootCase{"ExpiredKeepsWorkspace", {true, true, "s", false, false}, RootScreen::workspaceWithIdentity},
        RootCase{"Connected", {true, true, "s", false, true}, RootScreen::workspaceWithIdentity},
        RootCase{"SignedOut", {true, true, std::nullopt, false, false}, RootScreen::signIn},
        RootCase{"SubjectButOnboardingNeededAndOffline", {true, true, "s", true, false}, RootScreen::signIn},
        RootCase{"Onboarding", {true, true, "s", true, true}, RootScreen::onboarding},
        RootCase{"ConnectedWithoutSubject", {true, true, std::nullopt, false, true}, RootScreen::workspace}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
