// The onboarding members of the account object: the onboarding state that follows every new
// session, and the save of the onboarding's profile facts.
#include <filesystem>

#include "cloud/account_operation_failure.h"
#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "cloud/resume_file_check.h"
#include "model/wire_context.h"
#include "platform/text/text.h"

namespace tavix {

void HostedAccountModel::acceptOnboarding(const OnboardingResponse& answer) {
  onboardingContext = std::make_shared<const ApplicantContext>(answer.context);
  resumeSourceReady = answer.resumeSourceReady;
  resumeSourceFilename = answer.resumeSourceFilename;
  needsOnboarding = !answer.completed;
  if (tourHistory_.shouldPresent(accountSubject_, cloudAIURL(), answer.completed)) showPortalTour = true;
}

Task<void> HostedAccountModel::loadOnboarding() {
  const OnboardingResponse answer = co_await request<OnboardingResponse>("v1/onboarding", "GET");
  acceptOnboarding(answer);
}

Task<bool> HostedAccountModel::saveOnboarding(std::vector<ProfileFieldRecord> fields, bool complete) {
  if (busy.get()) co_return false;
  busy = true;
  errorMessage = std::nullopt;
  bool saved = false;
  std::optional<std::string> failure;
  try {
    json::Json records = json::Json::array();
    for (const auto& field : fields) records.push_back(json::Json(field));
    json::Json body = {{"profile_fields", std::move(records)}, {"complete", complete}};
    const OnboardingResponse answer = co_await request<OnboardingResponse>("v1/onboarding", "POST", std::move(body));
    acceptOnboarding(answer);
    status = complete ? "Application Context is ready." : "Progress saved to Context.";
    saved = true;
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());  // none when the session changed
  }
  if (failure) {
    errorMessage = *failure;
    status = *failure;
  }
  busy = false;
  co_return saved;
}

namespace {

// POST v1/documents?filename=NAME with the file's bytes, typed by its extension.
HttpRequest resumeUpload(const std::string& api, const std::filesystem::path& file, std::string bytes) {
  const std::string extension = text::lowercased(file.extension().string());
  HttpRequest upload;
  upload.method = "POST";
  upload.url = HostedAccountModel::requestURL(api, "v1/documents", {{"filename", file.filename().string()}});
  upload.headers = {{"Content-Type", extension == ".pdf" ? std::string("application/pdf")
                                                         : std::string("application/vnd.openxmlformats-officedocument."
                                                                       "wordprocessingml.document")}};
  upload.body = std::move(bytes);
  upload.timeout = std::chrono::seconds(120);
  return upload;
}

json::Json conversionRequest() { return json::Json{{"conversion_failed", true}}; }

std::string importedResumeStatus(bool sourceReady, bool textAvailable) {
  if (sourceReady) return "Résumé saved in the Tavix format and ready for tailoring.";
  if (textAvailable) return "Résumé saved to cloud Context.";
  return "Résumé saved. This PDF has no readable text; add your facts to Context.";
}

}  // namespace

Task<bool> HostedAccountModel::importResume(std::string file) {
  if (busy.get() || !configuration_ || !tokens_ || !connected.get()) co_return false;
  busy = true;
  errorMessage = std::nullopt;
  const std::string revision = sessionRevision.get();
  bool imported = false;
  std::optional<std::string> failure;
  try {
    const std::filesystem::path path(file);
    std::string bytes = checkedResumeBytes(path);

    HttpRequest upload = resumeUpload(configuration_->api(), path, std::move(bytes));
    const HttpResponse uploaded = co_await authenticatedData(std::move(upload));
    if (sessionRevision.get() != revision) throw CancellationError();
    if (uploaded.status != 201) throw DesktopServiceError::server("The résumé upload failed. Try again.");
    const json::Json document = json::parse(uploaded.body);
    const std::string id = json::required<std::string>(document, "id");

    const json::Json selection =
        co_await request<json::Json>("v1/context/resume/" + id, "POST", conversionRequest());
    // Every member but the source's name must be there: an answer without them did not select
    // the document, whatever it says.
    const bool textAvailable = json::required<bool>(selection, "text_available");
    const bool sourceReady = json::required<bool>(selection, "source_ready");
    (void)json::required<std::string>(selection, "conversion_status");
    const auto sourceFilename = json::optional<std::string>(selection, "source_filename");
    resumeSourceReady = sourceReady;
    resumeSourceFilename = sourceFilename;
    status = importedResumeStatus(sourceReady, textAvailable);
    try {
      const OnboardingResponse answer = co_await request<OnboardingResponse>("v1/onboarding", "GET");
      onboardingContext = std::make_shared<const ApplicantContext>(answer.context);
    } catch (const CancellationError&) {
      throw;
    } catch (const std::exception&) {
      // The résumé is saved; the context shown is refreshed by the next onboarding answer.
    }
    imported = true;
  } catch (...) {
    failure = accountOperationFailure(std::current_exception());  // none when the session changed
  }
  if (failure) {
    errorMessage = *failure;
    status = *failure;
  }
  busy = false;
  co_return imported;
}

}  // namespace tavix
