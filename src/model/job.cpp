#include "model/job.h"

#include "model/hashing.h"
#include "model/job_date_parser.h"
#include "platform/text/text.h"

namespace tavix {

std::optional<std::string> nilIfBlank(std::string_view text) { return text::nilIfBlank(text); }

std::optional<std::string> nilIfBlank(const std::optional<std::string>& text) { return text::nilIfBlank(text); }

namespace {

template <class Object>
Job decodeJob(const Object& object) {
  using json::optional;
  using json::required;
  // Read in the order of the key table, so that the first failing key is the one reported.
  Job job;
  job.id = required<std::string>(object, "id");
  job.url = required<std::string>(object, "url");
  job.title = optional<std::string>(object, "title");
  job.company = required<std::string>(object, "company");
  job.location = optional<std::string>(object, "location");
  job.salary = optional<std::string>(object, "salary");
  job.site = optional<std::string>(object, "site");
  job.state = optional<std::string>(object, "state");
  job.description = optional<std::string>(object, "description");
  job.policy = required<PolicyMode>(object, "policy");
  job.discoveryStrategy = optional<std::string>(object, "strategy");
  job.applicationURL = optional<std::string>(object, "application_url");
  job.targetURL = required<std::string>(object, "target_url");
  job.fitScore = optional<std::int64_t>(object, "fit_score");
  job.scoreReasoning = optional<std::string>(object, "score_reasoning");
  job.candidateExperienceYears = optional<double>(object, "candidate_experience_years");
  job.requiredExperienceYears = optional<double>(object, "required_experience_years");
  job.experienceGapYears = optional<double>(object, "experience_gap_years");
  job.experienceFit = optional<std::string>(object, "experience_fit");
  job.eligibility = optional<std::string>(object, "eligibility");
  job.fullDescription = optional<std::string>(object, "full_description");
  job.hasResume = required<bool>(object, "has_resume");
  job.hasCoverLetter = required<bool>(object, "has_cover_letter");
  job.needsHumanReason = optional<std::string>(object, "needs_human_reason");
  job.needsHumanInstructions = optional<std::string>(object, "needs_human_instructions");
  job.discoveredAt = optional<std::string>(object, "discovered_at");
  job.postedAt = optional<std::string>(object, "posted_at");
  job.appliedAt = optional<std::string>(object, "applied_at");
  job.matchedSkills = optional<std::vector<std::string>>(object, "matched_skills");
  job.skillMatchCount = optional<std::int64_t>(object, "skill_match_count");
  return job;
}

// The members a job reads, for the walk over a FastDocument's object (readMembers).
enum class JobKey : std::size_t {
  id, url, title, company, location, salary, site, state, description, policy, strategy, applicationURL,
  targetURL, fitScore, scoreReasoning, candidateExperienceYears, requiredExperienceYears, experienceGapYears,
  experienceFit, eligibility, fullDescription, hasResume, hasCoverLetter, needsHumanReason, needsHumanInstructions,
  discoveredAt, postedAt, appliedAt, matchedSkills, skillMatchCount,
};
constexpr json::FastKeyTable kJobKeys({
    "id", "url", "title", "company", "location", "salary", "site", "state", "description", "policy", "strategy",
    "application_url", "target_url", "fit_score", "score_reasoning", "candidate_experience_years",
    "required_experience_years", "experience_gap_years", "experience_fit", "eligibility", "full_description",
    "has_resume", "has_cover_letter", "needs_human_reason", "needs_human_instructions", "discovered_at", "posted_at",
    "applied_at", "matched_skills", "skill_match_count",
});

// A text member read into its place, without a temporary: the decoding rules' own read for
// anything but a string (absent for null, the error for another kind).
void readText(const json::FastValue& member, std::string& field) {
  if (member.kind() != json::ValueKind::string) {
    field = json::decode<std::string>(member);
    return;
  }
  field.assign(member.string());
}
void readText(const json::FastValue& member, std::optional<std::string>& field) {
  if (member.kind() != json::ValueKind::string) {
    field = json::decode<std::optional<std::string>>(member);
    return;
  }
  field.emplace(member.string());
}

}  // namespace

bool Job::readMembers(const json::FastValue& value, Job& job) {
  using json::decode;
  using Number = std::optional<double>;
  using Integer = std::optional<std::int64_t>;
  if (value.kind() != json::ValueKind::object) return false;
  // The required members seen, one bit each; a later duplicate replaces an earlier one's value.
  std::uint32_t required = 0;
  const auto mark = [&required](JobKey key) { required |= std::uint32_t{1} << static_cast<std::size_t>(key); };
  constexpr std::uint32_t kAllRequired = (1u << static_cast<std::size_t>(JobKey::id)) |
                                         (1u << static_cast<std::size_t>(JobKey::url)) |
                                         (1u << static_cast<std::size_t>(JobKey::company)) |
                                         (1u << static_cast<std::size_t>(JobKey::policy)) |
                                         (1u << static_cast<std::size_t>(JobKey::targetURL)) |
                                         (1u << static_cast<std::size_t>(JobKey::hasResume)) |
                                         (1u << static_cast<std::size_t>(JobKey::hasCoverLetter));
  // The order of the members of the list's previous job, on this thread.
  thread_local decltype(kJobKeys)::Order order;
  order.restart();
  try {
    for (json::FastValue::Children members(value); !members.done();) {
      const std::string_view name = members.take().string();
      const json::FastValue member = members.take();
      const std::size_t found = order.find(kJobKeys, name);
      if (found == kJobKeys.kNotFound) continue;  // a member the job does not read
      const auto key = static_cast<JobKey>(found);
      switch (key) {
        case JobKey::id: readText(member, job.id); break;
        case JobKey::url: readText(member, job.url); break;
        case JobKey::title: readText(member, job.title); break;
        case JobKey::company: readText(member, job.company); break;
        case JobKey::location: readText(member, job.location); break;
        case JobKey::salary: readText(member, job.salary); break;
        case JobKey::site: readText(member, job.site); break;
        case JobKey::state: readText(member, job.state); break;
        case JobKey::description: readText(member, job.description); break;
        case JobKey::policy: job.policy = decode<PolicyMode>(member); break;
        case JobKey::strategy: readText(member, job.discoveryStrategy); break;
        case JobKey::applicationURL: readText(member, job.applicationURL); break;
        case JobKey::targetURL: readText(member, job.targetURL); break;
        case JobKey::fitScore: job.fitScore = decode<Integer>(member); break;
        case JobKey::scoreReasoning: readText(member, job.scoreReasoning); break;
        case JobKey::candidateExperienceYears: job.candidateExperienceYears = decode<Number>(member); break;
        case JobKey::requiredExperienceYears: job.requiredExperienceYears = decode<Number>(member); break;
        case JobKey::experienceGapYears: job.experienceGapYears = decode<Number>(member); break;
        case JobKey::experienceFit: readText(member, job.experienceFit); break;
        case JobKey::eligibility: readText(member, job.eligibility); break;
        case JobKey::fullDescription: readText(member, job.fullDescription); break;
        case JobKey::hasResume: job.hasResume = decode<bool>(member); break;
        case JobKey::hasCoverLetter: job.hasCoverLetter = decode<bool>(member); break;
        case JobKey::needsHumanReason: readText(member, job.needsHumanReason); break;
        case JobKey::needsHumanInstructions: readText(member, job.needsHumanInstructions); break;
        case JobKey::discoveredAt: readText(member, job.discoveredAt); break;
        case JobKey::postedAt: readText(member, job.postedAt); break;
        case JobKey::appliedAt: readText(member, job.appliedAt); break;
        case JobKey::matchedSkills: job.matchedSkills = decode<std::optional<std::vector<std::string>>>(member); break;
        case JobKey::skillMatchCount: job.skillMatchCount = decode<Integer>(member); break;
      }
      mark(key);
    }
  } catch (const json::DecodingError&) {
    return false;  // the indexed reads name the error
  }
  return (required & kAllRequired) == kAllRequired;
}

Job Job::fromJson(const json::Json& object) { return decodeJob(object); }

Job Job::fromJson(const json::FastObject& object) { return decodeJob(object); }

json::Json Job::toJson() const {
  json::Json object = json::Json::object();
  json::put(object, "id", id);
  json::put(object, "url", url);
  json::put(object, "title", title);
  json::put(object, "company", company);
  json::put(object, "location", location);
  json::put(object, "salary", salary);
  json::put(object, "site", site);
  json::put(object, "state", state);
  json::put(object, "description", description);
  json::put(object, "policy", policy);
  json::put(object, "strategy", discoveryStrategy);
  json::put(object, "application_url", applicationURL);
  json::put(object, "target_url", targetURL);
  json::put(object, "fit_score", fitScore);
  json::put(object, "score_reasoning", scoreReasoning);
  json::put(object, "candidate_experience_years", candidateExperienceYears);
  json::put(object, "required_experience_years", requiredExperienceYears);
  json::put(object, "experience_gap_years", experienceGapYears);
  json::put(object, "experience_fit", experienceFit);
  json::put(object, "eligibility", eligibility);
  json::put(object, "full_description", fullDescription);
  json::put(object, "has_resume", hasResume);
  json::put(object, "has_cover_letter", hasCoverLetter);
  json::put(object, "needs_human_reason", needsHumanReason);
  json::put(object, "needs_human_instructions", needsHumanInstructions);
  json::put(object, "discovered_at", discoveredAt);
  json::put(object, "posted_at", postedAt);
  json::put(object, "applied_at", appliedAt);
  json::put(object, "matched_skills", matchedSkills);
  json::put(object, "skill_match_count", skillMatchCount);
  return object;
}

std::size_t Job::hashValue() const {
  return hashing::of(id, url, applicationURL, targetURL, title, company, location, salary, site, discoveryStrategy,
                     state, fitScore, scoreReasoning, candidateExperienceYears, requiredExperienceYears,
                     experienceGapYears, experienceFit, eligibility, description, fullDescription, hasResume,
                     hasCoverLetter, needsHumanReason, needsHumanInstructions, discoveredAt, postedAt, appliedAt,
                     policy, matchedSkills, skillMatchCount);
}

JobDateParser& Job::dateParser() {
  // Made on the first date parse and kept for the life of the process (never destroyed, so a
  // worker thread still parsing at exit finds it intact).
  static JobDateParser* const parser = new JobDateParser();
  return *parser;
}

std::optional<Date> Job::parseAPIDate(const std::optional<std::string>& text) {
  if (!text || text::isBlank(*text)) return std::nullopt;
  return dateParser().parse(*text);
}

}  // namespace tavix
