// Decoding 10,000 job-shaped JSON objects through the strict reader: the baseline that the record
// layers are compared against. The record here mirrors the job record's thirty members so that the
// figure measures the reader itself, independent of any subsystem.
//
// Run: build-*/bench/json_decode_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace {

using tavix::json::Json;
using tavix::json::optional;
using tavix::json::required;

// Builds one synthetic job list as text and times the stages of turning it into typed records:
// parsing alone, reading records from an already parsed tree, and both in one call. The benchmarks
// take their input from `sampleText`, which generates the list once and shares it, so their times
// refer to identical bytes. The static `fromJson` functions turn a parsed object into a record,
// key by key, with `required` and `optional` stating which keys must be there. Each benchmark does
// its set-up before its loop, which keeps generation out of the timings.
struct PolicyShape {
  std::string mode;
  std::optional<std::string> host;
  std::string reason;

  static PolicyShape fromJson(const Json& value) {
    // The values are matched to members by position, so their order must follow the declarations:
    // mode, host, reason. Swapping the two required strings would still compile and silently
    // exchange them.
    return PolicyShape{required<std::string>(value, "mode"), optional<std::string>(value, "host"),
                       required<std::string>(value, "reason")};
  }
};

struct JobShape {
  std::string id, url;
  std::optional<std::string> applicationURL;
  std::string targetURL;
  std::optional<std::string> title;
  std::string company;
  std::optional<std::string> location, salary, site, discoveryStrategy, state;
  std::optional<std::int64_t> fitScore;
  std::optional<std::string> scoreReasoning;
  std::optional<double> candidateExperienceYears, requiredExperienceYears, experienceGapYears;
  std::optional<std::string> experienceFit, eligibility, description, fullDescription;
  // Plain bools have no empty state, so the initialisers keep a default-made record well defined
  // until `fromJson` assigns both.
  bool hasResume = false, hasCoverLetter = false;
  std::optional<std::string> needsHumanReason, needsHumanInstructions, discoveredAt, postedAt, appliedAt;
  PolicyShape policy;
  std::optional<std::vector<std::string>> matchedSkills;
  std::optional<std::int64_t> skillMatchCount;

  static JobShape fromJson(const Json& v) {
    // Starts from a default record and assigns by member name, so the order of the reads is free
    // here, unlike in `PolicyShape::fromJson`.
    JobShape j;
    j.id = required<std::string>(v, "id");
    j.url = required<std::string>(v, "url");
    j.title = optional<std::string>(v, "title");
    j.company = required<std::string>(v, "company");
    j.location = optional<std::string>(v, "location");
    j.salary = optional<std::string>(v, "salary");
    j.site = optional<std::string>(v, "site");
    j.state = optional<std::string>(v, "state");
    j.description = optional<std::string>(v, "description");
    j.policy = required<PolicyShape>(v, "policy");
    // The key is `strategy`, not a spelling of the member's name; the text generator writes the
    // same short key.
    j.discoveryStrategy = optional<std::string>(v, "strategy");
    j.applicationURL = optional<std::string>(v, "application_url");
    j.targetURL = required<std::string>(v, "target_url");
    j.fitScore = optional<std::int64_t>(v, "fit_score");
    j.scoreReasoning = optional<std::string>(v, "score_reasoning");
    j.candidateExperienceYears = optional<double>(v, "candidate_experience_years");
    // The generator writes this value as the integer 5, while its two neighbours are fractions
    // (6.5 and -1.5), so this read covers an integer going into a double.
    j.requiredExperienceYears = optional<double>(v, "required_experience_years");
    j.experienceGapYears = optional<double>(v, "experience_gap_years");
    j.experienceFit = optional<std::string>(v, "experience_fit");
    // The generated jobs never carry this key, nor `needs_human_instructions`, so both reads take
    // the path for an absent key rather than for a null.
    j.eligibility = optional<std::string>(v, "eligibility");
    j.fullDescription = optional<std::string>(v, "full_description");
    j.hasResume = required<bool>(v, "has_resume");
    j.hasCoverLetter = required<bool>(v, "has_cover_letter");
    j.needsHumanReason = optional<std::string>(v, "needs_human_reason");
    j.needsHumanInstructions = optional<std::string>(v, "needs_human_instructions");
    j.discoveredAt = optional<std::string>(v, "discovered_at");
    j.postedAt = optional<std::string>(v, "posted_at");
    j.appliedAt = optional<std::string>(v, "applied_at");
    j.matchedSkills = optional<std::vector<std::string>>(v, "matched_skills");
    j.skillMatchCount = optional<std::int64_t>(v, "skill_match_count");
    return j;
  }
};

