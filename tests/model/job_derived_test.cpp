// Tests of the values derived from a job.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "model/job.h"
#include "model/skill_matcher.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using namespace std::chrono;

// A job with little more than addresses, company and policy. Title, location, state, dates, skills
// and scores are left unset, so a test sees the fallbacks until it fills in a field itself.
Job baseJob() {
  Job job;
  job.id = "j1";
  job.url = "https://jobs.example.com/1";
  job.targetURL = "https://jobs.example.com/1/apply";
  job.company = "Acme";
  job.policy = PolicyMode{"guided", std::nullopt, "r"};
  return job;
}

// For texts that are known to parse: the optional is dereferenced without a check, so a text
// without a date must not be passed.
Date at(const char* text) { return *Job::parseAPIDate(std::string(text)); }

// Tests the display fallbacks and the state's spaces.
TEST(JobDisplay, FallbacksAndState) {
  Job job = baseJob();
  EXPECT_EQ(job.displayTitle(), "Untitled role");
  EXPECT_EQ(job.displayLocation(), "Location not listed");
  // An unset state reads as "discovered"; the end of this test shows that an empty one does not.
  EXPECT_EQ(job.displayState(), "discovered");
  // Text of nothing but white space counts as missing, for the title and the location alike.
  job.title = "   ";
  job.location = "\n";
  EXPECT_EQ(job.displayTitle(), "Untitled role");
  EXPECT_EQ(job.displayLocation(), "Location not listed");
  // The spaces around a real title stay; blankness is tested without trimming what is shown.
  job.title = " Engineer ";
  job.location = "Berlin";
  job.state = "ready_to_apply";
  EXPECT_EQ(job.displayTitle(), " Engineer ");
  EXPECT_EQ(job.displayLocation(), "Berlin");
  EXPECT_EQ(job.displayState(), "ready to apply");
  job.state = "";
  EXPECT_EQ(job.displayState(), "");
}

// The age is in hours and may be negative, which stands for a posting date in the future.
struct AgeCase {
  const char* label;
  double hoursAgo;
  const char* expected;
};

class PostedAgeTest : public ::testing::TestWithParam<AgeCase> {};

// Tests the age label's thresholds, cutting fractions off.
TEST_P(PostedAgeTest, Label) {
  const AgeCase& c = GetParam();
  Job job = baseJob();
  job.postedAt = "2024-05-01T12:00:00Z";
  // Works in milliseconds to keep the fraction: half an hour becomes 1,800,000 ms. Passing this
  // instant as now makes the label independent of the real clock.
  const Date now = at("2024-05-01T12:00:00Z") + milliseconds(static_cast<std::int64_t>(c.hoursAgo * 3'600'000));
  EXPECT_EQ(job.postedAgeLabel(now), std::optional<std::string>(c.expected));
}

// Below one hour, the future included, the label is "just posted"; below 24 hours it counts hours,
// from then on days. Fractions are cut and not rounded: 47.9 / 24 is about 1.996 and gives one
// day, 720.5 / 24 is about 30.02 and gives thirty.
INSTANTIATE_TEST_SUITE_P(Thresholds, PostedAgeTest,
                         ::testing::Values(AgeCase{"thirty minutes", 0.5, "just posted"},
                                           AgeCase{"future", -5, "just posted"},
                                           AgeCase{"one hour", 1.0, "1h ago"},
                                           AgeCase{"1.9 hours", 1.9, "1h ago"},
                                           AgeCase{"23.99 hours", 23.99, "23h ago"},
                                           AgeCase{"exactly a day", 24, "1d ago"},
                                           AgeCase{"47.9 hours", 47.9, "1d ago"},
                                           AgeCase{"two days", 48, "2d ago"},
                                           AgeCase{"thirty days", 720.5, "30d ago"}),
                         testing::caseName<AgeCase>);

