// Tests of the job record's JSON form, equality and hashing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "model/job.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using json::DecodingError;
using json::Json;
using Kind = DecodingError::Kind;

// Holds just the keys that decoding demands, with policy.host left out as well.
// EncodingWritesNoNulls and RoundTripIsEqual compare encoded output with this whole document, so
// adding an optional key set to null here would break them. Each call parses afresh, so a test may
// edit its copy freely.
Json minimalJob() {
  return json::parse(R"({"id":"j1","url":"https://jobs.example.com/1","company":"Acme",
    "policy":{"mode":"guided","reason":"Safe-field assistance."},
    "target_url":"https://jobs.example.com/1/apply","has_resume":false,"has_cover_letter":true})");
}

// Sets every field that may be absent, so a round trip that drops one shows up as inequality. A
// field added to Job needs a value here to be covered. Designated initializers must follow the
// declaration order of the struct. The values include a fraction, a negative number, quotes and a
// non-ASCII letter, which number and string writing must preserve.
Job fullJob() {
  return Job{
      .id = "j2",
      .url = "https://jobs.example.com/2",
      .applicationURL = "https://jobs.example.com/2/apply",
      .targetURL = "https://jobs.example.com/2/apply",
      .title = "Backend Engineer",
      .company = "Acme",
      .location = "Remote",
      .salary = "$150k",
      .site = "example",
      .discoveryStrategy = "catalog",
      .state = "ready_to_apply",
      .fitScore = 8,
      .scoreReasoning = "Strong Go background.",
      .candidateExperienceYears = 6.5,
      .requiredExperienceYears = 5,
      .experienceGapYears = -1.5,
      .experienceFit = "within",
      .eligibility = "eligible",
      .description = "Build services.",
      .fullDescription = "Build services with Go/Kubernetes; \"quotes\" and é.",
      .hasResume = true,
      .hasCoverLetter = false,
      .needsHumanReason = "Captcha",
      .needsHumanInstructions = "Solve it.",
      .discoveredAt = "2024-05-01T08:30:00.250Z",
      .postedAt = "2024-04-30",
      .appliedAt = "2024-05-02 09:15:00",
      .policy = PolicyMode{"guided", "jobs.example.com", "Safe-field assistance."},
      .matchedSkills = std::vector<std::string>{"Go", "Kubernetes"},
      .skillMatchCount = 2,
  };
}

// One change to the minimal job document and what decoding must then give.
struct DocumentCase {
  const char* label;
  const char* key;    // top-level key, or "policy.<key>"
  const char* value;  // JSON text to set; nullptr removes the key
  // Empty means the edited document must decode; otherwise the kind the thrown error must carry.
  std::optional<Kind> error;
};

class JobDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

// Tests that required keys, types and optional nulls follow the strict rules, naming the key.
TEST_P(JobDocumentTest, DecodesOrFails) {
  const DocumentCase& c = GetParam();
  Json document = minimalJob();
  // A copy that can lose its prefix, while c.key keeps the full path for the check on the error.
  std::string key = c.key;
  Json* target = &document;
  // rfind at position 0 is a starts-with test. "policy.host" is edited as "host" inside the policy
  // object, while plain "policy" has no dot and replaces or removes the whole member.
  if (key.rfind("policy.", 0) == 0) {
    target = &document["policy"];
    key = key.substr(7);
  }
  // A null pointer and the text "null" are different cases: for target_url the first removes the
  // key and expects keyNotFound, the second stores a JSON null and expects valueNotFound.
  if (c.value) {
    (*target)[key] = json::parse(c.value);
  } else {
    // "title missing" and "policy host missing" name keys the minimal job never had, so they
    // decode the document unchanged.
    target->erase(key);
  }
  // Returning here keeps the dereference of c.error below from touching an empty optional.
  if (!c.error) {
    EXPECT_NO_THROW((void)Job::fromJson(document));
    return;
  }
  try {
    (void)Job::fromJson(document);
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), *c.error) << error.what();
    // A prefix match, because a fault in a list element has a longer path than its key: for
    // ["Go",1] the path starts with matched_skills and goes on to the element.
    EXPECT_EQ(error.pathString().rfind(c.key, 0), 0u) << error.what();  // the key, or an element of it
  }
}

