#include "answers/application_preparation.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform/text/regex.h"

namespace tavix::ApplicationPreparation {

namespace {

// The rule table's configuration: the job hosts of the recognised sites, the Greenhouse embedded
// job board, and the three employers whose career pages carry a Greenhouse job id.
constexpr const char* kLeverHosts[] = {"jobs.lever.co", "jobs.eu.lever.co"};
constexpr const char* kSmartRecruitersHost = "jobs.smartrecruiters.com";
constexpr const char* kGreenhouseEmbedHost = "boards.greenhouse.io";
struct CareerSite {
  std::vector<std::string> hosts;
  const char* board;
};
const CareerSite kEmployerA{{"northwind-careers.com"}, "northwind"};
const CareerSite kEmployerB{{"contoso-jobs.com", "www.contoso-jobs.com"}, "contoso"};
const CareerSite kEmployerC{{"fabrikam-talent.com", "www.fabrikam-talent.com"}, "fabrikam"};

struct Components {
  std::string scheme;
  std::string host;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The parts of an absolute https URL without user, password or port, still percent-encoded;
// nothing for anything else.
std::optional<Components> plainHttpsComponents(const std::string& url) {
  gchar* scheme = nullptr;
  gchar* user = nullptr;
  gchar* password = nullptr;
  gchar* authParams = nullptr;
  gchar* host = nullptr;
  gint port = -1;
  gchar* path = nullptr;
  gchar* query = nullptr;
  gchar* fragment = nullptr;
  const gboolean split = g_uri_split_with_user(url.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD),
                                               &scheme, &user, &password, &authParams, &host, &port, &path, &query,
                                               &fragment, nullptr);
  std::optional<Components> result;
  if (split && scheme && std::string_view(scheme) == "https" && !user && !password && port == -1 && host && *host) {
    gchar* lowered = g_ascii_strdown(host, -1);
    result = Components{scheme, lowered, path ? path : "", std::nullopt, std::nullopt};
    g_free(lowered);
    if (query) result->query = query;
    if (fragment) result->fragment = fragment;
  }
  for (gchar* part : {scheme, user, password, authParams, host, path, query, fragment}) g_free(part);
  return result;
}

std::string rebuilt(const Components& url) {
  std::string text = url.scheme + "://" + url.host + url.path;
  if (url.query) text += "?" + *url.query;
  if (url.fragment) text += "#" + *url.fragment;
  return text;
}

bool parses(const std::string& text) {
  return !text.empty() && g_uri_is_valid(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED), nullptr);
}

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) result.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return result;
}

std::string decoded(const std::string& text) {
  gchar* plain = g_uri_unescape_string(text.c_str(), nullptr);
  std::string result = plain ? plain : text;
  g_free(plain);
  return result;
}

// The query items, still encoded, as name and optional value.
std::vector<std::pair<std::string, std::optional<std::string>>> queryItems(const std::optional<std::string>& query) {
  std::vector<std::pair<std::string, std::optional<std::string>>> items;
  if (!query) return items;
  std::size_t start = 0;
  while (start <= query->size()) {
    const std::size_t amp = std::min(query->find('&', start), query->size());
    const std::string item = query->substr(start, amp - start);
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) {
      items.emplace_back(item, std::nullopt);
    } else {
      items.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    start = amp + 1;
  }
  return items;
}

std::optional<std::string> greenhouseForm(const Components& page, const char* board,
                                          const std::optional<std::string>& expectedRequisition) {
  static const text::Regex digits("^[0-9]+$");
  std::vector<std::optional<std::string>> jobIDs;
  std::vector<std::pair<std::string, std::optional<std::string>>> sources;
  for (const auto& [name, value] : queryItems(page.query)) {
    if (decoded(name) == "gh_jid") jobIDs.push_back(value ? std::optional(decoded(*value)) : std::nullopt);
    if (decoded(name) == "gh_src") sources.emplace_back(name, value);
  }
  if (jobIDs.size() != 1 || !jobIDs.front() || !digits.search(*jobIDs.front())) return std::nullopt;
  if (expectedRequisition && *expectedRequisition != *jobIDs.front()) return std::nullopt;
  std::string form = std::string("https://") + kGreenhouseEmbedHost + "/embed/job_app?for=" + board +
                     "&token=" + *jobIDs.front();
  if (sources.size() == 1) form += "&" + sources.front().first + (sources.front().second ? "=" + *sources.front().second : "");
  return form;
}

bool isUuid(const std::string& text) { return g_uuid_string_is_valid(text.c_str()); }