// Tests posted age in hours and the absent cases.
TEST(JobDates, AgesAndSortingDate) {
  Job job = baseJob();
  EXPECT_EQ(job.postedAgeHours(), std::nullopt);
  EXPECT_EQ(job.postedAgeLabel(), std::nullopt);
  // A job without dates still gets a sort key, one that lies before ordinary dates, so sorting
  // needs no special case for it.
  EXPECT_EQ(job.sortingDate(), kDistantPast);
  job.discoveredAt = "2024-05-02";
  EXPECT_EQ(job.sortingDate(), at("2024-05-02"));
  job.postedAt = "not a date";
  EXPECT_EQ(job.sortingDate(), at("2024-05-02"));  // unparsable posted text falls back to discovered
  job.postedAt = "2024-04-30T00:00:00Z";
  // The posted date wins once it parses, even though it is earlier than the discovered one.
  EXPECT_EQ(job.sortingDate(), at("2024-04-30T00:00:00Z"));
  EXPECT_DOUBLE_EQ(*job.postedAgeHours(at("2024-04-30T03:00:00Z")), 3.0);
  // Pins the constant to 1 January of the year 1; a changed value would move undated jobs in a
  // sorted list.
  EXPECT_EQ(kDistantPast, Date(sys_days(year(1) / January / 1)));
}

// The skills are compared as a list, so their order matters as well as their names.
struct SkillCase {
  const char* label;
  const char* description;
  std::vector<std::string> skills;
};

class FallbackSkillTest : public ::testing::TestWithParam<SkillCase> {};

// Tests the built-in matcher's patterns, including their case and word-boundary traps.
TEST_P(FallbackSkillTest, Matches) {
  const SkillCase& c = GetParam();
  Job job = baseJob();
  job.description = c.description;
  EXPECT_EQ(job.computeFallbackMatchedSkills(), c.skills);
  // The job has no matches of its own, so the effective list must be what the matcher finds.
  EXPECT_EQ(job.effectiveMatchedSkills(), c.skills);
}

// Case matters per pattern: "golang" and "Go" match while "Golang" and "go" do not, and "rest"
// needs capitals unless it is part of "restful" or "rest apis". One text may yield more skills
// than it names, as "Node.js" also brings JavaScript. Results follow the pattern table, so "Linux,
// Python, Docker" comes back as Python, Docker, Linux.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FallbackSkillTest,
    ::testing::Values(
        SkillCase{"golang kubernetes REST API", "We use golang on Kubernetes behind a REST API.",
                  {"Go", "Kubernetes", "REST"}},
        SkillCase{"Golang capitalised is not Go", "Golang services", {}},
        SkillCase{"lowercase go is not Go", "ready to go live", {}},
        SkillCase{"Go in capitals", "Write Go daily", {"Go"}},
        SkillCase{"lowercase rest is not REST", "rest and relaxation", {}},
        SkillCase{"restful in any case", "RESTful and restful", {"REST"}},
        SkillCase{"rest apis ignores case", "Rest APIs everywhere", {"REST"}},
        SkillCase{"JavaScript is not Java", "JavaScript only", {"JavaScript"}},
        SkillCase{"Java alone", "Java and Kotlin", {"Java"}},
        SkillCase{"JS acronym", "Strong JS skills", {"JavaScript"}},
        SkillCase{"node and express", "Node.js / Express backend", {"Node.js", "JavaScript", "Express"}},
        SkillCase{"expressjs", "an expressjs API", {"Express"}},
        SkillCase{"RAG only in capitals", "rag doll; RAG pipelines", {"RAG"}},
        SkillCase{"retrieval augmented any case", "Retrieval-Augmented generation", {"RAG"}},
        SkillCase{"CI/CD and git", "ci/cd with GitHub", {"CI/CD", "Git"}},
        SkillCase{"k8s postgres", "k8s and postgres", {"Kubernetes", "PostgreSQL"}},
        SkillCase{"table order not text order", "Linux, Python, Docker", {"Python", "Docker", "Linux"}},
        SkillCase{"large language models", "large language models and agentic flows", {"LLMs", "Multi-Agent"}}),
    testing::caseName<SkillCase>);

