// Assist calls: the plan of answers, the résumé upload choice, the visual proposal and the save of
// reviewed answers.
#include "cloud/desktop_service_error.h"
#include "platform/crypto/base64.h"
#include "service/desktop_service.h"
#include "service/service_records.h"

namespace tavix {

Task<PlanResponse> DesktopService::plan(std::string url, std::vector<FormField> fields, bool contextOnly,
                                        bool reuseContext, std::optional<std::string> applicationID) {
  co_await syncAutomationSession();
  json::Json body = json::Json::object();
  body["fields"] = json::encode(fields);
  body["url"] = url;
  body["context_only"] = contextOnly;
  if (reuseContext) body["reuse_context"] = true;
  if (applicationID) body["application_id"] = *applicationID;
  co_return co_await request<PlanResponse>("/api/assist/plan", "POST", std::move(body));
}

Task<std::optional<std::string>> DesktopService::chooseResumeUpload(
    std::vector<std::map<std::string, std::string>> fields) {
  json::Json body = json::Json::object();
  body["fields"] = json::encode(fields);
  const auto choice = co_await request<UploadChoice>("/api/assist/resume-upload", "POST", std::move(body));
  co_return choice.fieldID;
}

Task<VisualProposalResponse> DesktopService::visualProposal(std::string prompt, std::string jpeg) {
  json::Json body = json::Json::object();
  body["prompt"] = prompt;
  body["image_base64"] = crypto::base64Encode(std::string_view(jpeg));
  if (cloud_->configured()) {
    if (!cloud_->connected()) throw DesktopServiceError::server("Sign in to Tavix Cloud to use Vellom.");
    const auto value = co_await cloud_->request("v1/visual-proposal", "POST", std::move(body), {});
    co_return json::decode<VisualProposalResponse>(value);
  }
  co_return co_await request<VisualProposalResponse>("/api/assist/visual-proposal", "POST", std::move(body));
}

Task<SavedAnswersResponse> DesktopService::saveReviewedAnswers(std::string url, std::vector<PlannedField> answers) {
  auto self = shared_from_this();
  const std::size_t given = answers.size();
  std::vector<PlannedField> expanded =
      options_.reviewedFields ? options_.reviewedFields(std::move(answers)) : std::move(answers);
  json::Json encoded = json::Json::array();
  bool reviewedChoice = false;
  for (const auto& answer : expanded) {
    const PlannedField compacted = answer.compactedContextChoice();
    reviewedChoice = reviewedChoice || compacted.type.rfind("catalog-", 0) == 0;
    encoded.push_back(compacted.toJson());
  }
  const std::size_t sent = expanded.size();
  json::Json body = json::Json::object();
  body["answers"] = std::move(encoded);
  SavedAnswersResponse reply;
  if (cloud_->configured()) {
    body["profile_fields"] = json::Json::array();
    body["job_id"] = url;
    const std::string path = reviewedChoice ? "v1/context/reviewed-choices/save" : "v1/context/answers/save";
    reply = json::decode<SavedAnswersResponse>(co_await cloud_->request(path, "POST", std::move(body), {}));
  } else {
    body["url"] = url;
    reply = co_await request<SavedAnswersResponse>("/api/answers/save", "POST", std::move(body));
  }
  co_await refreshContext();
  if (sent == given) co_return reply;
  if (reply.saved != static_cast<std::int64_t>(sent) || reply.skipped != 0) {
    throw DesktopServiceError::server("The city/county choice was not fully saved. Retry before continuing.");
  }
  co_return SavedAnswersResponse{static_cast<std::int64_t>(given), 0};
}

}  // namespace tavix