std::string words(std::mt19937& random, std::size_t count) {
  static const char* const kWords[] = {"build", "services", "python", "distributed", "team", "customers", "data",
                                       "reliable", "platform", "design", "kubernetes", "own", "ship", "scale",
                                       "product", "APIs", "with", "and", "the", "for"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // The separator goes before every word but the first, so there is no trailing space, and a
    // count of 0 gives an empty text.
    if (i) text += ' ';
    text += kWords[random() % (sizeof kWords / sizeof *kWords)];
  }
  return text;
}

// A job list as the local service sends it: every required key, most optional keys, some nulls.
std::string jobListText(std::size_t count) {
  // The fixed seed gives the same text in every run, which keeps figures comparable. Each job
  // takes 391 draws in the order written (1 for the score, then 30, 60 and 300 words), so adding
  // or moving a draw changes the text that follows.
  std::mt19937 random(7);
  // Made as an explicit array because a default `Json` is null: a count of 0 then gives `[]`.
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    Json job = {
        {"id", "job-" + std::to_string(i)},
        {"url", "https://jobs.example-ats.com/acme/" + std::to_string(100000 + i)},
        {"application_url", "https://jobs.example-ats.com/acme/" + std::to_string(100000 + i) + "/apply"},
        {"target_url", "https://jobs.example-ats.com/acme/" + std::to_string(100000 + i) + "/apply"},
        {"title", "Senior Backend Engineer " + std::to_string(i % 40)},
        {"company", "Acme " + std::to_string(i % 300)},
        {"location", i % 9 ? Json("Remote, United States") : Json(nullptr)},
        {"site", "example-ats"},
        {"strategy", "catalog"},
        {"state", i % 5 ? "discovered" : "ready_to_apply"},
        {"fit_score", static_cast<std::int64_t>(random() % 11)},
        {"score_reasoning", words(random, 30)},
        {"candidate_experience_years", 6.5},
        {"required_experience_years", static_cast<std::int64_t>(5)},
        {"experience_gap_years", -1.5},
        {"experience_fit", "within"},
        {"description", words(random, 60)},
        {"full_description", words(random, 300)},
        {"has_resume", i % 3 == 0},
        {"has_cover_letter", false},
        {"needs_human_reason", nullptr},
        {"discovered_at", "2024-05-01T08:30:00.250Z"},
        {"posted_at", "2024-04-29T12:00:00+02:00"},
        {"policy", {{"mode", "guided"}, {"host", "jobs.example-ats.com"}, {"reason", "Safe-field assistance."}}},
        {"matched_skills", {"Python", "Kubernetes", "AWS", "SQL"}},
        {"skill_match_count", static_cast<std::int64_t>(4)},
    };
    // Three jobs in four lack this key entirely, whereas a missing location is written as null, so
    // the reader meets both forms of "no value".
    if (i % 4 == 0) job["salary"] = "$150,000 - $190,000";
    if (i % 6 == 0) job["applied_at"] = "2024-05-02 09:15:00";
    list.push_back(std::move(job));
  }
  return list.dump();
}

const std::string& sampleText() {
  // Built on the first call, by whichever benchmark runs first, and kept until the program ends,
  // so the returned reference stays valid.
  static const std::string text = jobListText(10000);
  return text;
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string& text = sampleText();
  for (auto _ : state) {
    // The tree is local to the loop body, so freeing it is part of the measured time as well as
    // building it.
    Json parsed = tavix::json::parse(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// simdjson's validating parse of the same text, as decodeText does it for job lists.
void BM_FastParseOnly(benchmark::State& state) {
  const std::string& text = sampleText();
  for (auto _ : state) {
    auto document = tavix::json::FastDocument::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FastParseOnly)->Unit(benchmark::kMillisecond);

void BM_StrictReadFromParsed(benchmark::State& state) {
  // Parsed once before the loop and only read inside it, so the timing covers making and freeing
  // the records but no parsing.
  const Json parsed = tavix::json::parse(sampleText());
  for (auto _ : state) {
    auto jobs = tavix::json::decode<std::vector<JobShape>>(parsed);
    benchmark::DoNotOptimize(jobs);
  }
}
BENCHMARK(BM_StrictReadFromParsed)->Unit(benchmark::kMillisecond);

void BM_ParseAndStrictRead(benchmark::State& state) {
  const std::string& text = sampleText();
  for (auto _ : state) {
    // Starts from the text in each iteration, so parsing is paid every time, unlike in
    // `BM_StrictReadFromParsed`.
    auto jobs = tavix::json::decodeText<std::vector<JobShape>>(text);
    benchmark::DoNotOptimize(jobs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndStrictRead)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies `main`, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
