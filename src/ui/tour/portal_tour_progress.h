#pragma once

// Where the guided tour stands: its step, whether a run is active and the job it pinned. The views
// report the events the tour waits for (a job selected, the list filtered, an answer saved to the
// Context); the workspace starts and stops the runs. Main thread only.

#include <optional>
#include <string>

#include "platform/observation/published.h"
#include "ui/tour/portal_tour_step.h"

namespace tavix {

// The one tour-progress object of the process.
class PortalTourProgress : public ObservableObject {
 public:
  enum class Event { selected, filtered, contextSaved };

  [[nodiscard]] static PortalTourProgress& shared();

  Published<PortalTourStep> step{*this, PortalTourStep::search};
  [[nodiscard]] bool isActive() const noexcept { return active_; }
  [[nodiscard]] const std::optional<std::string>& pinnedJobURL() const noexcept { return pinnedJobURL_; }

  // Step `search`, no pinned job, active.
  void start();
  void stop();
  // No effect unless active. `selected` with a URL pins that job; `filtered` moves the `filter`
  // step on to the next, `contextSaved` the `context` step.
  void record(Event event, const std::optional<std::string>& jobURL = std::nullopt);

 private:
  bool active_ = false;
  std::optional<std::string> pinnedJobURL_;
};

}  // namespace tavix
