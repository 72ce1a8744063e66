/*
 * Judges page state, answers and addresses for the browser from values passed in by the caller.
 * The page tests build on one another: the apply-entry check feeds the unavailable-job test, and
 * both feed the pending-posting test. Answer handling resolves a field's text through its draft
 * first, then compares trimmed text. The two wait records carry state from one call to the next,
 * so each wait needs its own object and an elapsed time measured from one fixed start. Address and
 * label parsers yield an empty optional for input that does not fit, and their callers treat that
 * as no match.
 */
#include "browser/agent_records.h"

#include <glib.h>

#include <cstdio>

#include "browser/browser_url_rules.h"
#include "platform/crypto/random.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

std::string trimmed(std::string_view text) {
  const char* spaces = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(spaces);
  // Blank text has to leave here: `first` would be npos, and substr throws when its start lies
  // past the end.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(spaces);
  return std::string(text.substr(first, last - first + 1));
}

std::string currentAnswer(const PlannedField& field, const std::map<std::string, std::string>& drafts) {
  // A draft wins even when it is empty, so an answer the user cleared stays cleared instead of
  // falling back to the planned value.
  if (auto draft = drafts.find(field.id); draft != drafts.end()) return draft->second;
  return field.value.value_or("");
}

const text::Regex& applyEntryPattern() {
  // Matched against the whole label, in any letter case: "Apply", "Apply now" and "Apply for this
  // job" count, while "Apply filters" does not.
  static const text::Regex pattern("^apply(?: now| manually| for (?:this )?job)?$", {.caseInsensitive = true});
  return pattern;
}

bool showsApplyEntry(const EmbeddedBrowserSnapshot& snapshot) {
  for (const auto& control : snapshot.controls) {
    // A missing `forbidden` flag counts as not forbidden. Final controls are left out here because
    // the callers test `snapshot.final` themselves.
    if (!control.final && !control.forbidden.value_or(false) && applyEntryPattern().matchesWhole(control.label)) {
      return true;
    }
  }
  return false;
}

}  // namespace

EmbeddedActionReadiness EmbeddedActionReadiness::fromJson(const json::Json& object) {
  EmbeddedActionReadiness state;
  state.signature = json::required<std::string>(object, "signature");
  state.ready = json::required<bool>(object, "ready");
  return state;
}

// Ends the wait once a ready state that differs from `before` has kept one signature for kStable,
// or when kLimit is reached. With `before` "a" and "b" read at 120, 180 and 220 ms, the held time
// is 0, 60 and 100 ms, so the third call returns false. Without a `before` there is nothing to
// differ from, and the wait runs to kLimit.
bool EmbeddedActionReadinessWait::shouldWait(std::chrono::milliseconds elapsed,
                                             const std::optional<EmbeddedActionReadiness>& state) {
  if (elapsed >= kLimit) return false;
  if (before && state && state->ready && state->signature != before->signature) {
    // A new signature restarts the stable period, so a page that is still changing is not taken as
    // settled.
    if (state->signature != lastSignature) {
      lastSignature = state->signature;
      stableSince = elapsed;
    }
    return elapsed - *stableSince < kStable;
  }
  // A missing, not ready or unchanged state breaks the run. Clearing both members together keeps
  // `stableSince` set whenever `lastSignature` is, which the dereference above relies on.
  lastSignature.reset();
  stableSince.reset();
  return true;
}

bool WorkdayContinuationWait::shouldWait(std::chrono::milliseconds elapsed, bool busy) {
  // Latched and never cleared here: one busy reading raises the limit for the rest of the wait. If
  // busy was seen at 5 s, an idle reading at 40 s still waits; if it was never seen, the wait ends
  // at 30 s. Both limits count from the same start, not from the busy reading.
  if (busy) sawBusy = true;
  return elapsed < (sawBusy ? std::chrono::milliseconds(120'000) : std::chrono::milliseconds(30'000));
}

WorkdayStepInspection WorkdayStepInspection::fromJson(const json::Json& object) {
  WorkdayStepInspection inspection;
  inspection.recognized = json::required<bool>(object, "recognized");
  inspection.blocked = json::required<std::vector<std::string>>(object, "blocked");
  return inspection;
}

