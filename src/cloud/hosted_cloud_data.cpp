// The cloud context data of the account object: the conditional download of a job's documents, the
// job catalog with entity-tag revalidation, and the résumé's LaTeX sources.
#include <algorithm>
#include <filesystem>

#include <glib.h>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "cloud/hosted_auth_records.h"
#include "model/wire_transfer.h"
#include "platform/files/files.h"
#include "platform/json/foundation_writer.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr auto kDocumentsTimeout = std::chrono::seconds(180);
constexpr auto kPolicyTimeout = std::chrono::seconds(5);
constexpr auto kSearchTimeout = std::chrono::seconds(45);
constexpr auto kSourceTimeout = std::chrono::seconds(30);

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

Task<HostedAccountModel::DocumentData> HostedAccountModel::documentData(std::string jobID, bool baseResume,
                                                                       std::optional<std::string> etag) {
  if (!configuration_ || !tokens_) throw DesktopServiceError::backendUnavailable("Sign in to load your résumé.");
  const std::string revision = sessionRevision.get();
  HttpRequest request;
  request.url = requestURL(configuration_->api(), "v1/application-documents",
                           {{"job_id", jobID}, {"base_resume", baseResume ? "true" : "false"}});
  request.timeout = kDocumentsTimeout;
  request.headers = {{"Cache-Control", "no-cache"}};
  if (etag) request.headers.emplace_back("If-None-Match", *etag);
  const HttpResponse response = co_await authenticatedData(std::move(request));
  if (sessionRevision.get() != revision) throw CancellationError();
  if (response.status == 304 && etag) co_return DocumentData{std::nullopt, response.header("ETag").value_or(*etag)};
  const std::optional<std::string> detail = HostedServiceFailure::readLeniently(response.body).detail;
  if (response.status == 405 || (response.status == 404 && detail == std::optional<std::string>("Not Found"))) {
    json::Json body = json::Json::object();
    body["job_id"] = jobID;
    body["base_resume"] = baseResume;
    const auto envelope = co_await this->request<DocumentTransferEnvelope>("v1/application-documents", "POST",
                                                                          std::move(body));
    co_return DocumentData{envelope.toJson().dump(), std::nullopt};
  }
  if (response.status == 200) co_return DocumentData{response.body, response.header("ETag")};
  const auto shown = text::nilIfBlank(detail);
  throw DesktopServiceError::server(shown ? *detail
                                          : "Could not load résumé (HTTP " + std::to_string(response.status) + ").");
}

// ---- catalog ----

template <class Record>
Task<Record> HostedAccountModel::revalidateCatalog(std::string url, bool isPolicy) {
  const std::string revision = sessionRevision.get();
  std::optional<CatalogResponse> matching = isPolicy ? lastCatalogPolicy_ : lastCatalogPage_;
  if (matching && (matching->revision != revision || matching->url != url)) matching.reset();
  HttpRequest request;
  request.url = url;
  request.timeout = isPolicy ? kPolicyTimeout : kSearchTimeout;
  request.headers = {{"Cache-Control", "no-cache"}};
  if (matching) request.headers.emplace_back("If-None-Match", matching->etag);
  const HttpResponse response = co_await authenticatedData(std::move(request));
  if (sessionRevision.get() != revision) throw CancellationError();
  if (response.status == 304 && matching) co_return json::decode<Record>(json::parse(matching->data));
  if (response.status != 200) {
    const auto detail = HostedServiceFailure::readLeniently(response.body).detail;
    throw DesktopServiceError::server(
        detail ? *detail : "Latest Jobs couldn't load (HTTP " + std::to_string(response.status) + ").");
  }
  // An answer that is not the record is thrown and not remembered.
  Record record = json::decode<Record>(json::parse(response.body));
  if (const auto tag = response.header("ETag")) {
    (isPolicy ? lastCatalogPolicy_ : lastCatalogPage_) = CatalogResponse{revision, url, *tag, response.body};
  }
  co_return record;
}

Task<CatalogSearchPolicy> HostedAccountModel::catalogPolicy() {
  if (!configuration_ || !tokens_) throw DesktopServiceError::backendUnavailable("Sign in to search Latest Jobs.");
  co_return co_await revalidateCatalog<CatalogSearchPolicy>(
      requestURL(configuration_->api(), "v1/jobs/search-policy", {}), true);
}