// Neighbouring rows mark the borders between kinds: for fit_score, 8.0 is accepted as an integer,
// 8.5 is a number but not an integer and gives dataCorrupted, and the string "8" gives
// typeMismatch. Numbers do not pass as Booleans, nor Booleans as numbers.
INSTANTIATE_TEST_SUITE_P(
    Keys, JobDocumentTest,
    ::testing::Values(
        DocumentCase{"id missing", "id", nullptr, Kind::keyNotFound},
        DocumentCase{"url null", "url", "null", Kind::valueNotFound},
        DocumentCase{"company missing", "company", nullptr, Kind::keyNotFound},
        DocumentCase{"target_url missing", "target_url", nullptr, Kind::keyNotFound},
        DocumentCase{"target_url null", "target_url", "null", Kind::valueNotFound},
        DocumentCase{"policy missing", "policy", nullptr, Kind::keyNotFound},
        DocumentCase{"policy as string", "policy", R"("guided")", Kind::typeMismatch},
        DocumentCase{"policy reason missing", "policy.reason", nullptr, Kind::keyNotFound},
        DocumentCase{"policy host missing", "policy.host", nullptr, std::nullopt},
        DocumentCase{"policy host number", "policy.host", "3", Kind::typeMismatch},
        DocumentCase{"has_resume missing", "has_resume", nullptr, Kind::keyNotFound},
        DocumentCase{"has_resume number 1", "has_resume", "1", Kind::typeMismatch},
        DocumentCase{"has_cover_letter null", "has_cover_letter", "null", Kind::valueNotFound},
        DocumentCase{"title missing", "title", nullptr, std::nullopt},
        DocumentCase{"title null", "title", "null", std::nullopt},
        DocumentCase{"title number", "title", "42", Kind::typeMismatch},
        DocumentCase{"fit_score string", "fit_score", R"("8")", Kind::typeMismatch},
        DocumentCase{"fit_score null", "fit_score", "null", std::nullopt},
        DocumentCase{"fit_score 8.0", "fit_score", "8.0", std::nullopt},
        DocumentCase{"fit_score 8.5", "fit_score", "8.5", Kind::dataCorrupted},
        DocumentCase{"skill_match_count Boolean", "skill_match_count", "true", Kind::typeMismatch},
        DocumentCase{"experience years integer", "required_experience_years", "5", std::nullopt},
        DocumentCase{"experience years string", "candidate_experience_years", R"("5")", Kind::typeMismatch},
        DocumentCase{"matched_skills bad element", "matched_skills", R"(["Go",1])", Kind::typeMismatch},
        DocumentCase{"matched_skills empty", "matched_skills", "[]", std::nullopt},
        DocumentCase{"unknown key", "recruiter", R"({"name":1})", std::nullopt},
        DocumentCase{"strategy number", "strategy", "1", Kind::typeMismatch},
        DocumentCase{"posted_at number", "posted_at", "1714550400", Kind::typeMismatch}),
    testing::caseName<DocumentCase>);

// Tests that the error path points into a list of jobs.
TEST(JobJson, ErrorInsideAListNamesTheElement) {
  Json list = Json::array({minimalJob(), minimalJob()});
  // Only the second element is broken, so the path must carry index 1, not 0.
  list[1].erase("target_url");
  try {
    (void)json::decode<std::vector<Job>>(list);
    FAIL() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.pathString(), "[1].target_url");
  }
}

