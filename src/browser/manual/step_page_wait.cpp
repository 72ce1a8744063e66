// The wait between the steps of a Workday application: until the tab's page has loaded, while the
// tab still shows the job and the form assistant has not failed.
#include <glib.h>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/manual/manual_preparation.h"
#include "cloud/desktop_service_error.h"

namespace tavix {

namespace {
constexpr const char* kPageTimedOut = "Page loading timed out. Check the browser, then Retry or Skip.";
}  // namespace

Task<void> ManualPreparation::waitForAutoApplyPage(std::string jobID) {
  auto self = browser().shared_from_this();
  const std::int64_t deadline =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(pageLoadTimeout).count();
  while (true) {
    // A loaded page counts whatever else has changed meanwhile.
    if (browser().applicationPageLoaded && !browser().isLoading.get()) {
      co_await sleepFor(loadedPagePause);
      co_return;
    }
    co_await checkCancellation();
    const std::optional<Job>& shown = browser().selectedJob.get();
    if (!shown || shown->id != jobID) throw CancellationError();
    const ApplicationForm::AssistState& state = form().assistState.get();
    if (state.kind == ApplicationForm::AssistState::Case::failed) throw DesktopServiceError::server(state.message);
    if (g_get_monotonic_time() >= deadline) throw DesktopServiceError::server(kPageTimedOut);
    co_await sleepFor(pageLoadPoll);
  }
}

}  // namespace tavix
