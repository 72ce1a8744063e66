// Scan-and-plan and plan drafting as far as the browser core needs them: the main frame's fields,
// else the application frames asked through the frame bridge, then a plan from the local service.
// The form-scan layer replaces this family with the full scan (page guard, redirects to an embedded
// application, Workday experience steps, option discovery, manual-field rules, diagnostics).
#include "browser/browser_model.h"
#include "platform/crypto/random.h"
#include "scripts/frame_bridge.h"
#include "scripts/scan_fields.h"
#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"

namespace tavix {

using namespace tavix::scripts;

Task<void> BrowserModel::scanAndPlan(bool contextOnly, std::optional<bool> discoverOptions) {
  const std::string requestID = crypto::randomUuid();
  const std::string revision = pageRevision;
  scanRequestID = requestID;
  scanUsesContextOnly = contextOnly;
  planUsesEmbeddedFrame = false;
  nativeScanStage = "scan";
  assistState = AssistState::scanning();
  try {
    json::Json scanArguments = json::Json::object();
    scanArguments["eagerOptionDiscovery"] = discoverOptions.value_or(true);
    json::Json fields = co_await callInMainFrame("return await " + scanFieldsScript(), std::move(scanArguments));
    if (revision != pageRevision || scanRequestID != requestID) co_return;
    if (fields.is_array() && !fields.empty()) {
      co_await draftPlan(std::move(fields), contextOnly);
      co_return;
    }
    // No fields in the main frame: the application frames answer with "frame-scan-result".
    json::Json askArguments = json::Json::object();
    askArguments["requestID"] = requestID;
    askArguments["eagerOptionDiscovery"] = discoverOptions.value_or(true);
    const json::Json asked = co_await callInMainFrame("return " + requestFrameScanScript(), std::move(askArguments));
    if (revision != pageRevision || scanRequestID != requestID) co_return;
    if (asked != true) assistState = AssistState::failed("No application fields were found on this page.");
  } catch (const CancellationError&) {
    throw;
  } catch (const std::exception& error) {
    if (revision == pageRevision && scanRequestID == requestID) assistState = AssistState::failed(error.what());
  }
}

Task<void> BrowserModel::draftPlan(json::Json fields, bool contextOnly) {
  const std::string revision = pageRevision;
  std::vector<FormField> decoded = json::decode<std::vector<FormField>>(fields);
  nativeScanFieldCount = static_cast<int>(decoded.size());
  nativeScanStage = "plan";
  scannedFields = decoded;
  assistState = AssistState::drafting();
  auto client = service_.lock();
  if (!client) throw DesktopServiceError::backendUnavailable("The local service is not available.");
  const std::string pageURL = applicationFrameURL.value_or(address.get());
  PlanResponse response = co_await client->plan(pageURL, std::move(decoded), contextOnly);
  checkPreparationPage(revision);
  nativeScanPlannedCount = static_cast<int>(response.plan.planned.size());
  reviewedAnswerIDs.clear();
  plan = std::move(response.plan);
  assistState = AssistState::planned();
}
}  // namespace tavix
