/*
 * Each redraw builds a fresh content value from the shell, the service and the job list, then
 * hands it over whole to the sidebar. The job list must follow the filters first, since the
 * visible jobs and buckets read afterwards depend on them.
 */
#include "app/workspace_sidebar_feed.h"

#include "app/startup_trace.h"
#include "app/workspace_browser_page.h"
#include "app/workspace_job_list.h"
#include "service/desktop_service.h"
#include "service/readiness_pause.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/sidebar_rules.h"

namespace tavix {

void WorkspaceSidebarFeed::render() {
  jobList_.followFilters();
  const WorkspacePage page = shell_.page();
  const QueueFilters& filters = shell_.filters();
  const auto& reviews = service_.applicationReviews.get();
  SidebarContent content;
  content.autoApply = page == WorkspacePage::linkedIn ? linkedIn_.queue() : applications_.queue();
  content.jobs = sidebarJobs(filters.selectedFilter, page, jobList_.shownJobs(), reviews, jobList_.visibleJobs().jobs);
  // Works on the jobs chosen just above, so `content.jobs` has to be filled first.
  content.jobBuckets =
      sidebarJobBuckets(filters.selectedFilter, page, content.jobs, reviews, jobList_.visibleJobs().buckets);
  // A running queue or a tab switch changes the tab shown, and so the highlighted row.
  if (page == WorkspacePage::linkedIn && linkedIn_.madeBrowser()) {
    // Until the LinkedIn browser is made, the LinkedIn page highlights the applications tab's job.
    content.selectionID = linkedIn_.shownJobID();
  } else if (applications_.madeBrowser()) {
    content.selectionID = applications_.shownJobID();
  }
  sidebar_.update(std::move(content));
  // Asked after the update, so the rows are those of this redraw.
  if (!queueShownMarked_ && service_.state.get().kind == DesktopService::State::Case::connected &&
      !sidebar_.rows().empty()) {
    queueShownMarked_ = true;
    startupNote("readiness-paused", localServiceReadinessPaused().count());
    startupMarkOnNextDraw(sidebar_, "workspace-queue");
  }
}

}  // namespace tavix
