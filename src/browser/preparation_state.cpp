// A preparation run's state on the tab: the per-page reset of its run, the page guard of its steps
// and the attempt its catalog searches are keyed by.
#include "browser/preparation_state.h"

#include "browser/browser_model.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "sites/application_routes.h"

namespace tavix {

void PreparationState::resetForPage() {
  if (preparationTask) preparationTask->cancel();
  preparationTask.reset();
  preparationFailure = nullptr;
  preparationPageURL.reset();
  isPreparingApplication = false;
  preparationMessage = std::string();
}

void PreparationState::checkPreparationPage(const std::string& revision) {
  if (browser().pageRevision != revision) throw CancellationError();
  const std::optional<Job>& job = browser().selectedJob.get();
  if (!job || !job->policy.isGuided()) throw CancellationError();
  // The form of an application frame is the document the scan read there (a new one resets the
  // page state as soon as the frame reports it).
  if (browser().applicationFrame && !browser().webFrames().isCurrent(*browser().applicationFrame)) {
    throw DesktopServiceError::server(kApplicationPageChanged);
  }
  if (!preparationPageURL) return;
  const char* uri = webkit_web_view_get_uri(browser().webView());
  const std::optional<std::string> current =
      uri == nullptr || *uri == '\0' ? std::nullopt : std::optional<std::string>(uri);
  if (current == preparationPageURL) return;
  if (current && WorkdayApplicationRoute::sameRequisition(*preparationPageURL, *current)) {
    preparationPageURL = *current;
    return;
  }
  throw DesktopServiceError::server(kApplicationPageChanged);
}

std::string PreparationState::catalogPreparationAttemptID() const {
  if (auto owner = browser().tabOwner(); owner && owner->preparation().embeddedPreparationID) {
    return *owner->preparation().embeddedPreparationID;
  }
  if (embeddedPreparationID) return *embeddedPreparationID;
  return manualCatalogAttemptID;
}

}  // namespace tavix