namespace ApplicationSystemDate {

namespace {
constexpr const char* kDatePrefix = "workday-current-date-";
// Written by `applying` and compared by `isSystemField`, so both must keep using this one
// constant.
constexpr const char* kSystemSource = "system current date";
}  // namespace

Day today() {
  // All three parts come from a single reading of the clock, so a call around midnight cannot mix
  // two dates. The GDateTime is owned here and released once its parts are copied.
  GDateTime* now = g_date_time_new_now_local();
  const Day date{g_date_time_get_year(now), g_date_time_get_month(now), g_date_time_get_day_of_month(now)};
  g_date_time_unref(now);
  return date;
}

// Builds the fresh answers first, then removes their ids from a copy of the plan and appends them.
// Because removal comes before appending, applying it again to its own result replaces the dates
// instead of adding second copies. For 7 March 2025 the values are "2025", "03" and "07".
FieldPlan applying(const FieldPlan& plan, const std::vector<FormField>& fields, Day date) {
  std::vector<PlannedField> fresh;
  std::set<std::string> ids;
  const std::string_view prefix = kDatePrefix;
  for (const auto& field : fields) {
    if (field.type.rfind(prefix, 0) != 0) continue;
    const std::string_view part = std::string_view(field.type).substr(prefix.size());
    char digits[16];
    if (part == "year") {
      std::snprintf(digits, sizeof digits, "%d", date.year);
    } else if (part == "month") {
      std::snprintf(digits, sizeof digits, "%02d", date.month);
    } else if (part == "day") {
      std::snprintf(digits, sizeof digits, "%02d", date.day);
    } else {
      // Any other suffix is skipped before its id is recorded, so that field keeps its existing
      // place in the plan.
      continue;
    }
    const std::string value = digits;
    PlannedField answer;
    answer.id = field.id;
    answer.label = field.label;
    answer.type = field.type;
    answer.value = value;
    answer.source = kSystemSource;
    answer.reason = "Current date from this computer's time zone; refreshed on each scan";
    answer.required = field.required;
    fresh.push_back(std::move(answer));
    ids.insert(field.id);
  }
  FieldPlan dated = plan;
  auto withoutDates = [&](std::vector<PlannedField>& list) {
    std::erase_if(list, [&](const PlannedField& field) { return ids.contains(field.id); });
  };
  withoutDates(dated.planned);
  withoutDates(dated.manual);
  withoutDates(dated.ignored);
  dated.planned.insert(dated.planned.end(), fresh.begin(), fresh.end());
  // The counts are taken after the lists reach their final state; `safe` is the size of `planned`.
  dated.summary.safe = static_cast<std::int64_t>(dated.planned.size());
  dated.summary.manual = static_cast<std::int64_t>(dated.manual.size());
  dated.summary.ignored = static_cast<std::int64_t>(dated.ignored.size());
  return dated;
}

bool isSystemField(const PlannedField& field) {
  // The type alone is not enough: `effectiveFields` changes the source of a reviewed edit to
  // "human edit", and such a field no longer counts as answered by the system.
  return field.type.rfind(kDatePrefix, 0) == 0 && field.source == kSystemSource;
}

}  // namespace ApplicationSystemDate