// Tests which texts the matcher reads and how they are joined.
TEST(JobSkills, FallbackReadsTitleDescriptionsAndReasoning) {
  Job job = baseJob();
  // Without any text to read the matcher gives an empty list.
  EXPECT_TRUE(job.computeFallbackMatchedSkills().empty());
  // Each of the three fields holds a different skill, so a field left out of the search would be
  // missed in the result. Redis stands before Kafka because of the table, not because of the order
  // of the fields.
  job.title = "Python Engineer";
  job.fullDescription = "Kafka";
  job.scoreReasoning = "Knows Redis";
  EXPECT_EQ(job.computeFallbackMatchedSkills(), (std::vector<std::string>{"Python", "Redis", "Kafka"}));
  // Joined with a newline: words of neighbouring texts never run together.
  Job joined = baseJob();
  // Put together without a separator the two fields would read "JavaScript" and give JavaScript
  // instead of Java.
  joined.title = "Java";
  joined.description = "Script";
  EXPECT_EQ(joined.computeFallbackMatchedSkills(), std::vector<std::string>{"Java"});
}

// Tests that skipping expressions by their literals never changes the result, also for letters
// that only case folding maps to ASCII (Kelvin sign, long s).
TEST(JobSkills, PrefilterAgreesWithTheExpressions) {
  // The first text is split into several literals because a hex escape takes in all hex digits
  // that follow: \xAA and the a of "afka" would become one escape. The last text hides rest, ci,
  // git and go inside longer words.
  const std::vector<std::string> texts = {
      "\xE2\x84\xAA" "afka streams and \xC5\xBF" "ql",  // KAFKA with a Kelvin sign, SQL with a long s
      "Golang, GO, go, Go-to; JAVA/JavaScript; node.JS + Express.js; k8s; CI-CD; multi agent; agentic",
      "Amazon Web Services, DynamoDB, MySQL, PostgreSQL; Retrieval Augmented; LLM; large language model",
      "RESTful rest API, REST services, Spring MVC, labstack/echo, Next.js, React Native, FastAPI, gRPC, GraphQL",
      "Linux, GitLab, Docker, Redis, TypeScript, microservice, Python",
      "nothing technical at all: interest, specific, digital, goodbye"};
  for (const std::string& text : texts) {
    EXPECT_EQ(matchSkills(text), matchSkills(text, /*usePrefilter=*/false)) << text;
  }
  // Agreement alone would also hold if both ways missed the folded letters, so the expected skills
  // are spelled out once.
  EXPECT_EQ(matchSkills(texts[0]), (std::vector<std::string>{"SQL", "Kafka"}));
  // One expression for each primary pattern; a pattern that got lost on the way would never match.
  EXPECT_EQ(skillExpressions().size(), primarySkillPatterns().size());
  for (const SkillExpression& expression : skillExpressions()) {
    // The prefilter skips an expression by its literals, so each expression must name at least
    // one.
    EXPECT_FALSE(expression.requiredLiterals.empty()) << expression.name;
  }
}

