#include "app/applications_workspace.h"

#include "browser/application_preparer.h"
#include "browser/batch/action_stack_operations.h"
#include "browser/batch/batch_finish.h"
#include "browser/browser_model.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/settings/settings_storage.h"
#include "service/desktop_service.h"
#include "ui/browser_column/browser_column.h"
#include "ui/copilot/copilot_panel.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_anchor.h"
#include "ui/tour/portal_tour_progress.h"

namespace tavix {

namespace {

// Where the general queue keeps its jobs in the settings (the prefix and the account's subject),
// named for the notice that tells of a stored queue set aside.
constexpr const char* kGeneralQueueKeys = "autoApply.jobs.";
[[maybe_unused]] const bool applicationsKQueueKeysNamed = [] {
  settings_names::nameKeys(kGeneralQueueKeys, "your Auto Apply queue");
  return true;
}();

// The general queue prepares three jobs at once, in the main browser and its hidden workers.
constexpr int kGeneralConcurrentJobs = 3;

}  // namespace

// The general queue ("autoApply.jobs.<subject>") drives the main browser, made on first use when
// the queue starts before it.
ApplicationsWorkspace::ApplicationsWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                                             std::weak_ptr<WorkspaceToast> toast,
                                             std::shared_ptr<ActionStackOperations> operations,
                                             std::shared_ptr<ApplicationPreparer> preparer)
    : WorkspaceBrowserPage(std::move(service), shell, std::move(toast), JobSelection::PageKind::applications,
                           kGeneralQueueKeys, kGeneralConcurrentJobs, preparer),
      actionStackOperations_(std::move(operations)),
      embeddedPreparer_(std::move(preparer)),
      page_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0)) {
  // The browser column (WebKit's context and the root web view) and the inspector take about 60 ms
  // to make. They are made when the main loop is next idle: after the local service the workspace
  // starts on appearance was launched and its first health check answered, so that the pause
  // before the next check covers them, under the launch cover. Whatever needs them sooner makes
  // them at once (`mainBrowser()`).
  pendingPage_ = Glib::signal_idle().connect(
      [this] {
        completePage();
        return false;
      },
      Glib::PRIORITY_LOW);
  keep(pendingPage_);
}

ApplicationsWorkspace::~ApplicationsWorkspace() { disconnect(); }

void ApplicationsWorkspace::completePage() {
  if (madeBrowser()) return;
  pendingPage_.disconnect();
  // The main browser's column; the selected job opens in a tab of it. The preparation Auto Apply
  // drives there comes with the workspace's browser layer.
  auto browser = BrowserModel::create(service(), pageBrowserDependencies());
  browserColumn_ = Gtk::make_managed<BrowserColumn>(browser);
  browserColumn_->set_name("workspace.browserColumn");
  portalTourAnchor(*browserColumn_, PortalTourStep::employer);
  page_->pack_start(*browserColumn_, true, true);
  page_->pack_start(*makeVerticalHairline(), false, false);

  // The application inspector for the active tab and the job it shows.
  inspector_ = Gtk::make_managed<Inspector>(
      service(), browser,
      toastShower(),
      [] {
        auto& progress = PortalTourProgress::shared();
        return TourPosition{progress.step.get(), progress.isActive()};
      },
      actionStackOperations_, queue());
  inspector_->set_name("workspace.detail");
  page_->pack_start(*inspector_, false, false);
  publishBrowser(std::move(browser));
  keep(PortalTourProgress::shared().step.willChange().connect(
      [this](PortalTourStep step) { inspector_->tourStepChanged(step); }));
  page_->show_all();
  changed().emit();
}

void ApplicationsWorkspace::handleCommand(const std::string& raw) {
  completePage();  // a command sent before the page was made still reaches its browser
  browserColumn_->handleCommand(raw);
}

void ApplicationsWorkspace::render() {
  BrowserModel* browser = madeBrowser();
  if (!inspector_ || !browser) return;
  auto active = browser->activeBrowser();
  const auto& job = active->selectedJob.get();
  inspector_->update(active, job, pageJobIsLoading(selection().detailLoading(), selection().selectionID(), job));
}

void ApplicationsWorkspace::queueStateChanged(const WorkspaceReactions& reactions, AutoApplyQueue::State state) const {
  reactions.autoApplyStateChanged(state);
}

void ApplicationsWorkspace::browserJobChanged(const WorkspaceReactions& reactions,
                                              const std::optional<Job>& job) const {
  reactions.browserJobChanged(job);
}

std::size_t ApplicationsWorkspace::serviceJobCount() const { return service()->jobs.get().size(); }

void ApplicationsWorkspace::workdayPasswordSaved() {
  // A new shared Workday password: the employers set aside are tried again.
  if (BrowserModel* browser = madeBrowser()) browser->prompts().workdayCredentialSettingsChanged();
}

Task<void> ApplicationsWorkspace::continueSavedReview(BrowserReviewRun review) {
  // Under "Review", selecting a job continues its saved review in the main browser.
  return auto_apply::selectSavedApplicationReview(mainBrowser(), std::move(review), embeddedPreparer_);
}

}  // namespace tavix