namespace ApplicationQuestionRecovery {

// Keeps a field when its id was reviewed, or when it is a planned answer that is no Gemini draft
// and whose text is unchanged. For a planned "Austin", an unreviewed draft "Austin " keeps the
// field as planned, an unreviewed "Dallas" drops it, and a reviewed "Dallas" returns it with the
// new value.
std::vector<PlannedField> effectiveFields(const std::vector<PlannedField>& planned,
                                          const std::vector<PlannedField>& manual,
                                          const std::map<std::string, std::string>& drafts,
                                          const std::set<std::string>& reviewed) {
  std::set<std::string> plannedIDs;
  for (const auto& field : planned) plannedIDs.insert(field.id);
  std::vector<PlannedField> result;
  auto consider = [&](const PlannedField& field) {
    const std::string answer = trimmed(currentAnswer(field, drafts));
    // Tested before the review check, so a reviewed field whose answer is blank is left out as
    // well.
    if (answer.empty()) return;
    if (reviewed.contains(field.id)) {
      PlannedField edited = field.replacingValue(answer);
      // The old reason and question group belonged to the replaced answer, so they are cleared
      // along with its source.
      edited.source = "human edit";
      edited.reason.reset();
      edited.questionGroup.reset();
      result.push_back(std::move(edited));
      return;
    }
    if (plannedIDs.contains(field.id) && !field.isGeminiDraft() && answer == trimmed(field.value.value_or(""))) {
      result.push_back(field);
    }
  };
  for (const auto& field : planned) consider(field);
  for (const auto& field : manual) consider(field);
  return result;
}

// The stored value must equal `value` exactly, while the current answer, draft included, is
// compared after trimming. A draft that has since changed therefore rules the field out.
std::optional<PlannedField> approvedTarget(const std::string& fieldID, const std::string& value,
                                           const std::vector<PlannedField>& fields,
                                           const std::map<std::string, std::string>& drafts) {
  std::optional<PlannedField> found;
  int count = 0;
  for (const auto& field : fields) {
    if (field.id != fieldID || field.isGeminiDraft() || field.value != value) continue;
    if (trimmed(currentAnswer(field, drafts)) != trimmed(value)) continue;
    found = field;
    ++count;
  }
  // Two matching entries with the same id are as unusable as none, since nothing tells which one
  // is meant.
  if (count != 1) return std::nullopt;
  return found;
}

}  // namespace ApplicationQuestionRecovery

bool isUnavailableJob(const EmbeddedBrowserSnapshot& snapshot) {
  static const text::Regex gone(
      "the page you are looking for (?:does(?:n't| not) exist|was not found)|the job that you were looking for "
      "either does not exist or is no longer open|(?:this|the) (?:job|position|posting) (?:is no longer "
      "(?:available|open)|has been (?:filled|closed)|is closed)",
      {.caseInsensitive = true});
  // The phrases are searched anywhere in the page text, so a form, a final control or an apply
  // entry overrules them: a page that can still be acted on is not reported as gone.
  return !snapshot.hasForm && !snapshot.final && !showsApplyEntry(snapshot) && gone.search(snapshot.text);
}

bool isPendingWorkdayPosting(const EmbeddedBrowserSnapshot& snapshot) {
  const std::optional<std::string> host = browser::lowerCasedHost(snapshot.url);
  if (!host || !browser::isWorkdayTenantHost(*host)) return false;
  const std::string path = browser::urlPath(snapshot.url);
  // A posting has "/job/" in its path; "/apply" means the application has already been opened, so
  // there is no apply entry left to wait for.
  if (path.find("/job/") == std::string::npos || path.find("/apply") != std::string::npos) return false;
  return !snapshot.hasForm && !snapshot.final && !isUnavailableJob(snapshot) && snapshot.blocked.empty() &&
         !showsApplyEntry(snapshot);
}

namespace WorkdayApplicationRoute {

namespace {

struct Route {
  std::string host;
  // Stays -1 when the address names no port.
  int port = -1;
  std::string requisition;
};

// Reduces an https address to its lower-cased host, its port and the path pieces after the first
// "job", up to "apply". For example "/en-US/Careers/job/Austin/Engineer_R1/apply" gives
// "/Austin/Engineer_R1", so language and site prefixes do not affect the comparison. Addresses
// carrying user info are refused.
std::optional<Route> route(const std::string& address) {
  // The encoded flag keeps percent escapes as written, so an escaped slash does not split a path
  // piece. The returned GUri must be released on every path after the null check.
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return std::nullopt;
  std::optional<Route> result;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme && g_ascii_strcasecmp(scheme, "https") == 0 && host && g_uri_get_user(uri) == nullptr) {
    Route found;
    char* lowered = g_ascii_strdown(host, -1);
    found.host = lowered;
    g_free(lowered);
    found.port = g_uri_get_port(uri);
    std::vector<std::string> pieces;
    gchar** split = g_strsplit(g_uri_get_path(uri), "/", -1);
    for (gchar** piece = split; *piece; ++piece) {
      // Empty pieces are dropped, so doubled or trailing slashes make no difference.
      if (**piece) pieces.emplace_back(*piece);
    }
    g_strfreev(split);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i] != "job") continue;
      for (std::size_t j = i + 1; j < pieces.size() && pieces[j] != "apply"; ++j) {
        found.requisition += "/" + pieces[j];
      }
      break;
    }
    // An address with no "job" piece, or with "apply" directly after it, has an empty requisition
    // and yields no route.
    if (browser::isWorkdayTenantHost(found.host) && !found.requisition.empty()) result = found;
  }
  g_uri_unref(uri);
  return result;
}

}  // namespace