bool servedBy(const CareerSite& site, const std::string& host) {
  return std::find(site.hosts.begin(), site.hosts.end(), host) != site.hosts.end();
}

}  // namespace

std::optional<std::string> entryURL(const std::string& posting, const std::optional<std::string>& savedPage) {
  if (savedPage && !savedPage->empty()) return parses(*savedPage) ? savedPage : std::nullopt;
  if (!parses(posting)) return std::nullopt;
  const std::optional<Components> url = plainHttpsComponents(posting);
  if (!url) return posting;

  if (std::find(std::begin(kLeverHosts), std::end(kLeverHosts), url->host) != std::end(kLeverHosts)) {
    const std::vector<std::string> parts = segments(url->path);
    if (parts.size() != 2 || !isUuid(parts[1])) return posting;
    Components apply = *url;
    if (apply.path.empty() || apply.path.back() != '/') apply.path += '/';
    apply.path += "apply";
    return rebuilt(apply);
  }
  if (url->host == kSmartRecruitersHost) {
    static const text::Regex posting_path("^/[\\w.-]+/[0-9]+(?:-[^/]+)?/?$");
    if (!posting_path.search(url->path)) return posting;
    std::string query;
    for (const auto& [name, value] : queryItems(url->query)) {
      if (decoded(name) == "oga") continue;
      query += name + (value ? "=" + *value : "") + "&";
    }
    Components apply = *url;
    apply.query = query + "oga=true";
    return rebuilt(apply);
  }
  if (servedBy(kEmployerA, url->host)) {
    if (url->path != "/jobs/search" && url->path != "/jobs/search/") return posting;
    return greenhouseForm(*url, kEmployerA.board, std::nullopt).value_or(posting);
  }
  static const text::Regex employerBPath("^/careers/jobs/[0-9]+/?$");
  static const text::Regex employerCPath("^/jobs/[0-9]+/?$");
  for (const auto& [site, pattern] : {std::pair{&kEmployerB, &employerBPath}, std::pair{&kEmployerC, &employerCPath}}) {
    if (!servedBy(*site, url->host)) continue;
    if (!pattern->search(url->path)) return posting;
    return greenhouseForm(*url, site->board, segments(url->path).back()).value_or(posting);
  }
  return posting;
}

Task<void> run(std::function<Task<void>()> scan, std::function<Task<void>()> tailor, std::function<Task<void>()> fill) {
  co_await withTaskGroup<void>([&](TaskGroup<void>& group) -> Task<void> {
    group.add(scan());
    group.add(tailor());
    (void)co_await group.waitAll();
  });
  co_await checkCancellation();
  co_await fill();
}

Task<bool> fillRevealedFields(std::chrono::milliseconds timeout, std::optional<Signature> initial,
                              std::function<Task<Signature>()> scan, std::function<Task<void>()> fill,
                              std::function<Task<void>()> settle) {
  const std::int64_t deadline = g_get_monotonic_time() + std::chrono::microseconds(timeout).count();
  // Kept out of a conditional expression: GCC 12 destroys a co_await result inside one twice.
  Signature current;
  if (initial) {
    current = std::move(*initial);
  } else {
    current = co_await scan();
  }
  std::vector<Signature> seen;
  while (g_get_monotonic_time() < deadline && std::find(seen.begin(), seen.end(), current) == seen.end()) {
    co_await checkCancellation();
    seen.push_back(current);
    co_await fill();
    co_await settle();
    Signature next = co_await scan();
    if (next == current) co_return true;
    current = std::move(next);
  }
  co_return false;
}

std::set<std::string> fieldsToFillAfterRescan(const std::vector<FormField>& previous,
                                              const std::vector<FormField>& current,
                                              const std::set<std::string>& stale) {
  const auto identity = [](const FormField& field) {
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto& option : field.options) options.emplace_back(option.label, option.value);
    return std::make_tuple(field.label, field.name, field.tag, field.type, field.required, options, field.historySection,
                           field.historyIndex, field.historyKey);
  };
  std::map<decltype(identity(previous.front())), int> counts;
  for (const auto& field : previous) {
    if (!stale.contains(field.id)) ++counts[identity(field)];
  }
  std::set<std::string> refill;
  for (const auto& field : current) {
    auto count = counts.find(identity(field));
    if (count == counts.end() || count->second == 0) {
      refill.insert(field.id);
    } else {
      --count->second;
    }
  }
  return refill;
}

}  // namespace tavix::ApplicationPreparation
