/*
 * Moves the tour on when the event its step awaits is recorded, or when the step is skipped. Both
 * work only between start() and stop(), and a pinned job URL filters out events about other jobs.
 */
#include "ui/tour/portal_tour_progress.h"

namespace tavix {

namespace {

// A step with no successor returns itself.
PortalTourStep next(PortalTourStep step) { return portalTourStep(rawValue(step) + 1).value_or(step); }

}  // namespace

PortalTourProgress& PortalTourProgress::shared() {
  static PortalTourProgress progress;
  return progress;
}

std::optional<PortalTourProgress::Event> PortalTourProgress::awaitedEvent(PortalTourStep step) {
  switch (step) {
    case PortalTourStep::search: return Event::searched;
    case PortalTourStep::filter: return Event::filtered;
    case PortalTourStep::prepare: return Event::tailored;
    case PortalTourStep::context: return Event::contextSaved;
    case PortalTourStep::employer: return Event::formOpened;
    case PortalTourStep::scan: return Event::scanned;
    case PortalTourStep::fill: return Event::filled;
    case PortalTourStep::review: return Event::applied;
    // These steps await no event; record() handles the selection that leaves `matches`.
    case PortalTourStep::matches:
    case PortalTourStep::complete: return std::nullopt;
  }
  return std::nullopt;
}

void PortalTourProgress::start() {
  step = PortalTourStep::search;
  pinnedJobURL_.reset();
  active_ = true;
}

void PortalTourProgress::stop() { active_ = false; }

void PortalTourProgress::skipStep() {
  if (!active_) return;
  const PortalTourStep current = step.get();
  if (current == PortalTourStep::review || current == PortalTourStep::complete) return;
  step = next(current);
}

void PortalTourProgress::record(Event event, const std::optional<std::string>& jobURL) {
  if (!active_) return;
  const PortalTourStep current = step.get();
  if (event == Event::selected) {
    if (!jobURL) return;
    // At `matches` any job with a URL is pinned. From `prepare` on, only a different job is, and
    // it sends the tour back to `prepare`.
    const bool pin = current == PortalTourStep::matches ||
                     (jobURL != pinnedJobURL_ && rawValue(current) >= rawValue(PortalTourStep::prepare));
    if (!pin) return;
    pinnedJobURL_ = jobURL;
    step = PortalTourStep::prepare;
    return;
  }
  // An event without a URL passes this filter.
  if (jobURL && jobURL != pinnedJobURL_) return;
  // Events that arrive out of turn are dropped, not kept for later.
  if (awaitedEvent(current) == event) step = next(current);
}

}  // namespace tavix
