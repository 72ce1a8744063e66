// The agent's eyes: page observation, the wait for a usable application page, screenshots for the
// visual model, and the wait for the page's answer to each action.
#include "browser/agent/page_agent.h"

#include <algorithm>

#include "platform_ui/web/snapshot_picture.h"
#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "scripts/embedded_actions.h"
#include "scripts/embedded_observation.h"
#include "sites/action_waits.h"
#include "sites/page_state_rules.h"

namespace tavix {

using namespace tavix::scripts;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenshotWidth = 1400;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

Task<EmbeddedBrowserSnapshot> PageAgent::embeddedObservation() {
  auto self = browser().shared_from_this();
  json::Json result = co_await browser().callInApplicationFrame(embeddedBrowserObservationScript());
  if (result.is_null()) result = json::Json::object();
  EmbeddedBrowserSnapshot snapshot = EmbeddedBrowserSnapshot::fromJson(result);
  snapshot.frame = browser().applicationFrame.has_value();
  if (browser().isWorkdayApplication()) WorkdayNativeInput::recordObservation(snapshot);
  std::vector<EmbeddedApprovedValue> approved;
  const std::vector<PlannedField> fields = form().effectiveApprovedFields();
  // The picks the site took, by field, in the words the controls show them now.
  const auto committed = result.find("committedChoices");
  const json::Json committedChoices =
      committed != result.end() && committed->is_object() ? *committed : json::Json::object();
  // The chosen options of lists, by field: an answer planned as an option's value shows as its caption.
  const auto chosenLists = result.find("chosenOptions");
  const json::Json chosenOptions =
      chosenLists != result.end() && chosenLists->is_object() ? *chosenLists : json::Json::object();
  for (const auto& field : fields) {
    if (!field.value || field.value->empty() || field.isGeminiDraft() || !snapshot.fieldLabels) continue;
    const auto label = snapshot.fieldLabels->find(field.id);
    if (label == snapshot.fieldLabels->end()) continue;
    EmbeddedApprovedValue value{label->second, *field.value, field.id};
    for (const FormOption& option : field.options.value_or(std::vector<FormOption>{})) {
      if (option.value == *field.value && option.label != option.value) value.shown = option.label;
    }
    if (const auto pick = committedChoices.find(field.id); pick != committedChoices.end() && pick->is_string()) {
      value.shown = pick->get<std::string>();
    }
    if (const auto chosen = chosenOptions.find(field.id); chosen != chosenOptions.end() && chosen->is_object() &&
                                                          chosen->value("value", "") == *field.value) {
      value.shown = chosen->value("label", "");
    }
    approved.push_back(std::move(value));
  }
  snapshot.approved = std::move(approved);
  // The page and the task are named locals: GCC 12 destroyed a page made inside the awaited
  // expression twice, which freed the application frame's address twice on every page with an
  // application frame.
  const WidgetPage page{&browser().webFrames(), browser().applicationFrame};
  Task<EmbeddedBrowserSnapshot> adding = WorkdayCatalogRecovery::addingCapabilities(
      std::move(snapshot), page, fields, form().answerDrafts.get(), preparation().catalogPreparationAttemptID());
  co_return co_await std::move(adding);
}

Task<EmbeddedBrowserSnapshot> PageAgent::initialApplicationObservation(std::chrono::milliseconds timeout,
                                                                       std::function<void()> check) {
  auto self = browser().shared_from_this();
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    check();
    // A load that failed (an error answer, an unreachable host, a certificate not trusted) has
    // ended: no later observation can find the application, so the run says why at once.
    if (const std::optional<std::string> failure = browser().loadFailure.get(); failure && !browser().isLoading.get()) {
      throw DesktopServiceError::server(*failure + " Check the job link, then retry.");
    }
    std::optional<EmbeddedBrowserSnapshot> snapshot;
    try {
      snapshot = co_await embeddedObservation();
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      // A page that cannot be observed yet counts as no snapshot for this attempt.
    }
    if (snapshot) {
      if (isUnavailableJob(*snapshot)) co_return *snapshot;
      if (browser().applicationPageLoaded && !browser().isLoading.get() && !isPendingWorkdayPosting(*snapshot)) {
        co_return *snapshot;
      }
    }
    if (Clock::now() >= deadline) break;
    co_await sleepFor(std::chrono::milliseconds(150));
  }
  throw DesktopServiceError::server(
      "Could not verify the employer application page before preparing a résumé. Check the job link, then retry.");
}

