#include "app/workspace_tour.h"

#include <glib.h>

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
  if (event == Event::selected) {
    if (jobURL) pinnedJobURL_ = jobURL;
    return;
  }
  if (step.get() == PortalTourStep::filter && (!jobURL || jobURL == pinnedJobURL_)) step = PortalTourStep::matches;
}

void WorkspaceTourHook::showPortalTourChanged(bool wanted) {
  if (wanted) {
    pageBeforeTour_ = ports_.page();
    ports_.setPage(WorkspacePage::applications);
    progress_.start();
    gchar* session = g_uuid_string_random();
    tourSession_ = session;
    g_free(session);
    return;
  }
  if (!pageBeforeTour_) return;
  progress_.stop();
  const WorkspacePage before = *pageBeforeTour_;
  restoringTourPage_ = ports_.page() != before;
  ports_.setPage(before);
  pageBeforeTour_.reset();
}

bool WorkspaceTourHook::consumeRestoringPageChange() {
  if (!restoringTourPage_) return false;
  restoringTourPage_ = false;
  return true;
}

}  // namespace tavix
