// Tests of the snapshot page-state rules: a job that is gone, a pending Workday posting, a loading
// step, a changed form and the questions the last scan missed.
#include <gtest/gtest.h>

#include "sites/page_state_rules.h"

namespace tavix {
namespace {

EmbeddedBrowserControl pageControl(std::string label, std::string type = "button", bool final = false,
                                   std::optional<bool> forbidden = std::nullopt) {
  EmbeddedBrowserControl control;
  control.label = std::move(label);
  control.type = std::move(type);
  control.final = final;
  control.forbidden = forbidden;
  return control;
}

EmbeddedBrowserSnapshot snapshotOf(std::string url, std::string text, std::vector<EmbeddedBrowserControl> controls = {}) {
  EmbeddedBrowserSnapshot snapshot;
  snapshot.url = std::move(url);
  snapshot.text = std::move(text);
  snapshot.controls = std::move(controls);
  return snapshot;
}

constexpr const char* kWorkdayPosting = "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1";
constexpr const char* kWorkdayApply = "https://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply";
constexpr const char* kFilledText = "This position has been filled.";

struct StateCase {
  const char* name;
  EmbeddedBrowserSnapshot snapshot;
  bool unavailable;
  bool pending;
  bool loading;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

EmbeddedBrowserSnapshot withFlags(EmbeddedBrowserSnapshot snapshot, bool hasForm, bool final, std::string blocked = "") {
  snapshot.hasForm = hasForm;
  snapshot.final = final;
  snapshot.blocked = std::move(blocked);
  return snapshot;
}

class PageStateTest : public ::testing::TestWithParam<StateCase> {};

// Tests the three page tests together on one snapshot each.
TEST_P(PageStateTest, TellsThePageState) {
  const auto& c = GetParam();
  EXPECT_EQ(isUnavailableJob(c.snapshot), c.unavailable);
  EXPECT_EQ(isPendingWorkdayPosting(c.snapshot), c.pending);
  EXPECT_EQ(isLoadingApplicationStep(c.snapshot), c.loading);
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, PageStateTest,
    ::testing::Values(
        StateCase{"filled_job", snapshotOf("https://x.test/job", kFilledText), true, false, false},
        StateCase{"filled_beside_apply_now", snapshotOf("https://x.test/job", kFilledText, {pageControl("Apply now")}), false,
                  false, false},
        StateCase{"forbidden_apply_does_not_count", snapshotOf("https://x.test/job", kFilledText, {pageControl("Apply", "a", false, true)}),
                  true, false, false},
        StateCase{"form_is_never_gone_or_loading", withFlags(snapshotOf(kWorkdayApply, std::string(kFilledText) + " Loading"), true, false),
                  false, false, false},
        StateCase{"final_is_never_gone_or_loading", withFlags(snapshotOf(kWorkdayPosting, "loading"), false, true), false, false, false},
        StateCase{"posting_without_apply", snapshotOf(kWorkdayPosting, "Engineer"), false, true, false},
        StateCase{"posting_with_apply_manually", snapshotOf(kWorkdayPosting, "Engineer", {pageControl("Apply Manually")}), false,
                  false, false},
        StateCase{"posting_with_a_described_manual_choice",
                  snapshotOf(kWorkdayPosting, "Engineer", {pageControl("Apply Manually Enter your information yourself")}),
                  false, false, false},
        StateCase{"blocked_posting", withFlags(snapshotOf(kWorkdayPosting, "Engineer"), false, false, "Sign in"), false, false, false},
        StateCase{"capital_host_never_pending_but_loads",
                  snapshotOf("https://ACME.wd5.myworkdayjobs.com/en-US/External/job/Austin/Engineer_R-1/apply", ""), false,
                  false, true},
        StateCase{"loading_word_anywhere", snapshotOf("https://x.test/a", "Please wait, LOADING..."), false, false, true},
        StateCase{"loading_wins_over_error", snapshotOf("https://x.test/a", "Loading. Something went wrong"), false, false,
                  true},
        StateCase{"downloading_is_no_loading", snapshotOf("https://x.test/a", "Downloading"), false, false, false},
        StateCase{"loading_with_next", snapshotOf("https://x.test/a", "loading", {pageControl("Next")}), false, false, false},
        StateCase{"workday_apply_step", snapshotOf(kWorkdayApply, "Engineer"), false, false, true},
        StateCase{"workday_apply_step_with_error", snapshotOf(kWorkdayApply, "Error code 500"), false, false, false},
        StateCase{"workday_apply_step_with_save",
                  snapshotOf(std::string(kWorkdayApply) + "/step", "", {pageControl("Save and Continue")}), false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that only a form page that follows a formless page, or whose non-button controls changed,
// resumes the native preparation.
TEST(PageStateRules, ResumesOnAChangedForm) {
  auto form = [](std::vector<EmbeddedBrowserControl> controls, bool final = false, std::string blocked = "") {
    auto snapshot = withFlags(snapshotOf("https://x.test/a", "", std::move(controls)), true, final, std::move(blocked));
    return snapshot;
  };
  const auto before = form({pageControl("First  Name", "text"), pageControl("Email", "email"), pageControl("Next")});
  const auto reordered = form({pageControl("email", "EMAIL"), pageControl(" first name ", "text"), pageControl("Go")});
  const auto changed = form({pageControl("First Name", "text"), pageControl("Phone", "tel")});
  EXPECT_FALSE(canResumeNativePreparation(reordered, before));
  EXPECT_TRUE(canResumeNativePreparation(changed, before));
  EXPECT_FALSE(canResumeNativePreparation(form({pageControl("Phone", "tel")}, true), before));
  EXPECT_FALSE(canResumeNativePreparation(form({pageControl("Phone", "tel")}, false, "Sign in"), before));
  EXPECT_TRUE(canResumeNativePreparation(before, snapshotOf("https://x.test/a", "")));
  EXPECT_FALSE(canResumeNativePreparation(snapshotOf("https://x.test/a", ""), snapshotOf("https://x.test/b", "")));
}

// Tests the questions the last scan missed: normalised missing labels, unbound ones, disclosure
// labels, repainted and lost fields, sorted, repeats kept.
TEST(PageStateRules, UnscannedQuestions) {
  auto snapshot = withFlags(snapshotOf("https://x.test/a", ""), true, false);
  snapshot.missing = {"Phone *", "Visa  Status", "Visa Status", "Email"};
  snapshot.unboundDisclosureLabels = std::vector<std::string>{"Race"};
  snapshot.staleFieldIDs = std::vector<std::string>{"f-email", "gone-1", "gone-2", "gone-1"};
  const std::vector<FormField> fields = {{"f-phone", "phone", "", "input", "tel", true, {}, {}, {}, {}},
                                         {"f-email", "Email", "", "input", "email", true, {}, {}, {}, {}}};
  EXPECT_EQ(unscannedQuestions(snapshot, fields),
            (std::vector<std::string>{"", "", "email", "race", "visa status", "visa status"}));
  snapshot.unboundRequiredLabels = std::vector<std::string>{"PHONE"};
  snapshot.staleFieldIDs.reset();
  EXPECT_EQ(unscannedQuestions(snapshot, fields), (std::vector<std::string>{"phone", "race", "visa status", "visa status"}));
  EXPECT_TRUE(hasUnscannedQuestions(snapshot, fields));
  snapshot.blocked = "Sign in on this application page, then retry.";
  EXPECT_TRUE(unscannedQuestions(snapshot, fields).empty());
  EXPECT_FALSE(hasUnscannedQuestions(snapshot, fields));
}

}  // namespace
}  // namespace tavix
