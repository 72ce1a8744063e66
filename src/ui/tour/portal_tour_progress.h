#pragma once

// Where the guided tour stands: its step, whether a run is active and the job it follows (the
// pinned job). The tour does not watch the user: the views, the browser and the service report
// what just happened as an event, and the tour moves on only when the event is the one its step
// waits for. The workspace starts and stops the runs. Main thread only; nothing of it is stored.

#include <optional>
#include <string>

#include "platform/observation/published.h"
#include "ui/tour/portal_tour_step.h"

namespace tavix {

class PortalTourProgress : public ObservableObject {
 public:
  enum class Event { searched, filtered, selected, tailored, contextSaved, formOpened, scanned, filled, applied };

  // The one tour-progress object of the process.
  [[nodiscard]] static PortalTourProgress& shared();

  // Only the step notifies observers; the run flag and the pinned job change silently.
  Published<PortalTourStep> step{*this, PortalTourStep::search};
  [[nodiscard]] bool isActive() const noexcept { return active_; }
  // The posting address of the job the tour follows.
  [[nodiscard]] const std::optional<std::string>& pinnedJobURL() const noexcept { return pinnedJobURL_; }

  // Step `search`, no pinned job, active; also over a running tour.
  void start();
  // Inactive; the step and the pinned job stay.
  void stop();
  // One step on, unless inactive or at `review` or `complete`.
  void skipStep();
  // No effect unless active. `selected` with a URL pins that job at `matches`, or pins another job
  // from `prepare` on, and goes to `prepare`. Any other event moves one step on when it is the one
  // the step waits for and, when it names a job, names the pinned one (compared exactly).
  void record(Event event, const std::optional<std::string>& jobURL = std::nullopt);

  // The event a step waits for; none at `matches` (left by a selection) and at `complete`.
  [[nodiscard]] static std::optional<Event> awaitedEvent(PortalTourStep step);

 private:
  bool active_ = false;
  std::optional<std::string> pinnedJobURL_;
};

}  // namespace tavix
