#pragma once

// The workspace's side of the LinkedIn page: what the LinkedIn inspector and its cards read and
// call, over the workspace's LinkedIn browser (its active tab), the LinkedIn queue, the learning
// store of the LinkedIn browser's visual model, the workspace's LinkedIn operations and its toast.
// The one place where the inspector meets the models.
//
// Owner: the workspace, for as long as it shows; tasks the views start hold it. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/linkedin/linkedin_panel_delegate.h"

namespace tavix {

class BrowserModel;
class WorkspaceActions;
class WorkspaceToast;

class LinkedInWorkspace final : public LinkedInInspectorDelegate {
 public:
  // `browser` is the LinkedIn page's root browser; `actions` and `toast` are the workspace's.
  LinkedInWorkspace(std::shared_ptr<BrowserModel> browser, std::shared_ptr<AutoApplyQueue> queue,
                    std::shared_ptr<BrowserLearningStore> store, std::weak_ptr<WorkspaceActions> actions,
                    std::weak_ptr<WorkspaceToast> toast);
  ~LinkedInWorkspace() override;
  LinkedInWorkspace(const LinkedInWorkspace&) = delete;
  LinkedInWorkspace& operator=(const LinkedInWorkspace&) = delete;

  // The session of the root browser (the one the workspace's reactions and the beta notice follow).
  [[nodiscard]] LinkedInSessionView rootSession() const;

  [[nodiscard]] LinkedInSessionView linkedInSession() const override;
  [[nodiscard]] bool isSigningIntoLinkedIn() const override;
  Task<bool> refreshLinkedInSession() override;
  Task<bool> openLinkedInWorkspace() override;
  Task<bool> signInToLinkedIn(std::string email, std::string password) override;
  [[nodiscard]] bool isDiscoveringLinkedInJobs() const override;
  [[nodiscard]] std::string linkedInDiscoveryMessage() const override;
  [[nodiscard]] std::shared_ptr<BrowserLearningStore> learningStore() const override { return store_; }
  Task<void> teachNextBrowserClick(std::string note) override;
  [[nodiscard]] AutoApplyQueue::State queueState() const override;
  [[nodiscard]] bool queueCanRetry() const override;
  [[nodiscard]] std::string queueMessage() const override;
  [[nodiscard]] std::size_t queuedJobCount() const override;
  void retryQueue() override;
  void skipQueuedJob() override;
  void stopQueue() override;
  Task<void> reviewApplication() override;
  void startLinkedInAutoApply() override;
  void searchLinkedInEasyApply(const std::string& role, const std::string& location) override;
  void showToast(const std::string& message) override;
  [[nodiscard]] sigc::signal<void()>& changed() override { return changed_; }

 private:
  [[nodiscard]] std::shared_ptr<BrowserModel> active() const;
  // Follows the active tab: its changes are the inspector's changes too.
  void observeActiveTab();

  std::shared_ptr<BrowserModel> browser_;
  std::shared_ptr<AutoApplyQueue> queue_;
  std::shared_ptr<BrowserLearningStore> store_;
  std::weak_ptr<WorkspaceActions> actions_;
  std::weak_ptr<WorkspaceToast> toast_;
  sigc::signal<void()> changed_;
  std::weak_ptr<BrowserModel> observedTab_;
  sigc::connection tabChanges_;
  sigc::connection rootChanges_;
  sigc::connection queueChanges_;
};

}  // namespace tavix
