#pragma once

// The applications page of the workspace: the main browser's column with the application
// inspector, the general Auto Apply queue (saved per account subject) that prepares in the main
// browser and its hidden workers, and the page's selection. The browser column and the inspector
// take about 60 ms to make: they are made when the main loop is first idle after the page was made,
// or at once by whatever needs the main browser sooner (`mainBrowser()`).
//
// What it shares with the LinkedIn page (the browser made on first need, the queue, the selection,
// their side of the job operations and reactions) is `WorkspaceBrowserPage`'s; it adds the sheets'
// way to the page (`WorkspacePresentationsDelegate`), continues a saved review with the embedded
// preparation, and tells the reactions of its queue's state and of the job its browser shows.
//
// Owner: the workspace's root (ContentView), which outlives every part. Main thread only.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "app/workspace_browser_page.h"
#include "app/workspace_presentations.h"

namespace tavix {

class ActionStackOperations;
class ApplicationPreparer;
class BrowserColumn;
class BrowserModel;
class DesktopService;
class Inspector;
class WorkspaceToast;

class ApplicationsWorkspace final : public WorkspaceBrowserPage, public WorkspacePresentationsDelegate {
 public:
  // The general queue is saved under the account subject of the service's cloud; `operations` is
  // what the inspector's action stack runs; `preparer` prepares the general queue's jobs and the
  // saved reviews continued on the page.
  ApplicationsWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                        std::weak_ptr<WorkspaceToast> toast, std::shared_ptr<ActionStackOperations> operations,
                        std::shared_ptr<ApplicationPreparer> preparer);
  ~ApplicationsWorkspace() override;

  // The page's widget, which holds the browser column and the inspector once they are made.
  [[nodiscard]] Gtk::Box& widget() const { return *page_; }
  // The page's root browser, the main browser (the page made at once when it was not).
  [[nodiscard]] const std::shared_ptr<BrowserModel>& mainBrowser() { return browser(); }
  void completePage() override;

  // A command of the Browser menu, for the page's browser (made first when it was not).
  void handleCommand(const std::string& raw);
  // Shows the inspector for the tab shown.
  void render();

  // ---- What the sheets and confirmations reach ----
  [[nodiscard]] std::size_t serviceJobCount() const override;
  void workdayPasswordSaved() override;

 private:
  Task<void> continueSavedReview(BrowserReviewRun review) override;
  void queueStateChanged(const WorkspaceReactions& reactions, AutoApplyQueue::State state) const override;
  void browserJobChanged(const WorkspaceReactions& reactions, const std::optional<Job>& job) const override;

  std::shared_ptr<ActionStackOperations> actionStackOperations_;
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_;
  Gtk::Box* page_ = nullptr;
  BrowserColumn* browserColumn_ = nullptr;
  Inspector* inspector_ = nullptr;
  sigc::connection pendingPage_;  // makes the page when the main loop is first idle
};

}  // namespace tavix
