#include "ui/tour/portal_tour_progress.h"

namespace tavix {

PortalTourProgress& PortalTourProgress::shared() {
  static PortalTourProgress progress;
  return progress;
}

void PortalTourProgress::start() {
  pinnedJobURL_.reset();
  active_ = true;
  step = PortalTourStep::search;
}

void PortalTourProgress::stop() {
  if (!active_) return;
  active_ = false;
  objectWillChange().emit();
}

void PortalTourProgress::record(Event event, const std::optional<std::string>& jobURL) {
  if (!active_) return;
  switch (event) {
    case Event::selected:
      if (jobURL) pinnedJobURL_ = jobURL;
      return;
    case Event::filtered:
      if (step.get() == PortalTourStep::filter && (!jobURL || jobURL == pinnedJobURL_)) step = PortalTourStep::matches;
      return;
    case Event::contextSaved:
      if (step.get() == PortalTourStep::context) step = PortalTourStep::employer;
      return;
  }
}

}  // namespace tavix
