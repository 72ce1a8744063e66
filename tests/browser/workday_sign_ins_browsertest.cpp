// Tests of the browser's saved Workday sign-ins and of its answers to the sign-in and code prompts:
// what the views read (the employer sites, the shared e-mail, the failure message), saving and
// forgetting, and the answers it refuses because they do not fit the pending request.
#include "browser/browser_test_support.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/spawn.h"

namespace tavix::testing {
namespace {

// Written as the store keys its sites, with no trailing slash. The same address with a slash added
// counts as another string, and forgetWorkdaySignIn ignores it.
constexpr const char* kAcmeSite = "https://acme.wd1.myworkdayjobs.com";
constexpr const char* kGlobexSite = "https://wd3.myworkdaysite.com/recruiting/globex";

// The tests seed the in-memory store directly through saved() and switch its failures on there,
// then act through prompts(). Records are keyed by scope and site, so a seeded record has to use
// scope() to belong to this browser.
class WorkdaySignInsTest : public BrowserFixture {
 protected:
  BrowserPrompts& prompts() { return browser_->prompts(); }
  MemoryWorkdayCredentials& saved() { return *fakes_->workdayCredentials; }
  std::string scope() { return browser_->workdayCredentialScope(); }
};

TEST_F(WorkdaySignInsTest, RefreshSaveAndForgetPublishWhatTheViewsShow) {
  saved().records[{scope(), kAcmeSite}] = {"a@example.com", "pass-a"};
  saved().records[{scope(), kGlobexSite}] = {"g@example.com", "pass-g"};
  // The same site under a different scope: the refresh must not take it into the list, which stays
  // at two entries.
  saved().records[{"another scope", kAcmeSite}] = {"x@example.com", "pass-x"};
  // The records went straight into the store, so this refresh is what brings them into the
  // published values.
  prompts().refreshWorkdaySignIns();
  EXPECT_EQ(prompts().savedWorkdaySites.get(), (std::vector<std::string>{kAcmeSite, kGlobexSite}));
  EXPECT_EQ(prompts().sharedWorkdayEmail.get(), std::nullopt);

  // A site marked unavailable beforehand, so that the check after the save shows the set being
  // emptied by it.
  prompts().unavailableWorkdaySites = {kAcmeSite};
  EXPECT_TRUE(prompts().saveSharedWorkdaySignIn({"shared@example.com", "Shared-1"}));
  EXPECT_TRUE(prompts().unavailableWorkdaySites.empty());
  EXPECT_EQ(prompts().sharedWorkdayEmail.get(), "shared@example.com");
  EXPECT_EQ(prompts().savedWorkdaySites.get().size(), 2u) << "the shared key is not an employer site";
  EXPECT_EQ(prompts().sharedWorkdayCredential(), (WorkdayCredential{"shared@example.com", "Shared-1"}));

  prompts().forgetWorkdaySignIn(std::string(kAcmeSite) + "/");  // not a normalised site: ignored
  EXPECT_EQ(saved().records.count({scope(), kAcmeSite}), 1u);
  prompts().forgetWorkdaySignIn(kGlobexSite);
  EXPECT_EQ(prompts().savedWorkdaySites.get(), std::vector<std::string>{kAcmeSite});
  prompts().forgetSharedWorkdaySignIn();
  EXPECT_EQ(prompts().sharedWorkdayEmail.get(), std::nullopt);
  EXPECT_EQ(prompts().workdayCredentialMessage.get(), std::nullopt);
}

TEST_F(WorkdaySignInsTest, FailuresAreMessagesAndKeepWhatWasShown) {
  saved().records[{scope(), kAcmeSite}] = {"a@example.com", "pass-a"};
  // The shared sign-in sits in the same store and scope as the sites, under this fixed key instead
  // of an address. The refresh publishes its e-mail separately.
  saved().records[{scope(), "workday-shared"}] = {"shared@example.com", "Shared-1"};
  prompts().refreshWorkdaySignIns();

  struct Case {
    const char* name;
    std::function<void()> action;
    const char* message;
  };
  const Case cases[] = {
      {"save", [&] { EXPECT_FALSE(prompts().saveSharedWorkdaySignIn({"new@example.com", "New-1"})); },
       "Could not save the shared Workday sign-in in Tavix. Try again."},
      {"forget shared", [&] { prompts().forgetSharedWorkdaySignIn(); }, "Could not forget the shared Workday sign-in."},
      {"forget site", [&] { prompts().forgetWorkdaySignIn(kAcmeSite); }, "Could not forget this Workday sign-in."},
  };
  // Set only after the refresh, so the views already show both sign-ins when the writes begin to
  // fail. Forgetting counts as a write here too.
  saved().failWrites = true;
  for (const auto& entry : cases) {
    // Cleared before each action, so a message left by the previous case cannot pass for this
    // one's.
    prompts().workdayCredentialMessage = std::nullopt;
    entry.action();
    EXPECT_EQ(prompts().workdayCredentialMessage.get(), entry.message) << entry.name;
  }
  saved().failReads = true;
  prompts().refreshWorkdaySignIns();
  EXPECT_EQ(prompts().workdayCredentialMessage.get(), "Could not read saved Workday sign-ins.");
  EXPECT_EQ(prompts().savedWorkdaySites.get(), std::vector<std::string>{kAcmeSite});
  EXPECT_EQ(prompts().sharedWorkdayEmail.get(), "shared@example.com");
  // The credential is not answered from the published e-mail: with reads failing there is none,
  // although the e-mail is still shown.
  EXPECT_EQ(prompts().sharedWorkdayCredential(), std::nullopt);
}

TEST_F(WorkdaySignInsTest, AnswersThatDoNotFitThePendingRequestAreIgnored) {
  // Spawned rather than blocked on, because the request ends only with an answer that this same
  // test gives further down.
  auto waiting = spawn(prompts().requestWorkdaySignIn(WorkdaySignInRequest::make(
      kAcmeSite, "", WorkdayAccountMode::createAccount, /*canSwitch=*/false, {"Terms A", "Terms B"}, "", false)));
  ASSERT_TRUE(waitUntil([&] { return prompts().workdaySignIn->has_value(); }));
  const std::string id = prompts().workdaySignIn.get()->id;
  const WorkdayCredential valid{"a@example.com", "secret"};

  prompts().submitWorkdaySignIn(id, valid, true);                                  // the mode differs
  // Everything but the id fits the pending request, so the id alone causes the refusal.
  prompts().submitWorkdayAccount("another id", valid, true, {"Terms A", "Terms B"});
  prompts().submitWorkdayAccount(id, {" ", "secret"}, true, {"Terms A", "Terms B"});  // not valid
  prompts().submitWorkdayAccount(id, valid, true, {"Terms B", "Terms A"});          // other order
  prompts().switchWorkdayAccountMode(id);                                          // the page offers no switch
  EXPECT_TRUE(prompts().workdaySignIn->has_value());

  // Remember is false here but true in the refused answers, so the response checked below can only
  // come from this one.
  prompts().submitWorkdayAccount(id, valid, false, {"Terms A", "Terms B"});
  const auto response = blockOn(waiting.value());
  EXPECT_EQ(response.kind, WorkdaySignInResponse::Case::createAccount);
  EXPECT_EQ(response.credential, valid);
  EXPECT_FALSE(response.remember);

  auto code = spawn(prompts().requestApplicationVerification(ApplicationVerificationRequest::make("Acme", kAcmeSite, "")));
  ASSERT_TRUE(waitUntil([&] { return prompts().applicationVerification->has_value(); }));
  const std::string codeID = prompts().applicationVerification.get()->id;
  // A letter among the digits makes the code unfit, and the request stays pending.
  prompts().submitApplicationVerification(codeID, "12a4");
  prompts().submitApplicationVerification("another id", "1234");
  EXPECT_TRUE(prompts().applicationVerification->has_value());
  // Spaces and the hyphen are dropped before the code is handed on: " 12-34 " arrives as "1234".
  prompts().submitApplicationVerification(codeID, " 12-34 ");
  EXPECT_EQ(blockOn(code.value()).code, "1234");
}

}  // namespace
}  // namespace tavix::testing
