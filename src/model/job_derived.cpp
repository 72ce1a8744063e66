// Values computed from a job on every read: display texts, dates and ages, skills and fit score,
// experience label, exclusion reason, LinkedIn tests, the job of a browsed page, applied counts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include <unicode/timezone.h>

#include "model/hashing.h"
#include "model/job.h"
#include "model/skill_matcher.h"
#include "model/url_host.h"
#include "platform/text/text.h"

namespace tavix {
namespace {

using model_detail::isLinkedInHost;
using model_detail::isManualJobBoardHost;
using model_detail::normalizedHost;
using model_detail::urlHost;

constexpr std::string_view kMiddleDot = "\xC2\xB7";

// An address from which no host can be read counts as not LinkedIn.
bool hasLinkedInHost(std::string_view address) {
  const auto host = urlHost(address);
  return host && isLinkedInHost(normalizedHost(*host));
}

// The day number of an instant in a zone (days since 1970-01-01 in local time).
std::int64_t localDay(Date date, const icu::TimeZone& zone) {
  // The count is in milliseconds, as are both ICU offsets. The false argument tells getOffset that
  // the instant is UTC, not local time. If the lookup fails, the day is that of UTC.
  const auto millis = date.time_since_epoch().count();
  std::int32_t rawOffset = 0;
  std::int32_t dstOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone.getOffset(static_cast<UDate>(millis), false, rawOffset, dstOffset, status);
  if (U_FAILURE(status)) rawOffset = dstOffset = 0;
  const std::int64_t local = millis + rawOffset + dstOffset;
  constexpr std::int64_t kDay = 86'400'000;
  // Rounds down on both sides of 1970. One millisecond before the epoch gives -((1 + 86399999) /
  // 86400000) = -1; plain integer division would give 0 and merge the last day of 1969 with the
  // first of 1970.
  return local >= 0 ? local / kDay : -((-local + kDay - 1) / kDay);
}

}  // namespace

std::string Job::displayTitle() const {
  if (auto shown = nilIfBlank(title)) return *shown;
  return "Untitled role";
}

std::string Job::displayLocation() const {
  if (auto shown = nilIfBlank(location)) return *shown;
  return "Location not listed";
}

// A job without a state reads as "discovered"; underscores become spaces, so "needs_human" shows
// as "needs human".
std::string Job::displayState() const {
  std::string shown = state.value_or("discovered");
  std::replace(shown.begin(), shown.end(), '_', ' ');
  return shown;
}

// Keeps this job's own details and takes the fields that change as an application advances from
// the listed copy. A new progress field has to be added here too, or the result shows this job's
// own value for it.
Job Job::withProgressOf(const Job& listed) const {
  Job shown = *this;
  shown.state = listed.state;
  shown.needsHumanReason = listed.needsHumanReason;
  shown.needsHumanInstructions = listed.needsHumanInstructions;
  shown.hasResume = listed.hasResume;
  shown.hasCoverLetter = listed.hasCoverLetter;
  shown.appliedAt = listed.appliedAt;
  return shown;
}

std::optional<Date> Job::postedDate() const { return parseAPIDate(postedAt); }

std::optional<Date> Job::discoveredDate() const { return parseAPIDate(discoveredAt); }

// A posting date that is absent or cannot be read falls through to the discovery date. With
// neither, the job gets the distant past, so sorting always has a date to compare.
Date Job::sortingDate() const {
  if (const auto posted = postedDate()) return *posted;
  if (const auto discovered = discoveredDate()) return *discovered;
  return kDistantPast;
}

// A posting date later than now, such as one from a clock running ahead, gives 0 and not a
// negative age.
std::optional<double> Job::postedAgeHours(Date now) const {
  const auto posted = postedDate();
  if (!posted) return std::nullopt;
  const double seconds = std::chrono::duration<double>(now - *posted).count();
  return std::max(0.0, seconds / 3600.0);
}

// Ages are cut down, not rounded: 1.9 hours is "1h ago", 47 hours is "1d ago" and 48 hours is "2d
// ago". A date in the future reads "just posted", because its age is already held at 0.
std::optional<std::string> Job::postedAgeLabel(Date now) const {
  const auto hours = postedAgeHours(now);
  if (!hours) return std::nullopt;
  if (*hours < 1) return "just posted";
  if (*hours < 24) return std::to_string(std::max<std::int64_t>(1, static_cast<std::int64_t>(*hours))) + "h ago";
  const auto days = static_cast<std::int64_t>(*hours / 24);
  if (days == 1) return "1d ago";
  return std::to_string(days) + "d ago";
}

// A stored list wins even when it is empty; the texts are searched only when there is no list at
// all.
std::vector<std::string> Job::effectiveMatchedSkills() const {
  if (matchedSkills) return *matchedSkills;
  return computeFallbackMatchedSkills();
}

// A stored count is returned as it is, without comparing it to the length of the skill list.
std::int64_t Job::effectiveSkillMatchCount() const {
  if (skillMatchCount) return *skillMatchCount;
  return static_cast<std::int64_t>(effectiveMatchedSkills().size());
}

// A stored score wins. Otherwise the score grows with the number of matched skills: 1 gives 6, 3
// gives 8, 4 or 5 give 9, and 6 or more give 10. No match gives no score rather than a low one.
std::optional<std::int64_t> Job::effectiveFitScore() const {
  if (fitScore) return fitScore;
  const std::int64_t matches = effectiveSkillMatchCount();
  if (matches >= 6) return 10;
  if (matches >= 4) return 9;
  if (matches == 3) return 8;
  if (matches == 2) return 7;
  if (matches == 1) return 6;
  return std::nullopt;
}

// Searches the title, both descriptions and the score reasoning as one text. The line break
// between parts keeps the last word of one from running into the first word of the next.
std::vector<std::string> Job::computeFallbackMatchedSkills() const {
  std::string joined;
  bool first = true;
  for (const auto* part : {&title, &description, &fullDescription, &scoreReasoning}) {
    if (!*part) continue;
    if (!first) joined += '\n';
    joined += **part;
    first = false;
  }
  return matchSkills(joined);
}

// Whole numbers lose their decimals and others keep one: 3.0 becomes "3" and 2.5 becomes "2.5".
// The upper bound of the integer branch is exclusive because 2^63 does not fit a signed 64-bit
// integer, and converting it would be undefined.
std::string Job::formatYears(double years) {
  char buffer[64];
  if (std::isfinite(years) && years == std::trunc(years)) {
    // Whole values as integers; beyond the 64-bit range, as the whole decimal number.
    if (years >= -9223372036854775808.0 && years < 9223372036854775808.0) {
      return std::to_string(static_cast<std::int64_t>(years));
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, years, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
  }
  // to_chars never uses the locale's decimal separator, unlike printf under a GTK locale.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, years, std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

// Without the candidate's years there is no label. With 5 years against 3 required the text is "5
// total years · 3+ listed", followed by a note when the fit is "stretch" or "below_minimum". Other
// fit values add nothing.
std::optional<std::string> Job::experienceFitLabel() const {
  if (!candidateExperienceYears) return std::nullopt;
  const std::string candidate = formatYears(*candidateExperienceYears);
  std::string label = candidate + " total years ";
  label += kMiddleDot;
  if (!requiredExperienceYears) {
    label += " minimum not stated";
    return label;
  }
  label += ' ';
  label += formatYears(*requiredExperienceYears);
  label += "+ listed";
  if (experienceFit == std::optional<std::string>("stretch")) {
    label += " ";
    label += kMiddleDot;
    label += " within 2-year stretch";
  } else if (experienceFit == std::optional<std::string>("below_minimum")) {
    label += " ";
    label += kMiddleDot;
    label += " outside range";
  }
  return label;
}

// The first matching rule gives the sentence, so eligibility is reported ahead of the experience
// fit. A job with an ineligible role that is also below the minimum names the role. No value means
// that none of these rules excludes the job.
std::optional<std::string> Job::autoApplyExclusionReason() const {
  if (eligibility == std::optional<std::string>("ineligible_experience")) {
    return "Experience requirement is outside your configured range.";
  }
  if (eligibility == std::optional<std::string>("ineligible_role")) {
    return "Role is outside your configured target roles.";
  }
  if (eligibility == std::optional<std::string>("non_us_only")) {
    return "Role is outside your configured U.S. location eligibility.";
  }
  if (experienceFit == std::optional<std::string>("below_minimum")) {
    return "Experience requirement is outside your configured range.";
  }
  return std::nullopt;
}

// Looks at the target address alone, unlike isLinkedInJob, which also accepts the site name and
// the other addresses.
bool Job::usesLinkedInApplicationFlow() const { return hasLinkedInHost(targetURL); }

// The site is free text, so a lowercase substring is enough there; the addresses are judged by
// their host, so "linkedin" in a path or query does not count.
bool Job::isLinkedInJob() const {
  if (site && text::lowercased(*site).find("linkedin") != std::string::npos) return true;
  if (hasLinkedInHost(url)) return true;
  if (applicationURL && hasLinkedInHost(*applicationURL)) return true;
  return hasLinkedInHost(targetURL);
}

// Builds a job from nothing but a page address. The address serves as posting, application and
// target alike, and the host stands in for title, company and site. Manual boards are tested
// first, so a host on that list gets the manual policy whatever else it matches.
Job Job::browsedPage(std::string_view absoluteURL) {
  const std::string host = normalizedHost(urlHost(absoluteURL).value_or("Unknown company"));
  PolicyMode policy;
  policy.host = host;
  if (isManualJobBoardHost(host)) {
    policy.mode = "manual";
    policy.reason = "This site remains user-driven. Tavix will not automate its application flow.";
  } else {
    policy.mode = "guided";
    policy.reason = isLinkedInHost(host)
                        ? "LinkedIn Easy Apply assistance is available after you sign in. Unknown answers, "
                          "verification, and final submission remain user-controlled."
                        : "Safe-field assistance is available. Final submission always remains user-controlled.";
  }
  Job job;
  // A stable digest, not std::hash: these jobs are stored and compared across launches.
  const auto digest = static_cast<std::int64_t>(hashing::fnv1a64(absoluteURL));
  // The digest is signed, so the id may hold a second hyphen before the number. The same address
  // always gives the same id.
  job.id = "browser-" + std::to_string(digest);
  job.url = std::string(absoluteURL);
  job.applicationURL = std::string(absoluteURL);
  job.targetURL = std::string(absoluteURL);
  job.title = host;
  job.company = host;
  job.site = host;
  job.state = "discovered";
  job.hasResume = false;
  job.hasCoverLetter = false;
  job.policy = std::move(policy);
  return job;
}

std::int64_t Job::appliedCount(const std::vector<Job>& jobs, Date day) {
  // The host's zone is looked up on every call, so a change of the user's time zone is followed.
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  // detectHostTimeZone returns an object the caller owns, hence the unique_ptr; getGMT returns a
  // shared one that must not be deleted, so it is only dereferenced.
  if (!zone) return appliedCount(jobs, day, *icu::TimeZone::getGMT());
  return appliedCount(jobs, day, *zone);
}

// Counts distinct job ids, so a job listed twice counts once. The day is the zone's calendar day:
// an application at 01:00 UTC on 2 May belongs to 1 May in a zone five hours behind. Applied jobs
// without a readable date are left out.
std::int64_t Job::appliedCount(const std::vector<Job>& jobs, Date day, const icu::TimeZone& zone) {
  const std::int64_t wanted = localDay(day, zone);
  // The views point into the ids of the caller's jobs, which outlive this set.
  std::set<std::string_view> ids;
  for (const Job& job : jobs) {
    if (job.state != std::optional<std::string>("applied")) continue;
    const auto applied = parseAPIDate(job.appliedAt);
    if (applied && localDay(*applied, zone) == wanted) ids.insert(job.id);
  }
  return static_cast<std::int64_t>(ids.size());
}

}  // namespace tavix
