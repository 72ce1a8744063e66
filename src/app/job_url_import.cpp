#include "app/job_url_import.h"

#include <glib.h>

#include <set>

#include "cloud/desktop_service_error.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

bool isJobLink(const std::string& line) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(line.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return false;
  }
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                  host && *host && !g_uri_get_userinfo(uri);
  g_uri_unref(uri);
  return ok;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index) text += separator;
    text += parts[index];
  }
  return text;
}

}  // namespace

std::vector<std::string> JobURLImport::parse(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find_first_of("\r\n", start);
    const std::string line = text::trimWhitespaceAndNewlines(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.empty() || lines.size() > kMaximumLinks) {
    throw DesktopServiceError::server("Paste up to 50 job URLs, one per line.");
  }
  std::vector<std::string> links;
  std::set<std::string> seen;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (!isJobLink(lines[index])) {
      throw DesktopServiceError::server("Line " + std::to_string(index + 1) + " needs a valid http(s) job URL.");
    }
    if (seen.insert(lines[index]).second) links.push_back(lines[index]);
  }
  return links;
}

std::vector<std::string> JobImportOutcome::remainingURLs() const {
  std::vector<std::string> urls;
  for (const auto& failure : failures) urls.push_back(failure.url);
  urls.insert(urls.end(), unattempted.begin(), unattempted.end());
  return urls;
}

std::string importProgressHeadline(const JobImportProgress& progress) {
  if (progress.phase == JobImportProgress::Phase::refreshing) return "Refreshing workspace…";
  if (progress.isStopping) return "Stopping after the current link…";
  return "Adding " + std::to_string(progress.attempted) + " of " + std::to_string(progress.total) + "…";
}

std::string importProgressCounts(const JobImportProgress& progress) {
  return "Attempted " + std::to_string(progress.attempted) + "/" + std::to_string(progress.total) + " · Added " +
         std::to_string(progress.added) + " · Failed " + std::to_string(progress.failed);
}

std::string addJobsButtonTitle(const std::string& text, bool submitting) {
  if (submitting) return "Adding…";
  return text.find_first_of("\r\n") != std::string::npos ? "Add to Auto Apply queue" : "Add to workspace";
}

ImportResult importResult(std::size_t parsedLinks, const JobImportOutcome& outcome) {
  ImportResult result;
  const auto remaining = outcome.remainingURLs();
  if (remaining.empty()) {
    result.closeSheet = true;
    std::string message = parsedLinks == 1 ? "Job added to your workspace"
                                           : "Added " + std::to_string(outcome.added) +
                                                 " jobs. Choose Auto Apply to prepare your queue.";
    if (outcome.refreshError) message += " Jobs are saved; workspace refresh failed: " + *outcome.refreshError;
    result.toast = message;
    return result;
  }
  result.remainingText = join(remaining, "\n");
  std::vector<std::string> lines{"Added " + std::to_string(outcome.added) + " · Failed " +
                                 std::to_string(outcome.failures.size()) + " · Not attempted " +
                                 std::to_string(outcome.unattempted.size()) + "."};
  if (outcome.stopped) lines.push_back("Stopped after the current link. Added jobs stay saved.");
  if (!outcome.failures.empty()) lines.push_back(outcome.failures.back().message);
  if (outcome.refreshError) lines.push_back("Jobs are saved; workspace refresh failed: " + *outcome.refreshError);
  result.errorLine = join(lines, " ");
  return result;
}

std::string importCanceledMessage(std::int64_t added) {
  return "Import canceled. " + std::to_string(added) +
         " confirmed jobs stay saved. A canceled request may already have been saved; refresh the workspace before "
         "retrying its link.";
}

ImportResult importCanceledResult(const JobImportOutcome& outcome) {
  ImportResult result;
  result.errorLine = importCanceledMessage(outcome.added);
  result.remainingText = join(outcome.remainingURLs(), "\n");
  return result;
}

}  // namespace tavix