Task<CatalogSearchPage> HostedAccountModel::catalogSearch(json::Json criteria) {
  if (!configuration_ || !tokens_) throw DesktopServiceError::backendUnavailable("Sign in to search Latest Jobs.");
  // Sorted keys: equal criteria give the same address, which the revalidation compares.
  const std::string text = json::dumpFoundation(criteria);
  const std::string url = requestURL(configuration_->api(), "v1/jobs/catalog-search", {{"criteria", text}});
  if (url.size() <= kLongestCatalogSearchURL) co_return co_await revalidateCatalog<CatalogSearchPage>(url, false);
  co_return co_await request<CatalogSearchPage>("v1/jobs/catalog-search", "POST", std::move(criteria));
}

// ---- LaTeX sources ----

Task<std::optional<std::string>> HostedAccountModel::saveTailoredOverleafSource(std::string jobURL,
                                                                               SaveFileChooser choose) {
  if (!configuration_ || !tokens_) {
    throw DesktopServiceError::backendUnavailable("Sign in to download the tailored source.");
  }
  const std::string revision = sessionRevision.get();
  HttpRequest request;
  // The job URL goes in the query with "+" as "%2B", as in the other document downloads: a bare
  // plus would reach the service as a space and name another job.
  request.url = requestURL(configuration_->api(), "v1/jobs/tailored-source", {{"job_id", jobURL}});
  request.timeout = kSourceTimeout;
  const HttpResponse response = co_await authenticatedData(std::move(request));
  if (sessionRevision.get() != revision) throw CancellationError();
  if (response.status != 200 || response.body.empty()) {
    throw DesktopServiceError::server("The tailored Overleaf source is not ready.");
  }
  const std::optional<std::string> file = co_await choose("tailored_resume.tex");
  if (!file) co_return std::nullopt;
  files::writeAtomically(*file, response.body, 0644);
  co_return std::filesystem::path(*file).filename().string();
}

Task<void> HostedAccountModel::exportOverleafSource(SaveFileChooser choose) {
  if (busy.get() || !configuration_ || !tokens_) co_return;
  busy = true;
  errorMessage = std::nullopt;
  std::optional<std::string> failure;
  try {
    HttpRequest request;
    request.url = requestURL(configuration_->api(), "v1/context/resume/source", {});
    request.timeout = kSourceTimeout;
    const HttpResponse response = co_await authenticatedData(std::move(request));
    if (response.status != 200 || response.body.empty()) {
      throw DesktopServiceError::server("The Overleaf source is not ready.");
    }
    const std::optional<std::string> file = co_await choose(resumeSourceFilename.get().value_or("resume.tex"));
    if (file) {
      files::writeAtomically(*file, response.body, 0644);
      status = "Overleaf source saved.";
    }
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    errorMessage = *failure;
    status = *failure;
  }
  busy = false;
}

Task<void> HostedAccountModel::uploadOriginalOverleafSource(std::string source) {
  json::Json body = json::Json::object();
  body["source"] = std::move(source);
  const json::Json reply = co_await request<json::Json>("v1/context/overleaf-source", "POST", std::move(body));
  const bool ready = json::required<bool>(reply, "source_ready");
  const std::string filename = json::required<std::string>(reply, "source_filename");
  resumeSourceReady = ready;
  resumeSourceFilename = filename;
  status = "Original Overleaf layout saved for tailoring.";
}

Task<void> HostedAccountModel::importOriginalOverleafSource(std::string file) {
  if (busy.get()) co_return;
  busy = true;
  errorMessage = std::nullopt;
  std::optional<std::string> failure;
  try {
    if (lowercased(std::filesystem::path(file).extension().string()) != ".tex") {
      throw DesktopServiceError::backendUnavailable("Choose the original résumé .tex source file.");
    }
    std::string source = files::readFile(file);
    if (!g_utf8_validate(source.data(), static_cast<gssize>(source.size()), nullptr)) throw DesktopServiceError::server("The file is not UTF-8 text.");
    co_await uploadOriginalOverleafSource(std::move(source));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    errorMessage = *failure;
    status = *failure;
  }
  busy = false;
}

}  // namespace tavix
