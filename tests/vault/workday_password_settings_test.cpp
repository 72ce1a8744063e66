// Tests of the six password rules and of the model behind the shared Workday password setting.
#include "vault/workday_password_settings.h"

#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "support/test_support/memory_workday_credentials.h"
#include "support/test_support/secrets.h"
#include "vault/tavix_workday_credential_store.h"

namespace tavix::testing {
namespace {

// Keeps just the met flags, in the order checks() returns them, so one vector comparison covers
// the results, their order and how many rules there are.
std::vector<bool> metRules(std::string_view password) {
  std::vector<bool> met;
  for (const auto& check : WorkdayPasswordRequirements::checks(password)) met.push_back(check.met);
  return met;
}

TEST(WorkdayPasswordRequirementsTest, EachRuleInOrder) {
  struct Case {
    const char* name;
    std::string password;
    std::vector<bool> met;  // length, lower, upper, alphabetic, numeric, special
  };
  // The cases separate visible characters from code points and bytes. The accented case has 8
  // letters and 4 digits, so its length passes, yet its letters count as special and not as
  // alphabetic. Spaces add to the length but are not special. The flag case is 4 ASCII characters
  // plus 8 flags of two code points each, 12 in all. The skin-tone case has 12 code points, but
  // the thumb and its modifier count as one character, giving 11.
  const Case cases[] = {
      {"empty", "", {false, false, false, false, false, false}},
      {"11 characters otherwise complete", "Abcdefgh1!x", {false, true, true, true, true, true}},
      {"accented letters only", "éüéüéüéü1234", {true, false, false, false, true, true}},
      {"letters, digits and spaces", "Abc def 1234", {true, true, true, true, true, false}},
      {"twelve flags count as twelve", std::string("Aa1!") + "\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7"
                                           "\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7"
                                           "\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7",
       {true, true, true, true, true, true}},
      {"eleven with a skin-tone emoji", "Aa1!567890\U0001F44D\U0001F3FD", {false, true, true, true, true, true}},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(metRules(entry.password), entry.met) << entry.name;
  }
  EXPECT_EQ(WorkdayPasswordRequirements::checks("")[0].label, "At least 12 characters");
  EXPECT_EQ(WorkdayPasswordRequirements::checks("")[5].label, "A special character");
  EXPECT_TRUE(WorkdayPasswordRequirements::valid("Abcdefgh1!xy"));
  // 4 + 2045 = 2049 characters. All six rules are met but valid() still refuses, so the upper
  // limit is not among the listed checks; 4 + 2044 = 2048 is the longest accepted.
  const std::string tooLong = "Aa1!" + std::string(2045, 'x');
  EXPECT_EQ(metRules(tooLong), std::vector<bool>(6, true));
  EXPECT_FALSE(WorkdayPasswordRequirements::valid(tooLong));
  EXPECT_TRUE(WorkdayPasswordRequirements::valid("Aa1!" + std::string(2044, 'x')));
}

WorkdayCredential sharedOf(MemoryWorkdayCredentials& store, const std::string& scope) {
  return store.at(scope, "workday-shared");
}

// Exactly 12 characters and meets all six rules, so refusals that use it must come from something
// other than the password.
constexpr const char* kStrong = "Abcdefgh1!xy";

TEST(WorkdayPasswordSettingsModelTest, LoadsSavesAndRefuses) {
  auto store = std::make_shared<MemoryWorkdayCredentials>();
  store->records[{"scope-a", "workday-shared"}] = {"old@example.com", kStrong};
  WorkdayPasswordSettingsModel model(store);

  // Nothing has been loaded yet, so no scope matches and the save is refused.
  EXPECT_FALSE(model.save("a@example.com", "scope-a"));
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kAccountChanged);

  model.load("scope-a");
  // Passing a bool keeps the password out of the failure output, where EXPECT_EQ on the strings
  // would print it.
  EXPECT_TRUE(sameSecret(model.password.get(), kStrong));
  EXPECT_EQ(model.message.get(), std::nullopt);
  // The model holds the password loaded for scope-a, so it must not be written under scope-b.
  EXPECT_FALSE(model.save("  new@example.com ", "scope-b"));
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kAccountChanged);
  EXPECT_FALSE(model.save("no-at-sign", "scope-a"));
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kRulesUnmet);

  model.visible = true;
  EXPECT_TRUE(model.save("  new@example.com ", "scope-a"));
  // The e-mail is stored with its surrounding spaces trimmed. The parentheses around the expected
  // value stop the macro from splitting it at the comma.
  EXPECT_EQ(sharedOf(*store, "scope-a"),
            (WorkdayCredential{"new@example.com", kStrong}));
  // A successful save also hides the password again.
  EXPECT_FALSE(model.visible.get());
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kSaved);

  // Has every kind of character but is only 8 long, so length alone causes the refusal.
  model.password = std::string("short1!A");
  EXPECT_FALSE(model.save("new@example.com", "scope-a"));
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kRulesUnmet);

  // An e-mail over the record's limit: the vault refuses, the saved pair is unchanged.
  model.password = std::string(kStrong) + "2";
  // 330 + 12 = 342 characters with a valid password, so this gets past the rules and fails in the
  // store, giving kUnsaved and not kRulesUnmet.
  EXPECT_FALSE(model.save(std::string(330, 'a') + "@example.com", "scope-a"));
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kUnsaved);
  EXPECT_EQ(sharedOf(*store, "scope-a").username,
            "new@example.com");

  model.clear();
  EXPECT_TRUE(sameSecret(model.password.get(), ""));
  EXPECT_FALSE(model.save("new@example.com", "scope-a"));
}

TEST(WorkdayPasswordSettingsModelTest, AnUnreadableRecordCanBeReplaced) {
  auto store = std::make_shared<MemoryWorkdayCredentials>();
  // Stays set during the save below, which therefore has to succeed without a readable old record.
  store->failReads = true;
  WorkdayPasswordSettingsModel model(store);
  // A failed read still ties the model to scope-a; otherwise the later save would end in
  // kAccountChanged.
  model.load("scope-a");
  EXPECT_EQ(model.message.get(), WorkdayPasswordSettingsModel::kUnreadable);
  EXPECT_TRUE(sameSecret(model.password.get(), ""));
  model.password = std::string(kStrong);
  EXPECT_TRUE(model.save("a@example.com", "scope-a"));
  EXPECT_EQ(store->records.size(), 1u);
}

TEST(WorkdayPasswordSettingsModelTest, TheSettingsSayWhenTheKeyIsKeptInAFile) {
  EXPECT_EQ(vaultKeyNote(VaultKeyPlace::secretService), std::nullopt);
  // ASSERT ends the test here if there is no note, since the next line dereferences the optional.
  ASSERT_TRUE(vaultKeyNote(VaultKeyPlace::keyFile));
  EXPECT_NE(vaultKeyNote(VaultKeyPlace::keyFile)->find("file"), std::string::npos);
}

}  // namespace
}  // namespace tavix::testing