// Tests the record's own matches, counts and the fit-score fallback table.
TEST(JobSkills, EffectiveCountsAndFitScore) {
  Job job = baseJob();
  job.description = "Python, Go, Docker";
  // The description would match three skills, so the count of 0 below shows that the record's own
  // empty list is taken at its word.
  job.matchedSkills = std::vector<std::string>{};
  EXPECT_TRUE(job.effectiveMatchedSkills().empty());  // present but empty: the matcher does not run
  EXPECT_EQ(job.effectiveSkillMatchCount(), 0);
  // No matches means no score, which is not the same as a score of 0.
  EXPECT_EQ(job.effectiveFitScore(), std::nullopt);

  // With the list absent the matcher runs on the description and finds Python, Go and Docker: a
  // count of 3, and from it a score of 8.
  job.matchedSkills = std::nullopt;
  EXPECT_EQ(job.effectiveSkillMatchCount(), 3);
  EXPECT_EQ(job.effectiveFitScore(), 8);

  // The job's own count goes before the three skills the matcher still finds. By count the scores
  // are 1 to 6, 2 to 7, 3 to 8, 4 to 9, and 10 for a count of 7.
  job.skillMatchCount = 4;
  EXPECT_EQ(job.effectiveFitScore(), 9);
  job.skillMatchCount = 7;
  EXPECT_EQ(job.effectiveFitScore(), 10);
  job.skillMatchCount = 2;
  EXPECT_EQ(job.effectiveFitScore(), 7);
  job.skillMatchCount = 1;
  EXPECT_EQ(job.effectiveFitScore(), 6);
  // A negative count gives no score, just like 0.
  job.skillMatchCount = -1;
  EXPECT_EQ(job.effectiveFitScore(), std::nullopt);
  // The job's own score is returned as soon as it is present, 0 included; the count of -1 no
  // longer matters.
  job.fitScore = 0;
  EXPECT_EQ(job.effectiveFitScore(), 0);
}

// Tests the years text and the experience label's four forms.
TEST(JobExperience, LabelAndYears) {
  EXPECT_EQ(Job::formatYears(5.0), "5");
  EXPECT_EQ(Job::formatYears(4.5), "4.5");
  // 4.25 is exact in binary and lies halfway between 4.2 and 4.3; the tie goes to the even digit.
  EXPECT_EQ(Job::formatYears(4.25), "4.2");
  // Negative zero must not show its sign.
  EXPECT_EQ(Job::formatYears(-0.0), "0");
  // 1e19 is beyond the range of a signed 64-bit integer, so whole years cannot be written by a
  // plain cast to one.
  EXPECT_EQ(Job::formatYears(1e19), "10000000000000000000");
  Job job = baseJob();
  // No label without the candidate's years, since all of its forms begin with them.
  EXPECT_EQ(job.experienceFitLabel(), std::nullopt);
  job.candidateExperienceYears = 4.5;
  // The bytes C2 B7 are the UTF-8 form of the middle dot between the label's parts.
  EXPECT_EQ(job.experienceFitLabel(), "4.5 total years \xC2\xB7 minimum not stated");
  job.candidateExperienceYears = 6.0;
  job.requiredExperienceYears = 5.0;
  EXPECT_EQ(job.experienceFitLabel(), "6 total years \xC2\xB7 5+ listed");
  job.experienceFit = "stretch";
  EXPECT_EQ(job.experienceFitLabel(), "6 total years \xC2\xB7 5+ listed \xC2\xB7 within 2-year stretch");
  job.experienceFit = "below_minimum";
  // The gap of three years does not appear in the label; the last part only says that the job is
  // outside the range.
  job.experienceGapYears = 3;
  EXPECT_EQ(job.experienceFitLabel(), "6 total years \xC2\xB7 5+ listed \xC2\xB7 outside range");
}

// Tests the exclusion rows: the first that holds wins, comparisons are exact.
TEST(JobExclusion, FirstRowWins) {
  Job job = baseJob();
  EXPECT_EQ(job.autoApplyExclusionReason(), std::nullopt);
  job.experienceFit = "below_minimum";
  EXPECT_EQ(job.autoApplyExclusionReason(), "Experience requirement is outside your configured range.");
  // The experience fit is still "below_minimum" from the step before, so this reason shows that
  // eligibility is looked at first.
  job.eligibility = "non_us_only";
  EXPECT_EQ(job.autoApplyExclusionReason(), "Role is outside your configured U.S. location eligibility.");
  job.eligibility = "ineligible_role";
  EXPECT_EQ(job.autoApplyExclusionReason(), "Role is outside your configured target roles.");
  job.eligibility = "ineligible_experience";
  EXPECT_EQ(job.autoApplyExclusionReason(), "Experience requirement is outside your configured range.");
  // Capitals do not match any row. The experience fit has to be cleared as well, or its own row
  // would still give a reason.
  job.eligibility = "Ineligible_Role";
  job.experienceFit = std::nullopt;
  EXPECT_EQ(job.autoApplyExclusionReason(), std::nullopt);
}

