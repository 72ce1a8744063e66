/*
 * Turns the account's flag into the start and end of a tour run, with the remembered page marking
 * a run in progress.
 */
#include "app/workspace_tour.h"

#include <glib.h>

namespace tavix {

void WorkspaceTourHook::showPortalTourChanged(bool wanted) {
  if (wanted) {
    pageBeforeTour_ = shell_.page();
    shell_.setPage(WorkspacePage::applications);
    progress_.start();
    gchar* session = g_uuid_string_random();
    tourSession_ = session;
    g_free(session);
    return;
  }
  // Without a run there is no page to give back.
  if (!pageBeforeTour_) return;
  progress_.stop();
  const WorkspacePage before = *pageBeforeTour_;
  // Raised before the page is set, and only if it differs: otherwise no page change would spend
  // the flag.
  restoringTourPage_ = shell_.page() != before;
  shell_.setPage(before);
  pageBeforeTour_.reset();
}

void WorkspaceTourHook::overlayShownChanged(bool shown) {
  if (shown) workspace_.markPortalTourPresented();
}

bool WorkspaceTourHook::consumeRestoringPageChange() {
  if (!restoringTourPage_) return false;
  restoringTourPage_ = false;
  return true;
}

}  // namespace tavix
