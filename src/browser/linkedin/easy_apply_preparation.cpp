// The LinkedIn queue's preparation through the Easy Apply modal.
#include "browser/linkedin/easy_apply_preparation.h"

#include <chrono>

#include "browser/browser_model.h"
#include "browser/manual/manual_preparation.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/async/cancellation.h"
#include "queue/auto_apply_driving.h"
#include "scripts/linked_in.h"

namespace tavix {

namespace {

using namespace std::chrono_literals;

// Both values shape the wait in openModal: one look every 150 ms for at most 15 s gives about 100
// looks, fewer in practice because each script call takes time too.
constexpr auto kModalPoll = 150ms;
constexpr auto kModalLimit = 15s;

// Runs the modal script once. With `click` false it only looks, so it can be repeated. An answer
// that is not text becomes "missing", which openModal takes as no Easy Apply on its first call and
// as one more miss while it polls.
Task<std::string> modalState(BrowserModel& tab, bool click) {
  json::Json arguments = json::Json::object();
  arguments["click"] = click;
  Task<json::Json> asking = tab.callInMainFrame(scripts::linkedInEasyApplyModalScript(), std::move(arguments));
  const json::Json answer = co_await std::move(asking);
  co_return answer.is_string() ? answer.get<std::string>() : std::string("missing");
}

// Opens the job's Easy Apply modal and waits until it shows its first step.
Task<void> openModal(std::shared_ptr<BrowserModel> tab) {
  Task<std::string> opening = modalState(*tab, true);
  const std::string state = co_await std::move(opening);
  if (state == "open") co_return;
  // "open" needs no waiting and "clicked" leads to the polling below. Any other answer, "missing"
  // included, passes the job over as a skip instead of failing the run.
  if (state != "clicked") throw AutoApplyDriverError::skip(easy_apply::kNoEasyApply);
  const auto deadline = std::chrono::steady_clock::now() + kModalLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    co_await sleepFor(kModalPoll);
    // False here, so that waiting never presses the button a second time.
    Task<std::string> looking = modalState(*tab, false);
    const std::string now = co_await std::move(looking);
    if (now == "open") co_return;
  }
  throw DesktopServiceError::server(easy_apply::kModalDidNotOpen);
}

Task<void> prepareThroughEasyApply(std::shared_ptr<BrowserModel> model) {
  const std::optional<Job> job = model->selectedJob.get();
  if (!job) throw DesktopServiceError::server(easy_apply::kNoJob);
  // The shared pointer keeps the tab alive across every suspension below. Without a separate
  // application tab, `tab` and `model` are the same object, which the later `tab != model` tests
  // rely on.
  std::shared_ptr<BrowserModel> tab = model->embeddedApplicationTab ? model->embeddedApplicationTab : model;
  if (!tab->selectedJob.get() || tab->selectedJob.get()->id != job->id) tab->selectedJob = *job;

  // The browser the queue reads shows the tab's progress while the run lasts.
  PreparationState& state = model->preparation();
  sigc::connection mirror;
  if (tab != model) {
    // Needed only for a separate tab; with a single browser the handler would write to the very
    // message whose change it is handling. The slot refers to the model's state, so it must be
    // disconnected before this run lets go of the model.
    mirror = tab->preparation().preparationMessage.willChange().connect(
        [&state](const std::string& message) { state.preparationMessage = message; });
  }
  // Ends the mirroring and lowers the busy flag on return, on a throw and when the coroutine is
  // destroyed. `owned` is false when the browser prepares in itself, and the flag is then left
  // alone here.
  struct Finish {
    PreparationState& state;
    sigc::connection& mirror;
    bool owned;
    ~Finish() {
      mirror.disconnect();
      if (owned) state.isPreparingApplication = false;
    }
  } finish{state, mirror, tab != model};
  if (tab != model) state.isPreparingApplication = true;
  state.preparationMessage = std::string(easy_apply::kOpening);

  co_await tab->manual().waitForAutoApplyPage(job->id);
  // Judged only after the wait for the job's page, since before it the tab may still show
  // something else.
  if (!tab->isLinkedInPage()) throw DesktopServiceError::server(easy_apply::kNotLinkedIn);
  co_await openModal(tab);
  co_await tab->manual().prepareNativeApplicationForReview();
  // Reached only when the walk did not throw. After a failure the browser keeps its earlier review
  // and the last mirrored message.
  if (tab == model) co_return;
  // The outcome is the browser's too: the review the walk ended at, or the answers it needs.
  model->review().applicationReview = tab->review().applicationReview.get();
  state.preparationMessage = tab->preparation().preparationMessage.get();
}

}  // namespace

Task<void> LinkedInEasyApplyPreparer::prepare(BrowserModel& model, std::optional<BrowserReviewRun>) {
  // Turns the reference into ownership before the task runs, so the browser outlives the whole
  // preparation. The model must already be held by a shared_ptr, otherwise shared_from_this
  // throws.
  return prepareThroughEasyApply(model.shared_from_this());
}

}  // namespace tavix
