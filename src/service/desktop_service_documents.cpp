// The documents of a job from the local service: POST /api/documents, shared through the request
// cache per local service address.
#include <filesystem>
#include <system_error>

#include "service/desktop_service.h"

namespace tavix {

namespace {

Task<DocumentsResponse> fetchDocuments(std::shared_ptr<DesktopService> service, std::string url, bool baseResume) {
  json::Json body = json::Json::object();
  body["url"] = url;
  body["base_resume"] = baseResume;
  co_return co_await service->requestDocuments(std::move(body));
}

// The loader of one key, built outside the coroutine: GCC 12 mishandles lambda init-captures
// inside coroutine bodies.
std::function<Task<DocumentsResponse>()> documentsLoader(std::shared_ptr<DesktopService> service, std::string url,
                                                         bool baseResume) {
  return [service = std::move(service), url = std::move(url), baseResume] {
    return fetchDocuments(service, url, baseResume);
  };
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

Task<DocumentsResponse> DesktopService::requestDocuments(json::Json body) {
  co_return co_await request<DocumentsResponse>("/api/documents", "POST", std::move(body));
}

Task<DocumentsResponse> DesktopService::documents(Job job, bool baseResume, bool forceRefresh) {
  auto self = shared_from_this();
  documentRequests.activate("local:" + baseURL_.value_or(""));
  const std::string key = (baseResume ? "master|" : "job|") + job.url;
  const std::function<Task<DocumentsResponse>()> load = documentsLoader(self, job.url, baseResume);
  DocumentsResponse documents = co_await documentRequests.value(key, forceRefresh, load);
  // Files removed since the documents were remembered: load once more.
  const bool missing = (documents.resume && !fileExists(*documents.resume)) ||
                       (documents.coverLetter && !fileExists(*documents.coverLetter));
  if (missing && !forceRefresh) documents = co_await documentRequests.value(key, true, load);
  co_return documents;
}

Task<std::optional<DocumentsResponse>> DesktopService::reusableTailoredDocuments(Job job) {
  auto self = shared_from_this();
  std::optional<DocumentsResponse> documents;
  try {
    documents = co_await this->documents(std::move(job), false, false);
  } catch (...) {
    co_return std::nullopt;
  }
  if (!documents->reusableTailoredResumeURL(fileExists)) co_return std::nullopt;
  co_return documents;
}

}  // namespace tavix
