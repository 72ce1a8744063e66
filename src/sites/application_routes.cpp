#include "sites/application_routes.h"

#include <glib.h>

#include <string_view>
#include <vector>

#include "browser/browser_url_rules.h"
#include "platform/text/regex.h"

namespace tavix {

namespace {

// Empty once spaces, tabs and line breaks are taken off both ends.
bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos; }

}  // namespace

namespace WorkdayApplicationRoute {

namespace {

struct Route {
  std::string host;
  int port = -1;
  std::string requisition;
};

std::optional<Route> route(const std::string& address) {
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
    if (browser::isWorkdayTenantHost(found.host) && !found.requisition.empty()) result = found;
  }
  g_uri_unref(uri);
  return result;
}

}  // namespace

bool sameRequisition(const std::string& first, const std::string& second) {
  const auto a = route(first);
  const auto b = route(second);
  return a && b && a->host == b->host && a->port == b->port && a->requisition == b->requisition;
}

}  // namespace WorkdayApplicationRoute

namespace LinkedInSelectedJob {

std::optional<Job> makeJob(const std::map<std::string, std::string>& posted, const std::optional<Job>& previous) {
  auto value = [&](const char* key) {
    auto found = posted.find(key);
    return found == posted.end() ? std::string() : found->second;
  };
  const std::string url = value("url");
  const std::string scheme = browser::urlScheme(url);
  const auto host = browser::lowerCasedHost(url);
  static const text::Regex jobPath("^/jobs/view/[0-9]+/?$");
  if ((scheme != "http" && scheme != "https") || !host || !browser::isLinkedInHost(*host) ||
      !jobPath.matchesWhole(browser::urlPath(url)) || isBlank(value("title")) || isBlank(value("description"))) {
    return std::nullopt;
  }
  Job job = (previous && browser::urlPath(previous->url) == browser::urlPath(url)) ? *previous : Job::browsedPage(url);
  job.title = value("title");
  job.description = value("description");
  job.fullDescription = value("description");
  if (!isBlank(value("company"))) job.company = value("company");
  if (!isBlank(value("location"))) job.location = value("location");
  return job;
}

}  // namespace LinkedInSelectedJob

}  // namespace tavix