bool sameRequisition(const std::string& first, const std::string& second) {
  const auto a = route(first);
  const auto b = route(second);
  // Both addresses must parse first, so two unusable addresses do not count as the same.
  return a && b && a->host == b->host && a->port == b->port && a->requisition == b->requisition;
}

}  // namespace WorkdayApplicationRoute

namespace LinkedInSelectedJob {

std::optional<Job> makeJob(const std::map<std::string, std::string>& posted, const std::optional<Job>& previous) {
  // A missing key reads as an empty string, so the checks below treat it like a blank value.
  auto value = [&](const char* key) {
    auto found = posted.find(key);
    return found == posted.end() ? std::string() : found->second;
  };
  const std::string url = value("url");
  const std::string scheme = browser::urlScheme(url);
  const auto host = browser::lowerCasedHost(url);
  static const text::Regex jobPath("^/jobs/view/[0-9]+/?$");
  if ((scheme != "http" && scheme != "https") || !host || !browser::isLinkedInHost(*host) ||
      !jobPath.matchesWhole(browser::urlPath(url)) || trimmed(value("title")).empty() ||
      trimmed(value("description")).empty()) {
    return std::nullopt;
  }
  // When the paths are equal, the previous job is copied, keeping its other details and its own
  // url; a query string does not matter. Otherwise a new job is started from this url.
  Job job = (previous && browser::urlPath(previous->url) == browser::urlPath(url)) ? *previous : Job::browsedPage(url);
  job.title = value("title");
  job.description = value("description");
  job.fullDescription = value("description");
  // A blank company or location leaves what the job already holds, so a partly loaded page does
  // not erase known details.
  if (!trimmed(value("company")).empty()) job.company = value("company");
  if (!trimmed(value("location")).empty()) job.location = value("location");
  return job;
}

}  // namespace LinkedInSelectedJob

}  // namespace tavix

