/*
 * Works out which job an address or a page stands for. The Workday and Lever checks parse both
 * addresses and compare hosts and path segments instead of raw text, so letter case in the host
 * and anything after the path make no difference. An address that cannot be read gives false in
 * both, which means "not the same requisition" for Workday but "not known to have left" for Lever.
 * The LinkedIn part checks a map of posted strings before it builds a Job, starting from the
 * previous one when the path is unchanged.
 */
#include "sites/application_routes.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "sites/url_rules.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"
#include "sites/site_urls.h"

namespace tavix {

namespace {

// Empty once white space and line breaks (the Unicode ones too) are taken off both ends.
bool isBlank(std::string_view text) { return text::trimWhitespaceAndNewlines(text).empty(); }

}  // namespace

namespace WorkdayApplicationRoute {

namespace {

struct Route {
  std::string host;
  int port = -1;
  std::vector<std::string> requisition;  // the segments up to, not including, "apply" after "job"
};

// Reads an https address without user information into its comparable parts. The path
// /en-US/Careers/job/Austin/Engineer_R1/apply/step gives en-US, Careers, job, Austin, Engineer_R1,
// so the segments before "job" take part in the comparison too.
std::optional<Route> route(const std::string& address) {
  const site_urls::UriPtr uri = site_urls::parse(address);
  if (!uri) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!scheme || std::string_view(scheme) != "https" || !host || g_uri_get_user(uri.get()) != nullptr) {
    return std::nullopt;
  }
  Route found{site_urls::lowerCased(host), g_uri_get_port(uri.get()), {}};
  if (!url_rules::isWorkdayTenantHost(found.host)) return std::nullopt;
  const auto segments = site_urls::decodedSegments(g_uri_get_path(uri.get()));
  if (!segments) return std::nullopt;
  const auto job = std::find(segments->begin(), segments->end(), "job");
  // A path without "job", or one that ends there, names no requisition. Testing for the end first
  // keeps job + 1 valid here and below.
  if (job == segments->end() || job + 1 == segments->end()) return std::nullopt;
  // The search for "apply" begins after "job", so an earlier segment of that name cuts nothing
  // off. Without "apply" the requisition runs to the end of the path.
  found.requisition.assign(segments->begin(), std::find(job + 1, segments->end(), "apply"));
  return found;
}

}  // namespace

bool sameRequisition(const std::string& first, const std::string& second) {
  const auto a = route(first);
  const auto b = route(second);
  // Both must have been read: two empty optionals would otherwise compare equal.
  return a && b && a->host == b->host && a->port == b->port && a->requisition == b->requisition;
}

}  // namespace WorkdayApplicationRoute

namespace LeverApplicationRoute {

namespace {

constexpr std::array<std::string_view, 2> kLeverJobHosts = {"jobs.lever.co", "jobs.eu.lever.co"};

// The path's segments, percent-decoded when the path decodes, else as written.
std::vector<std::string> segmentsOf(GUri* uri) {
  const char* path = g_uri_get_path(uri);
  return site_urls::decodedSegments(path).value_or(site_urls::segments(path));
}

}  // namespace

bool leftSelectedJob(const std::string& expected, const std::string& current) {
  const site_urls::UriPtr was = site_urls::parse(expected);
  const site_urls::UriPtr now = site_urls::parse(current);
  if (!was || !now || !g_uri_get_host(was.get()) || !g_uri_get_host(now.get())) return false;
  const std::string host = site_urls::lowerCased(g_uri_get_host(was.get()));
  if (std::find(kLeverJobHosts.begin(), kLeverJobHosts.end(), host) == kLeverJobHosts.end()) return false;
  if (site_urls::lowerCased(g_uri_get_host(now.get())) != host) return false;
  const auto posting = segmentsOf(was.get());
  if (posting.size() < 2) return false;
  static const text::Regex uuid("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
  // Only a posting id in UUID form counts as a selected posting; for any other expected address
  // the answer stays false.
  if (!uuid.matchesWhole(posting[1])) return false;
  const auto page = segmentsOf(now.get());
  // Segments after the second are ignored, so moving from /acme/<id> to /acme/<id>/apply stays on
  // the posting, while /acme alone has left it.
  return page.size() < 2 || site_urls::lowerCased(page[0]) != site_urls::lowerCased(posting[0]) ||
         site_urls::lowerCased(page[1]) != site_urls::lowerCased(posting[1]);
}

}  // namespace LeverApplicationRoute

namespace LinkedInSelectedJob {

std::optional<Job> makeJob(const std::map<std::string, std::string>& posted, const std::optional<Job>& previous) {
  auto value = [&](const char* key) {
    auto found = posted.find(key);
    return found == posted.end() ? std::string() : found->second;
  };
  const std::string url = value("url");
  const std::string scheme = url_rules::urlScheme(url);
  const auto host = url_rules::lowerCasedHost(url);
  static const text::Regex jobPath("^/jobs/view/[0-9]+/?$");
  if ((scheme != "http" && scheme != "https") || !host || !url_rules::isLinkedInHost(*host) ||
      !jobPath.matchesWhole(url_rules::urlPath(url)) || isBlank(value("title")) || isBlank(value("description"))) {
    return std::nullopt;
  }
  // Only the paths are compared, so a changed query still continues the previous job, which keeps
  // its own url and every member not set below.
  Job job = (previous && url_rules::urlPath(previous->url) == url_rules::urlPath(url)) ? *previous : Job::browsedPage(url);
  job.title = value("title");
  job.description = value("description");
  job.fullDescription = value("description");
  // A blank company or location does not erase what the job already holds.
  if (!isBlank(value("company"))) job.company = value("company");
  if (!isBlank(value("location"))) job.location = value("location");
  return job;
}

}  // namespace LinkedInSelectedJob

}  // namespace tavix
