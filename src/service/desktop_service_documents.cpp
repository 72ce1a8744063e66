// The documents of a job: from the cloud (a conditional download whose files are verified into the
// documents folder, with its entity tag kept on disk) or from the local service (paths on this
// computer, transferred inline when they are not here), shared through the request cache.
#include <filesystem>
#include <system_error>

#include "cloud/desktop_service_error.h"
#include "model/wire_transfer.h"
#include "platform/async/cancellation.h"
#include "platform/folders/folders.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

// The loader of one key, built outside the coroutine: GCC 12 mishandles lambda init-captures
// inside coroutine bodies.
std::function<Task<DocumentsResponse>()> documentsLoader(std::shared_ptr<DesktopService> service, Job job,
                                                         bool baseResume) {
  return [service = std::move(service), job = std::move(job), baseResume] {
    return service->fetchDocuments(job, baseResume);
  };
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

bool namesMissingFile(const DocumentsResponse& documents) {
  return (documents.resume && !fileExists(*documents.resume)) ||
         (documents.coverLetter && !fileExists(*documents.coverLetter));
}

// The verified copy of a transferred document; a failed check is the service's integrity error.
std::string cached(const TransferredDocument& document) {
  try {
    return document.cache(DesktopService::documentsFolder()).string();
  } catch (const DocumentIntegrityError& error) {
    throw DesktopServiceError::server(error.what());
  }
}

}  // namespace

std::filesystem::path DesktopService::documentsFolder() { return folders::caches() / "Tavix" / "Documents"; }

std::string DesktopService::documentCacheKey(const std::string& url, bool baseResume) {
  return (baseResume ? "master|" : "job|") + url;
}

std::string DesktopService::resumeFilenameScope() const {
  return cloud_->configured() ? documentAccountScope() : "local";
}

DocumentsResponse DesktopService::cacheHostedDocuments(const DocumentTransferEnvelope& envelope) {
  if (!envelope.transfer.resume) throw DesktopServiceError::server("Tavix Cloud did not return a résumé document.");
  DocumentsResponse documents = envelope.documents;
  documents.resume = cached(*envelope.transfer.resume);
  documents.coverLetter = envelope.transfer.coverLetter ? std::optional(cached(*envelope.transfer.coverLetter))
                                                        : std::nullopt;
  return documents;
}

Task<DocumentsResponse> DesktopService::fetchDocuments(Job job, bool baseResume) {
  auto self = shared_from_this();
  const std::string key = documentCacheKey(job.url, baseResume);
  if (cloud_->configured()) {
    if (!cloud_->connected()) throw DesktopServiceError::server("Sign in again to load your résumé.");
    const std::string scope = documentAccountScope();
    const std::optional<HostedDocumentCache::Entry> record = hostedDocumentCache.load(scope, key);
    std::optional<std::string> heldTag;  // not a conditional inside the await: GCC 12 destroys it twice
    if (record) heldTag = record->etag;
    const CloudDocumentData first = co_await cloud_->documentData(job.url, baseResume, std::move(heldTag));
    if (documentAccountScope() != scope) throw CancellationError();
    std::string payload;
    std::optional<std::string> etag;
    if (!first.data) {
      if (record && record->filesAreValid()) co_return record->documents;
      const CloudDocumentData second = co_await cloud_->documentData(job.url, baseResume, std::nullopt);
      if (documentAccountScope() != scope || !second.data) throw DesktopServiceError::invalidResponse();
      payload = *second.data;  // stored without a tag: the record of this key is dropped
    } else {
      payload = *first.data;
      etag = first.etag;
    }
    // Decoded, written and flushed to disk on a pool thread: each file's write waits for the disk.
    std::function<DocumentsResponse()> keep = [cache = hostedDocumentCache, payload = std::move(payload), etag, scope,
                                               key] {
      const auto envelope = json::decode<DocumentTransferEnvelope>(json::parse(payload));
      DocumentsResponse documents = cacheHostedDocuments(envelope);
      try {
        cache.store(etag, documents, envelope.transfer, scope, key);
      } catch (const std::exception&) {
        // the next load downloads without a condition
      }
      return documents;
    };
    DocumentsResponse documents = co_await runOnThreadPool(std::move(keep));
    if (documentAccountScope() != scope) throw CancellationError();
    co_return documents;
  }
  json::Json body = json::Json::object();
  body["url"] = job.url;
  body["base_resume"] = baseResume;
  DocumentsResponse documents = co_await request<DocumentsResponse>("/api/documents", "POST", body);
  if (namesMissingFile(documents)) {
    const DocumentTransferResponse transfer =
        co_await request<DocumentTransferResponse>("/api/documents/transfer", "POST", body);
    documents.resume = transfer.resume ? std::optional(cached(*transfer.resume)) : std::nullopt;
    documents.coverLetter = transfer.coverLetter ? std::optional(cached(*transfer.coverLetter)) : std::nullopt;
  }
  co_return documents;
}