Task<std::string> PageAgent::postingDescription(std::string title) {
  auto self = browser().shared_from_this();
  json::Json arguments = json::Json::object();
  arguments["title"] = std::move(title);
  const json::Json result = co_await browser().callInMainFrame(postingDescriptionScript(), std::move(arguments));
  if (!result.is_object()) co_return "";
  const auto text = result.find("text");
  co_return text != result.end() && text->is_string() ? text->get<std::string>() : std::string();
}

// Hidden worker windows are offscreen and still render, so the visible region is always current
// enough; WebKitGTK has no switch to wait for the next screen update.
Task<std::string> PageAgent::embeddedScreenshot() {
  auto self = browser().shared_from_this();
  WebKitWebView* view = browser().webView();
  SurfacePtr surface = co_await awaitGio<SurfacePtr>(
      [view](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable,
                                     callback, data);
      },
      [](GObject* source, GAsyncResult* result, GError** error) {
        return SurfacePtr(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, error));
      });
  // The surface is read and released here, on the main thread; its pixels' conversion into a
  // picture, the scaling and the encoding, up to a tenth of a second a screenshot, leave the main loop.
  std::shared_ptr<std::optional<SnapshotPixels>> pixels =
      std::make_shared<std::optional<SnapshotPixels>>(surface ? copySnapshotPixels(surface.get()) : std::nullopt);
  surface.reset();
  std::optional<std::string> jpeg;
  if (*pixels) {
    std::function<std::optional<std::string>()> encode = [pixels] {
      return jpegOf(pictureOf(**pixels), kScreenshotWidth);
    };
    jpeg = co_await runOnThreadPool(std::move(encode));
  }
  if (!jpeg) throw DesktopServiceError::server("Could not capture the application browser.");
  co_return *jpeg;
}

Task<EmbeddedActionReadiness> PageAgent::embeddedActionReadiness() {
  auto self = browser().shared_from_this();
  json::Json result = co_await browser().callInApplicationFrame(embeddedActionReadinessScript());
  if (result.is_null()) result = json::Json::object();
  co_return EmbeddedActionReadiness::fromJson(result);
}

Task<PageChange> PageAgent::waitForPageChange(std::optional<EmbeddedActionReadiness> before, bool advancing,
                                              std::function<bool()> isCurrent) {
  auto self = browser().shared_from_this();
  const Clock::time_point start = Clock::now();
  PageChangeWait wait(std::move(before), advancing);
  while (true) {
    co_await checkCancellation();
    if (!isCurrent()) co_return PageChange{PageChange::Kind::left};
    std::optional<EmbeddedActionReadiness> state;
    if (!browser().isLoading.get()) {
      try {
        state = co_await embeddedActionReadiness();
      } catch (const CancellationError&) {
        throw;
      } catch (...) {
        // A failed probe (a document being replaced) is no state.
      }
    }
    co_await checkCancellation();
    if (!isCurrent()) co_return PageChange{PageChange::Kind::left};
    if (std::optional<PageChange> answer = wait.answer(since(start), state)) co_return *answer;
    const auto remaining = wait.deadline() - since(start);
    co_await sleepFor(std::clamp(remaining, std::chrono::milliseconds(1), std::chrono::milliseconds(50)));
  }
}

Task<bool> PageAgent::waitForFramedStep(std::function<bool()> isCurrent) {
  auto self = browser().shared_from_this();
  constexpr std::chrono::milliseconds kProbeTimeout{2'000};
  const Clock::time_point start = Clock::now();
  while (true) {
    co_await checkCancellation();
    if (!isCurrent()) co_return false;
    std::vector<EmbeddedActionReadiness> states;
    // Read into a vector first: a frame may go while another is read.
    const std::vector<FrameInfo> frames = browser().webFrames().frames();
    for (const FrameInfo& frame : frames) {
      if (frame.isMainFrame) continue;
      try {
        // Named before the await: GCC 12 destroys a temporary made inside the awaited expression twice.
        Task<nlohmann::json> probing =
            browser().webFrames().call(frame, embeddedActionReadinessScript(), nlohmann::json::object(), kProbeTimeout);
        const nlohmann::json result = co_await std::move(probing);
        if (result.is_object()) states.push_back(EmbeddedActionReadiness::fromJson(result));
      } catch (const CancellationError&) {
        throw;
      } catch (...) {
        // A frame between documents, or gone, is read at the next round.
      }
    }
    co_await checkCancellation();
    if (!isCurrent()) co_return false;
    if (const std::optional<bool> drawn = FramedStepWait::answer(since(start), states)) co_return *drawn;
    const auto remaining = FramedStepWait::kDeadline - since(start);
    co_await sleepFor(std::clamp(remaining, std::chrono::milliseconds(1), std::chrono::milliseconds(50)));
  }
}

}  // namespace tavix
