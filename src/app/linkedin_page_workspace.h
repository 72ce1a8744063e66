#pragma once

// The LinkedIn page of the workspace: the LinkedIn browser's column with the LinkedIn inspector
// (`LinkedInPage`, over the `LinkedInWorkspace` adapter), the LinkedIn Auto Apply queue (saved per
// account subject) that prepares one job at a time in that visible browser through each job's Easy
// Apply form, and the page's selection. The browser and the page's widgets are made when the page
// is first shown or first needed (`linkedInBrowser()`).
//
// What it shares with the applications page (the browser made on first need, the queue, the
// selection, their side of the job operations and reactions) is `WorkspaceBrowserPage`'s; it adds
// the LinkedIn operations' way to its browser (`LinkedInJobSearch`), continues a saved review with
// Easy Apply or, for an employer's job, the embedded preparation, and tells the reactions of the job
// its browser shows and of its LinkedIn session.
//
// Owner: the workspace's root (ContentView), which outlives every part. Main thread only.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace_browser_page.h"

namespace tavix {

class ActionStackOperations;
class ApplicationPreparer;
class BrowserModel;
class DesktopService;
class LinkedInPage;
class LinkedInWorkspace;
class VisualProposer;
class WorkspaceActions;
class WorkspaceToast;

class LinkedInPageWorkspace final : public WorkspaceBrowserPage, public LinkedInJobSearch {
 public:
  // The LinkedIn queue prepares one job at a time, in the LinkedIn browser the user sees.
  static constexpr int kConcurrentJobs = 1;

  // The LinkedIn queue is saved under the account subject of the service's cloud; `operations` is
  // what the inspector's action stack runs; `easyApply` prepares the LinkedIn queue's jobs and the
  // saved reviews of LinkedIn jobs, `embedded` those of an employer's job opened there.
  LinkedInPageWorkspace(std::shared_ptr<DesktopService> service, WorkspaceShell& shell,
                        std::weak_ptr<WorkspaceToast> toast, std::shared_ptr<ActionStackOperations> operations,
                        std::shared_ptr<ApplicationPreparer> easyApply, std::shared_ptr<ApplicationPreparer> embedded);
  ~LinkedInPageWorkspace() override;

  // The workspace's job operations, which the LinkedIn inspector starts (set before the page is made).
  void useActions(std::weak_ptr<WorkspaceActions> actions) { actions_ = std::move(actions); }

  // The page's widget, which holds the LinkedIn page once it is made.
  [[nodiscard]] Gtk::Box& widget() { return holder_; }
  // The page's root browser, the LinkedIn browser (made at once, with the page, when it was not made yet).
  [[nodiscard]] const std::shared_ptr<BrowserModel>& linkedInBrowser() { return browser(); }
  [[nodiscard]] LinkedInPage* page() const { return linkedInPage_; }
  void completePage() override;
  // The identifier of the job selected on the LinkedIn page, if any.
  [[nodiscard]] std::optional<std::string> linkedInSelectionID() const { return selectionID(); }

  // A command of the Browser menu, for the page's browser (made first when it was not).
  void handleCommand(const std::string& raw);
  // Opens LinkedIn in the page's browser (a task whose outcome is not awaited).
  void openLinkedInInItsBrowser();
  // Draws the page when it was made; `shown` is whether it is the page shown.
  void render(bool shown);

  // ---- What the LinkedIn operations reach ----
  [[nodiscard]] bool isDiscoveringLinkedInJobs() const override;
  Task<std::vector<std::string>> discoverLinkedInJobURLs(std::string role, std::string location, int limit) override;
  bool linkedInBrowserSignedIn() override;
  Task<bool> openLinkedInWorkspace() override;
  [[nodiscard]] std::vector<Job> listedLinkedInJobs() const override;

 private:
  Task<void> continueSavedReview(BrowserReviewRun review) override;
  void browserJobChanged(const WorkspaceReactions& reactions, const std::optional<Job>& job) const override;
  void followOwnValues(const WorkspaceReactions& reactions) override;

  [[nodiscard]] bool signedIn() const;

  std::shared_ptr<ActionStackOperations> actionStackOperations_;
  std::shared_ptr<ApplicationPreparer> linkedInPreparer_;
  std::shared_ptr<ApplicationPreparer> embeddedPreparer_;
  std::weak_ptr<WorkspaceActions> actions_;
  std::shared_ptr<LinkedInWorkspace> linkedInWorkspace_;
  // The LinkedIn browser's visual model, asked through the local service (held for the page's life).
  std::shared_ptr<VisualProposer> visualProposer_;
  Gtk::Box holder_{Gtk::ORIENTATION_HORIZONTAL, 0};
  LinkedInPage* linkedInPage_ = nullptr;
  bool seenSignedIn_ = false;  // the LinkedIn session as the reactions last saw it
};

}  // namespace tavix
