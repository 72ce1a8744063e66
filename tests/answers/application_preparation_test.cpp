// Tests of the application entry URLs, the rescan comparison, the reveal loop's stop rules, the
// scan-and-tailor step and the review result's JSON form.
#include "answers/application_preparation.h"
#include "answers/application_review.h"

#include <gtest/gtest.h>

#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform/json/decoding_error.h"

namespace tavix::testing {
namespace {

namespace prep = ApplicationPreparation;

// An unset saved means no page was kept from an earlier visit, and an unset entry means there is
// no page to open.
struct EntryCase {
  const char* name;
  std::string posting;
  std::optional<std::string> saved;
  std::optional<std::string> entry;
};

class EntryURLTest : public ::testing::TestWithParam<EntryCase> {};

// Tests the page an application opens on for each kind of posting.
TEST_P(EntryURLTest, OpensTheApplicationPage) {
  // Both sides are optionals, so an empty string does not pass where no URL is expected.
  EXPECT_EQ(prep::entryURL(GetParam().posting, GetParam().saved), GetParam().entry);
}

// The last path part is a UUID, which the rewrite to /apply depends on: the same host with "cook"
// in that place is left as it is.
const std::string kLever = "https://jobs.lever.co/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77";
const std::string kSmart = "https://jobs.smartrecruiters.com/Acme/743999912345-line-cook";
const std::string kEmbed = "https://boards.greenhouse.io/embed/job_app?for=";

// A malformed saved page gives no URL rather than falling back to the posting, while an empty one
// counts as absent. The apply step goes into the path before the query, so "?x=1" ends up as
// "/apply?x=1". It needs https, no explicit port and a UUID, and is not added twice. For employer
// pages the single gh_jid becomes the token of the embed URL; two ids, an upper-case name, or an
// id unlike the one in the path (77 against 78) leave the posting unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, EntryURLTest,
    ::testing::Values(
        EntryCase{"saved_page_wins", kLever, "https://acme.example/review", "https://acme.example/review"},
        EntryCase{"saved_page_not_url", kLever, "not a url", std::nullopt},
        EntryCase{"empty_saved_page_ignored", kLever + "?x=1", "", kLever + "/apply?x=1"},
        EntryCase{"posting_not_url", "::nope", std::nullopt, std::nullopt},
        EntryCase{"lever_trailing_slash", kLever + "/", std::nullopt, kLever + "/apply"},
        EntryCase{"lever_upper_host", "https://JOBS.LEVER.CO/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77", std::nullopt,
                  "https://jobs.lever.co/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77/apply"},
        EntryCase{"lever_already_apply", kLever + "/apply", std::nullopt, kLever + "/apply"},
        EntryCase{"lever_not_uuid", "https://jobs.lever.co/acme/cook", std::nullopt, "https://jobs.lever.co/acme/cook"},
        EntryCase{"lever_http", "http://jobs.lever.co/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77", std::nullopt,
                  "http://jobs.lever.co/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77"},
        EntryCase{"lever_port", "https://jobs.lever.co:8443/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77", std::nullopt,
                  "https://jobs.lever.co:8443/acme/0f3c5a0e-8d2b-4c7e-9a31-6b2d1e4f5a77"},
        EntryCase{"smart_oga_replaced", kSmart + "?a=1&oga=false&b=2", std::nullopt, kSmart + "?a=1&b=2&oga=true"},
        EntryCase{"smart_no_query", kSmart, std::nullopt, kSmart + "?oga=true"},
        EntryCase{"smart_company_page", "https://jobs.smartrecruiters.com/Acme", std::nullopt,
                  "https://jobs.smartrecruiters.com/Acme"},
        EntryCase{"employer_a", "https://northwind-careers.com/jobs/search?gh_jid=123&gh_src=abc", std::nullopt,
                  kEmbed + "northwind&token=123&gh_src=abc"},
        EntryCase{"employer_a_two_ids", "https://northwind-careers.com/jobs/search?gh_jid=1&gh_jid=2", std::nullopt,
                  "https://northwind-careers.com/jobs/search?gh_jid=1&gh_jid=2"},
        EntryCase{"employer_a_upper_name", "https://northwind-careers.com/jobs/search?GH_JID=1", std::nullopt,
                  "https://northwind-careers.com/jobs/search?GH_JID=1"},
        EntryCase{"employer_b", "https://www.contoso-jobs.com/careers/jobs/77?gh_jid=77", std::nullopt,
                  kEmbed + "contoso&token=77"},
        EntryCase{"employer_b_other_id", "https://contoso-jobs.com/careers/jobs/77?gh_jid=78", std::nullopt,
                  "https://contoso-jobs.com/careers/jobs/77?gh_jid=78"},
        EntryCase{"employer_c", "https://fabrikam-talent.com/jobs/9/?gh_jid=9", std::nullopt,
                  kEmbed + "fabrikam&token=9"},
        EntryCase{"other_host", "https://acme.example/jobs/1", std::nullopt, "https://acme.example/jobs/1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The type is fixed, so two controls can differ just by id, label and required flag.
FormField control(std::string id, std::string label, bool required = false) {
  return FormField{.id = std::move(id), .label = std::move(label), .type = "text", .required = required};
}

// Tests which fields of a rescan are filled again: new, changed and stale controls, and each
// previous control matching one current control at most.
TEST(FieldsToFillAfterRescan, RefillsWhatIsNotIdenticalAndFresh) {
  const std::vector<FormField> previous = {control("a", "Name"), control("b", "Email")};
  EXPECT_TRUE(prep::fieldsToFillAfterRescan(previous, previous, {}).empty());
  // The third argument holds stale ids, which are filled again even though nothing about the
  // controls changed.
  EXPECT_EQ(prep::fieldsToFillAfterRescan(previous, previous, {"a", "b"}), (std::set<std::string>{"a", "b"}));
  // A new id alone is no change: "x" is matched to the earlier "a" by its content, and the
  // vanished Email control is not reported.
  EXPECT_TRUE(prep::fieldsToFillAfterRescan(previous, {control("x", "Name")}, {}).empty());
  // The single earlier Name is used up by control "1", so control "2" counts as new.
  EXPECT_EQ(prep::fieldsToFillAfterRescan({control("a", "Name")}, {control("1", "Name"), control("2", "Name")}, {}),
            (std::set<std::string>{"2"}));
  EXPECT_EQ(prep::fieldsToFillAfterRescan(previous, {control("a", "Name", true), control("b", "Email")}, {}),
            (std::set<std::string>{"a"}));
}

// Scripted callbacks for the loop, with counters. The lambdas keep a pointer to this object, so it
// must stay in place until the task has finished.
struct Steps {
  std::vector<prep::Signature> scans;
  std::size_t scanned = 0;
  int fills = 0;
  int settles = 0;
  std::function<Task<prep::Signature>()> scan() {
    // A scan beyond the script makes at() throw, so a loop that runs too long fails the test
    // instead of reading past the end.
    return [this]() -> Task<prep::Signature> { co_return scans.at(scanned++); };
  }
  std::function<Task<void>()> fill() {
    return [this]() -> Task<void> {
      ++fills;
      co_return;
    };
  }
  std::function<Task<void>()> settle() {
    return [this]() -> Task<void> {
      ++settles;
      co_return;
    };
  }
};

// Tests the stop rules of the reveal loop: a stable form, a form back in a filled state, and a
// deadline that has passed.
TEST(FillRevealedFields, StopsWhenStableOnARepeatOrAtTheDeadline) {
  using std::chrono::seconds;
  // The starting form A is passed in, so the loop fills, settles and then scans once; finding A
  // again means stable and gives true.
  Steps stable{{{"A"}}};
  EXPECT_TRUE(blockOn(prep::fillRevealedFields(seconds(45), prep::Signature{"A"}, stable.scan(), stable.fill(),
                                               stable.settle())));
  EXPECT_EQ(std::tuple(stable.fills, stable.settles, stable.scanned), std::tuple(1, 1, 1u));

  // Without a starting form the loop scans first: A is filled, B is filled, and the third scan
  // shows A again. It was filled before, so the result is false after two fills.
  Steps cycle{{{"A"}, {"B"}, {"A"}}};
  EXPECT_FALSE(blockOn(prep::fillRevealedFields(seconds(45), std::nullopt, cycle.scan(), cycle.fill(), cycle.settle())));
  EXPECT_EQ(std::tuple(cycle.fills, cycle.scanned), std::tuple(2, 3u));

  // Both calls share this object, so the counters are sums: with no time left nothing is filled,
  // and one scan is made in total.
  Steps late{{{"A"}}};
  EXPECT_FALSE(blockOn(prep::fillRevealedFields(seconds(0), prep::Signature{"A"}, late.scan(), late.fill(), late.settle())));
  EXPECT_FALSE(blockOn(prep::fillRevealedFields(seconds(0), std::nullopt, late.scan(), late.fill(), late.settle())));
  EXPECT_EQ(std::tuple(late.fills, late.scanned), std::tuple(0, 1u));
}

// Tests that a failing scan or tailoring stops the step before the fill, and that both succeeding
// lead to one fill.
TEST(RunStep, FillsOnlyAfterScanAndTailoringSucceed) {
  struct Case {
    const char* name;
    bool scanFails;
    bool tailorFails;
    bool filled;
  } cases[] = {{"both_succeed", false, false, true}, {"scan_fails", true, false, false}, {"tailor_fails", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool filled = false;
    // The sleep suspends the coroutine before it can throw, so the failure arrives later and not
    // at the call. The flag is captured by value because the argument of the outer lambda is gone
    // by then.
    const auto step = [](bool fails) {
      return [fails]() -> Task<void> {
        co_await sleepFor(std::chrono::milliseconds(1));
        if (fails) throw std::runtime_error("step failed");
      };
    };
    const auto fill = [&]() -> Task<void> {
      filled = true;
      co_return;
    };
    if (c.filled) {
      blockOn(prep::run(step(c.scanFails), step(c.tailorFails), fill));
    } else {
      EXPECT_THROW(blockOn(prep::run(step(c.scanFails), step(c.tailorFails), fill)), std::runtime_error);
    }
    // Checked after the exception too, so a fill started beside a failing step would be noticed.
    EXPECT_EQ(filled, c.filled);
  }
}

// Tests the review result's JSON form: three required keys, extra keys ignored, written in order.
TEST(ApplicationReviewJson, RequiresItsThreeKeys) {
  const ApplicationReview review =
      ApplicationReview::fromJson(json::parse(R"({"missing":["Phone"],"canSubmit":false,"submitted":true,"x":1})"));
  EXPECT_EQ(review, (ApplicationReview{{"Phone"}, false, true}));
  EXPECT_EQ(review.toJson().dump(), R"({"missing":["Phone"],"canSubmit":false,"submitted":true})");
  // The submitted key is absent here and must raise an error, not be read as false.
  EXPECT_THROW(ApplicationReview::fromJson(json::parse(R"({"missing":[],"canSubmit":true})")), json::DecodingError);
}

}  // namespace
}  // namespace tavix::testing