// Tests the "strategy" key: it fills the discovery strategy, a snake_case field name does not.
TEST(JobJson, StrategyKey) {
  Json document = minimalJob();
  document["discovery_strategy"] = "ignored";
  EXPECT_EQ(Job::fromJson(document).discoveryStrategy, std::nullopt);
  // Both keys are now present, and the value must come from "strategy".
  document["strategy"] = "gpt_web";
  const Job job = Job::fromJson(document);
  EXPECT_EQ(job.discoveryStrategy, std::optional<std::string>("gpt_web"));
  EXPECT_EQ(job.toJson()["strategy"], "gpt_web");
  EXPECT_FALSE(job.toJson().contains("discovery_strategy"));
}

// Tests that a minimal job writes exactly its seven required keys, without nulls.
TEST(JobJson, EncodingWritesNoNulls) {
  const Job job = Job::fromJson(minimalJob());
  const Json written = job.toJson();
  EXPECT_EQ(written, minimalJob());
  EXPECT_FALSE(written.contains("title"));
  // A false flag is still written out; only absent optionals are left out.
  EXPECT_EQ(written["has_resume"], false);
  EXPECT_EQ(written["has_cover_letter"], true);
  EXPECT_FALSE(written["policy"].contains("host"));
}

// Tests that a job with every field survives writing and reading back, also through text.
TEST(JobJson, RoundTripIsEqual) {
  const Job job = fullJob();
  EXPECT_EQ(Job::fromJson(job.toJson()), job);
  // Going through text also exercises string escaping and number formatting, which the direct Json
  // round trip skips.
  EXPECT_EQ(json::decodeText<Job>(job.toJson().dump()), job);
  // The opposite direction, from document to job and back, with the optionals absent.
  EXPECT_EQ(Job::fromJson(minimalJob()).toJson(), minimalJob());
}

// Tests that equality and hashing cover every field: one change makes another value.
TEST(JobJson, EqualityAndHashCoverAllFields) {
  const Job base = fullJob();
  // The count must match the indices below: a copy left unchanged would equal base and fail
  // EXPECT_NE.
  std::vector<Job> variants(12, base);
  variants[0].state = "applied";
  variants[1].fitScore = 9;
  variants[2].policy.host = std::nullopt;
  // An empty list, an absent list and a reordered list must each differ from base and from one
  // another.
  variants[3].matchedSkills = std::vector<std::string>{};
  variants[4].matchedSkills = std::nullopt;
  variants[5].matchedSkills = std::vector<std::string>{"Kubernetes", "Go"};
  variants[6].hasCoverLetter = true;
  variants[7].candidateExperienceYears = 6.0;
  variants[8].appliedAt = std::nullopt;
  variants[9].skillMatchCount = 3;
  variants[10].title = "Backend engineer";
  variants[11].discoveryStrategy = std::nullopt;
  std::unordered_set<Job> set{base};
  for (const Job& variant : variants) {
    EXPECT_NE(variant, base);
    set.insert(variant);
  }
  // The set drops a job only if it equals one already held, so 13 entries mean the 12 variants
  // also differ among themselves.
  EXPECT_EQ(set.size(), variants.size() + 1);
  Job same = base;
  EXPECT_EQ(same, base);
  // Equal jobs must hash alike, or unordered_set could miss a job it holds.
  EXPECT_EQ(std::hash<Job>{}(same), std::hash<Job>{}(base));
}

// Tests the guided test of the policy: exact and case-sensitive.
TEST(PolicyModeTest, GuidedOnlyForExactText) {
  // The extra parentheses keep the preprocessor from splitting the braced initializer at its
  // commas into several macro arguments.
  EXPECT_TRUE((PolicyMode{"guided", std::nullopt, "r"}).isGuided());
  EXPECT_FALSE((PolicyMode{"Guided", std::nullopt, "r"}).isGuided());
  EXPECT_FALSE((PolicyMode{"manual", std::nullopt, "r"}).isGuided());
}

}  // namespace
}  // namespace tavix
