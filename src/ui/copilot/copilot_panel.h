#pragma once

// The application inspector: the right-hand column of the applications page (330 px on paper). A
// header with the custom-résumé button and the sparkle badge, the section bar (Application,
// Context, Inbox) and the section's body. The Application section shows, for the job the active
// tab shows, the job heading, the policy card, the résumé card, the action stack, the answer
// review and the role notes; without a job, the empty state with the queue statistics. While the
// guided tour runs, the inspector brings the Application section forward and scrolls the card the
// step talks about into view.
//
// The workspace owns the inspector and hands it, on every rendering, the browser model of the
// main browser's active tab, that tab's selected job and whether the job's details are loading
// (update()), and each change of the tour's step (tourStepChanged()). The inspector keeps only
// the section shown and whether the custom-résumé sheet is open.
//
// The résumé card stays the same widget from job to job (it keeps the conditions typed and follows
// the new job itself). The header's button opens the custom-résumé sheet, which tailors a résumé
// from a pasted job description without a queued job.

#include <gtkmm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/job.h"
#include "model/job_progress.h"
#include "model/wire_queue.h"
#include "ui/copilot/copilot_rules.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class ActionStack;
class ActionStackOperations;
class AutoApplyQueue;
class BrowserModel;
class ContextPanel;
class GmailInboxPanel;
class DesktopService;
class PlanCard;
class ResumeDocumentCard;

// Where the guided tour stands.
struct TourPosition {
  PortalTourStep step = PortalTourStep::search;
  bool active = false;
};

// The statistics of the empty state: "all jobs", "ready" and "needs you", each with its count
// (none before the job list loads).
class InspectorEmptyState : public Gtk::Box {
 public:
  explicit InspectorEmptyState(const std::optional<JobProgressCounts>& counts);
};

// An eyebrow over a muted text, cut after `lineLimit` lines when one is given.
class InfoSection : public Gtk::Box {
 public:
  InfoSection(const std::string& eyebrow, const std::string& text, std::optional<int> lineLimit);
};

class Inspector : public Gtk::Box {
 public:
  // `mainBrowser` is the workspace's main browser, which the Context and Inbox sections work with;
  // `operations` are what the action stack's rows run.
  Inspector(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> mainBrowser,
            std::function<void(const std::string&)> showToast, std::function<TourPosition()> tour,
            std::shared_ptr<ActionStackOperations> operations,
            std::shared_ptr<AutoApplyQueue> autoApply = nullptr);  // whose queued jobs "all jobs" counts
  ~Inspector() override;
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  void update(std::shared_ptr<BrowserModel> browser, std::optional<Job> job, bool isLoading);
  // The tour moved to `step`: while it runs, some steps bring the Application section forward,
  // and every step scrolls its card into view.
  void tourStepChanged(PortalTourStep step);

  [[nodiscard]] InspectorSection section() const { return section_; }
  void selectSection(InspectorSection section);
  [[nodiscard]] bool showingCustomResume() const { return static_cast<bool>(customResume_); }
  // The action stack while a job is shown.
  [[nodiscard]] ActionStack* actionStack() const { return actionStack_; }
  [[nodiscard]] PlanCard* planCard() const { return planCard_; }
  // The résumé card, once a job was shown.
  [[nodiscard]] ResumeDocumentCard* resumeCard() const { return resumeCard_.get(); }
  [[nodiscard]] ContextPanel* contextPanel() const { return contextPanel_; }
  [[nodiscard]] GmailInboxPanel* inboxPanel() const { return inboxPanel_; }
  [[nodiscard]] Gtk::ScrolledWindow* applicationScroller() const { return scroller_; }
  // The widget the tour's scroll for `step` centres, when it is shown.
  [[nodiscard]] Gtk::Widget* tourScrollWidget(PortalTourStep step) const;

 private:
  Gtk::Widget* buildHeader();
  Gtk::Widget* buildSectionBar();
  void openCustomResume();
  void closeCustomResume();
  void renderSectionBar();
  void renderBody();
  void renderEmptyState();
  void renderJob();
  void scrollToTourTarget(PortalTourStep step);

  std::shared_ptr<DesktopService> service_;
  std::function<void(const std::string&)> showToast_;
  std::function<TourPosition()> tour_;
  std::shared_ptr<ActionStackOperations> operations_;
  std::shared_ptr<AutoApplyQueue> autoApply_;
  std::shared_ptr<BrowserModel> browser_;
  std::optional<Job> job_;
  bool isLoading_ = false;
  InspectorSection section_ = InspectorSection::application;

  std::map<InspectorSection, Gtk::Button*> sectionButtons_;
  Gtk::Stack body_;
  RebuiltBox emptySlot_;
  // The counts the empty state shows (none before the job list loads), once it was built.
  std::optional<std::optional<JobProgressCounts>> shownStats_;
  RebuiltBox jobSlot_;
  bool jobShown_ = false;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  std::unique_ptr<ResumeDocumentCard> resumeCard_;
  ActionStack* actionStack_ = nullptr;
  PlanCard* planCard_ = nullptr;
  ContextPanel* contextPanel_ = nullptr;
  GmailInboxPanel* inboxPanel_ = nullptr;
  std::unique_ptr<Gtk::Window> customResume_;
  guint scrollTick_ = 0;
  sigc::connection pendingScroll_;
  sigc::connection pendingStats_;
  sigc::connection pendingClose_;
  std::vector<sigc::connection> connections_;
};

}  // namespace tavix