struct LinkedInCase {
  const char* label;
  const char* targetURL;
  bool usesFlow;
};

class LinkedInFlowTest : public ::testing::TestWithParam<LinkedInCase> {};

// Tests the host test behind the LinkedIn flow.
TEST_P(LinkedInFlowTest, ByTargetHost) {
  // Only the target address changes; the job's other address stays on example.com and has no say
  // in the result.
  Job job = baseJob();
  job.targetURL = GetParam().targetURL;
  EXPECT_EQ(job.usesLinkedInApplicationFlow(), GetParam().usesFlow);
}

// The host must be linkedin.com itself or end in it after a dot, in any case of letters.
// "notlinkedin.com" lacks the dot, and "linkedin.com.example.net" ends in another domain. An
// address without a host does not count even when its text contains the name.
INSTANTIATE_TEST_SUITE_P(
    Hosts, LinkedInFlowTest,
    ::testing::Values(LinkedInCase{"domain", "https://linkedin.com/jobs/view/1", true},
                      LinkedInCase{"capitals and www on a subdomain", "https://WWW.DE.LinkedIn.com/jobs/1", true},
                      LinkedInCase{"name inside a longer domain", "https://notlinkedin.com/jobs", false},
                      LinkedInCase{"domain as a prefix", "https://linkedin.com.example.net/jobs", false},
                      LinkedInCase{"no host", "mailto:someone@linkedin.com", false},
                      LinkedInCase{"not an address", "linkedin.com jobs", false},
                      LinkedInCase{"empty", "", false}),
    testing::caseName<LinkedInCase>);

// Tests the LinkedIn job test over site and the three addresses.
TEST(JobLinkedIn, FromSiteOrAnyAddress) {
  Job job = baseJob();
  EXPECT_FALSE(job.isLinkedInJob());
  // The name may stand anywhere in the site's text.
  job.site = "Via LinkedIn Jobs";
  EXPECT_TRUE(job.isLinkedInJob());
  // The site no longer matches, so from here on an address has to decide.
  job.site = "indeed";
  job.applicationURL = "https://www.linkedin.com/jobs/view/9";
  EXPECT_TRUE(job.isLinkedInJob());
  // Clearing the application address leaves the job's own url as the only one that can match.
  job.applicationURL = std::nullopt;
  job.url = "https://linkedin.com/jobs/view/9";
  EXPECT_TRUE(job.isLinkedInJob());
}