namespace tavix {

WorkdaySignInRequest WorkdaySignInRequest::make(std::string origin, std::string username, WorkdayAccountMode mode,
                                                bool canSwitch, std::vector<std::string> agreements,
                                                std::string passwordRequirements, bool usesSharedCredential) {
  // The braces fill the struct by position, so this order must follow the member order in the
  // header; swapping two strings would still compile.
  return {crypto::randomUuid(), std::move(origin), std::move(username), mode, canSwitch, std::move(agreements),
          std::move(passwordRequirements), usesSharedCredential};
}

ApplicationVerificationRequest ApplicationVerificationRequest::make(std::string employer, std::string origin,
                                                                    std::string message) {
  return {crypto::randomUuid(), std::move(employer), std::move(origin), std::move(message)};
}

namespace ApplicationLocationChoice {

namespace {

struct Choice {
  std::string city;
  std::string county;
  std::string state;
};

// Strips spaces, '*', ':', '✱', '?', line feeds and tabs from both ends, then lower-cases.
std::string clean(std::string_view label) {
  // Anchored at both ends, so only edge characters go and inner ones stay: " City *" becomes
  // "city" after lower-casing.
  static const text::Regex edges("^[ *:\\x{2731}?\\n\\t]+|[ *:\\x{2731}?\\n\\t]+$");
  return text::lowercased(edges.replacingMatches(label, ""));
}

// Accepts a full name or a two-letter code in any letter case and returns the code, so that
// "Texas" and "tx" compare equal as "TX".
std::optional<std::string> stateCode(std::string_view input) {
  static const std::vector<std::pair<const char*, const char*>> states = {
      {"Alabama", "AL"}, {"Alaska", "AK"}, {"Arizona", "AZ"}, {"Arkansas", "AR"}, {"California", "CA"},
      {"Colorado", "CO"}, {"Connecticut", "CT"}, {"Delaware", "DE"}, {"District of Columbia", "DC"},
      {"Florida", "FL"}, {"Georgia", "GA"}, {"Hawaii", "HI"}, {"Idaho", "ID"}, {"Illinois", "IL"},
      {"Indiana", "IN"}, {"Iowa", "IA"}, {"Kansas", "KS"}, {"Kentucky", "KY"}, {"Louisiana", "LA"},
      {"Maine", "ME"}, {"Maryland", "MD"}, {"Massachusetts", "MA"}, {"Michigan", "MI"}, {"Minnesota", "MN"},
      {"Mississippi", "MS"}, {"Missouri", "MO"}, {"Montana", "MT"}, {"Nebraska", "NE"}, {"Nevada", "NV"},
      {"New Hampshire", "NH"}, {"New Jersey", "NJ"}, {"New Mexico", "NM"}, {"New York", "NY"},
      {"North Carolina", "NC"}, {"North Dakota", "ND"}, {"Ohio", "OH"}, {"Oklahoma", "OK"}, {"Oregon", "OR"},
      {"Pennsylvania", "PA"}, {"Rhode Island", "RI"}, {"South Carolina", "SC"}, {"South Dakota", "SD"},
      {"Tennessee", "TN"}, {"Texas", "TX"}, {"Utah", "UT"}, {"Vermont", "VT"}, {"Virginia", "VA"},
      {"Washington", "WA"}, {"West Virginia", "WV"}, {"Wisconsin", "WI"}, {"Wyoming", "WY"}};
  const std::string trimmedInput = text::trimWhitespaceAndNewlines(input);
  if (trimmedInput.empty()) return std::nullopt;
  for (const auto& [name, code] : states) {
    if (text::caseInsensitiveEquals(trimmedInput, name) || text::caseInsensitiveEquals(trimmedInput, code)) {
      return std::string(code);
    }
  }
  return std::nullopt;
}

bool hasControlCharacter(std::string_view piece) {
  // Cc covers control characters such as a tab, and Cf invisible format characters such as a
  // zero-width space, which could make equal-looking names differ.
  static const text::Regex control("[\\p{Cc}\\p{Cf}]");
  return control.search(piece);
}

// Reads "Austin, Travis, Texas" as city, county and state code "TX". Exactly three pieces are
// required, so a trailing comma, which adds an empty fourth piece, makes the label unreadable.
std::optional<Choice> parse(std::string_view answer) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = answer.find(',', start);
    pieces.push_back(text::trimWhitespaceAndNewlines(answer.substr(start, comma == std::string_view::npos
                                                                               ? std::string_view::npos
                                                                               : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The size test must come first, as it guards the indexing. An empty state needs no test here
  // because `stateCode` rejects it.
  if (pieces.size() != 3 || pieces[0].empty() || pieces[1].empty()) return std::nullopt;
  for (const auto& piece : pieces) {
    if (text::graphemeCount(piece) > 100 || hasControlCharacter(piece)) return std::nullopt;
  }
  const auto state = stateCode(pieces[2]);
  if (!state) return std::nullopt;
  return Choice{pieces[0], pieces[1], *state};
}

}  // namespace

bool isAmbiguousCity(const PlannedField& field) {
  if (clean(field.label) != "city" || field.historySection) return false;
  std::vector<Choice> choices;
  for (const auto& option : field.options.value_or(std::vector<FormOption>{})) {
    // Options that do not parse, such as a placeholder entry, are skipped and do not spoil the
    // result.
    if (auto choice = parse(option.label)) choices.push_back(*choice);
  }
  if (choices.size() < 2) return false;
  std::set<std::string> places;
  std::set<std::string> counties;
  for (const auto& choice : choices) {
    // "Austin, Travis, TX" and "austin, Williamson, Texas" both give the place "austin|TX" but two
    // counties, so the field is ambiguous. Sets are used so that repeated options naming one
    // county do not count twice.
    places.insert(text::lowercased(choice.city) + "|" + choice.state);
    counties.insert(text::lowercased(choice.county));
  }
  return places.size() == 1 && counties.size() >= 2;
}

}  // namespace ApplicationLocationChoice

}  // namespace tavix