// A load that a newer one of the same key superseded (a forced refresh, a completed run's
// invalidation, a stored copy) ends in a cancellation error that no one asked this caller for: it
// asks again under the same scope, which joins the newer load or reads its outcome. A new scope, or
// the caller's own cancellation, still cancels.
Task<DocumentsResponse> DesktopService::currentDocuments(std::string key, bool forceRefresh,
                                                         std::function<Task<DocumentsResponse>()> load) {
  auto self = shared_from_this();
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    const std::string scope = documentCacheScope();
    const std::optional<std::string> active = documentRequests.scope();
    bool superseded = false;
    try {
      co_return co_await documentRequests.value(key, forceRefresh && attempt == 1, load);
    } catch (const CancellationError&) {
      if (attempt == kAttempts || documentCacheScope() != scope || documentRequests.scope() != active) throw;
      superseded = true;
    }
    if (superseded) co_await checkCancellation();
  }
}

Task<DocumentsResponse> DesktopService::documents(Job job, bool baseResume, bool forceRefresh) {
  auto self = shared_from_this();
  const std::string namingScope = resumeFilenameScope();
  documentRequests.activate(documentCacheScope());
  const std::string key = documentCacheKey(job.url, baseResume);
  const std::function<Task<DocumentsResponse>()> load = documentsLoader(self, job, baseResume);
  DocumentsResponse documents = co_await currentDocuments(key, forceRefresh, load);
  // Files removed since the documents were remembered: load once more.
  if (namesMissingFile(documents)) documents = co_await currentDocuments(key, true, load);
  if (resumeFilenameScope() != namingScope) throw CancellationError();
  DocumentsResponse named = co_await namedDocumentsOffMain(std::move(documents), namingScope, job);
  if (resumeFilenameScope() != namingScope) throw CancellationError();
  co_return named;
}

std::string DesktopService::defaultResumeUploadName(const Job& job) const {
  const auto& summary = profile.get();
  return ResumeFilenameStore::defaultUploadName(summary ? std::optional(summary->name) : std::nullopt, job.title);
}

DocumentsResponse DesktopService::namedDocuments(DocumentsResponse documents, const std::string& scope,
                                                 const Job& job) const {
  return resumeFilenameStore.applying(std::move(documents), scope, job.url, defaultResumeUploadName(job), true);
}

Task<DocumentsResponse> DesktopService::namedDocumentsOffMain(DocumentsResponse documents, std::string scope,
                                                              Job job) const {
  std::function<DocumentsResponse()> naming = [store = resumeFilenameStore, documents = std::move(documents),
                                               scope = std::move(scope), url = job.url,
                                               defaultName = defaultResumeUploadName(job)]() mutable {
    return store.applying(std::move(documents), scope, url, defaultName, true);
  };
  co_return co_await runOnThreadPool(std::move(naming));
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