// Tests the job made for a browsed page: policy by host, fields, and a stable id.
TEST(JobBrowsedPage, PolicyFieldsAndStableId) {
  // A country subdomain is enough for the manual policy, and the policy keeps the full host, with
  // the subdomain.
  const Job indeed = Job::browsedPage("https://uk.indeed.com/viewjob?jk=1");
  EXPECT_EQ(indeed.policy.mode, "manual");
  EXPECT_EQ(indeed.policy.reason, "This site remains user-driven. Tavix will not automate its application flow.");
  EXPECT_EQ(indeed.policy.host, std::optional<std::string>("uk.indeed.com"));

  const Job linkedIn = Job::browsedPage("https://www.LinkedIn.com/jobs/view/1");
  EXPECT_EQ(linkedIn.policy.mode, "guided");
  EXPECT_EQ(linkedIn.policy.reason,
            "LinkedIn Easy Apply assistance is available after you sign in. Unknown answers, verification, and "
            "final submission remain user-controlled.");
  EXPECT_EQ(linkedIn.title, std::optional<std::string>("linkedin.com"));

  const Job other = Job::browsedPage("https://careers.example.org/apply/7");
  EXPECT_EQ(other.policy.mode, "guided");
  EXPECT_EQ(other.policy.reason, "Safe-field assistance is available. Final submission always remains user-controlled.");
  // The one address given fills the page, application and target addresses alike.
  EXPECT_EQ(other.url, "https://careers.example.org/apply/7");
  EXPECT_EQ(other.applicationURL, std::optional<std::string>("https://careers.example.org/apply/7"));
  EXPECT_EQ(other.targetURL, "https://careers.example.org/apply/7");
  EXPECT_EQ(other.company, "careers.example.org");
  EXPECT_EQ(other.site, std::optional<std::string>("careers.example.org"));
  EXPECT_EQ(other.state, std::optional<std::string>("discovered"));
  EXPECT_FALSE(other.hasResume);
  EXPECT_FALSE(other.hasCoverLetter);
  // Score and skills are left absent, not 0 or empty, so the derived values can still be worked
  // out from the job's text.
  EXPECT_EQ(other.fitScore, std::nullopt);
  EXPECT_EQ(other.matchedSkills, std::nullopt);

  // This address has no host, so title and company both take the fixed text.
  const Job hostless = Job::browsedPage("about:blank");
  EXPECT_EQ(hostless.title, std::optional<std::string>("unknown company"));
  EXPECT_EQ(hostless.company, "unknown company");

  // The id is a fixed digest of the address text: the same in this run and in every other.
  EXPECT_EQ(Job::browsedPage("https://careers.example.org/apply/7").id, other.id);
  EXPECT_NE(Job::browsedPage("https://careers.example.org/apply/8").id, other.id);
  // The first hyphen belongs to the prefix, the second is the minus sign of the digest read as a
  // signed 64-bit number.
  EXPECT_EQ(Job::browsedPage("").id, "browser--3750763034362895579");  // FNV-1a offset basis as Int64
  // Spelling out the number pins the algorithm. A hash such as std::hash promises the same value
  // only within one run of a program, so it could not take its place.
  EXPECT_EQ(Job::browsedPage("a").id, "browser--5808556873153909620");
}

// Tests the applied count: state, same day in the zone, distinct ids, blank dates.
TEST(JobAppliedCount, CountsDistinctIdsOnTheDay) {
  std::vector<Job> jobs;
  // Appends one job to the list. The state defaults to "applied", so a case names a state only
  // when that is what should rule the job out.
  auto applied = [&](const char* id, std::optional<std::string> appliedAt, const char* state = "applied") {
    Job job = baseJob();
    job.id = id;
    job.state = state;
    job.appliedAt = std::move(appliedAt);
    jobs.push_back(job);
  };
  applied("a", "2024-05-01T10:00:00Z");
  applied("a", "2024-05-01T11:00:00Z");  // same id: counts once
  applied("b", "2024-05-01T03:30:00Z");  // 23:30 on 30 April in New York
  // A blank date belongs to no day, so the job is not counted although its state is "applied".
  applied("c", "  ");
  applied("d", "2024-05-01T12:00:00Z", "ready_to_apply");
  applied("e", "2024-05-02T03:59:00Z");  // 23:59 on 1 May in New York

  // createTimeZone hands over a new object that the caller must delete, hence the unique_ptr.
  const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  const std::unique_ptr<icu::TimeZone> newYork(icu::TimeZone::createTimeZone("America/New_York"));
  // 15:00 UTC is 11:00 in New York, so both zones agree that the day asked for is 1 May.
  const Date day = at("2024-05-01T15:00:00Z");
  EXPECT_EQ(Job::appliedCount(jobs, day, *utc), 2);      // a, b
  // New York is four hours behind UTC on this date: 03:30 UTC moves b back to 30 April, and 03:59
  // UTC on 2 May moves e onto 1 May. The total stays 2, with other jobs behind it.
  EXPECT_EQ(Job::appliedCount(jobs, day, *newYork), 2);  // a, e
  // An empty list counts 0, and the zone may be left out of the call.
  EXPECT_EQ(Job::appliedCount({}, day), 0);
}

}  // namespace
}  // namespace tavix
