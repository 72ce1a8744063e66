#pragma once
// The job queue sidebar: the left column of the workspace. From top to bottom: the brand header
// with the service indicator, the page switch, the filter menus, the Auto Apply block, the search
// status, the list switch (Jobs, Review, Applied), the section header, the paged job list, the
// contact row and the applicant bar.
//
// It owns no model. The workspace hands it the service and the queue of the page shown, its filter
// state and every command through the delegate it implements; it calls update() with the listed
// jobs and sections whenever its own state changes. The sidebar keeps only its popover flags and
// the paging limit (ten rows, ten more on request or when one of the last three shown rows comes on
// screen, back to ten when a filter changes). Used on the main context.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/spawn.h"
#include "ui/sidebar/queue_filter_rules.h"
#include "ui/sidebar/queue_views.h"
#include "ui/theme/rebuilt_box.h"
#include "ui/sidebar/sidebar_rules.h"
#include "ui/sidebar/workspace_page.h"
#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class AutoApplyQueue;
class DesktopService;
class JobSearchCriteriaView;

// What the sidebar reaches of the workspace, which implements it and outlives the sidebar.
class SidebarDelegate {
 public:
  virtual ~SidebarDelegate() = default;

  // A row's click: the job is selected on the page shown.
  virtual void selectListedJob(const Job& job) = 0;
  // A row's trash button and the list's "delete all" ask for the confirmation.
  virtual void confirmDeleteJob(const Job& job) = 0;
  virtual void confirmDeleteAllJobs() = 0;
  virtual void openAddJobs() = 0;
  virtual void openProfile() = 0;
  virtual void showWalkthrough() = 0;
  virtual void runPipeline(const std::string& action) = 0;
  virtual void startAutoApply() = 0;
  // The review pass, without submitting, in the browser of the page shown.
  virtual void reviewAutoApply() = 0;
  virtual void showContact() = 0;
  // The jobs chosen in the GPT job search, to prepare.
  virtual void prepareGPTJobs(const std::vector<Job>& jobs) = 0;
  // Checks the shown postings and drops the expired ones.
  virtual Task<void> validateAvailability(std::vector<Job> jobs) = 0;
};

struct SidebarContent {
  std::shared_ptr<AutoApplyQueue> autoApply;  // the queue of the page shown
  JobList jobs;                               // in display order
  std::vector<JobBucket> jobBuckets;
  std::optional<std::string> selectionID;
};

class Sidebar : public Gtk::Box, public JobRowDelegate {
 public:
  static constexpr double kWidth = 306.6;
  static constexpr int kCompactHeight = 780;

  // The page shown and the filters are the shell's.
  Sidebar(std::shared_ptr<DesktopService> service, WorkspaceShell& shell, SidebarDelegate& workspace);
  ~Sidebar() override;

  void update(SidebarContent content);

  // ---- Paging ----
  [[nodiscard]] int batchLimit() const { return batchLimit_; }
  [[nodiscard]] int displayedJobCount() const;
  [[nodiscard]] std::vector<JobBucket> displayedBuckets() const;
  void loadMoreJobs();
  void prepareNextBatch(const Job& job);
  // The rows the list shows, in order.
  [[nodiscard]] std::vector<JobRow*> rows() const;

  // ---- Popovers and menus (their content lives outside the widget tree) ----
  [[nodiscard]] Gtk::Popover& autoApplyQueuePopover() { return queuePopover_; }
  [[nodiscard]] Gtk::Popover& preparationPopover() { return preparationPopover_; }
  [[nodiscard]] Gtk::Popover& searchStatusPopover() { return searchPopover_; }
  [[nodiscard]] JobSearchCriteriaView& searchCriteria() { return *criteria_; }
  [[nodiscard]] Gtk::Menu& statusMenu() { return statusMenu_; }
  [[nodiscard]] Gtk::Menu& orderMenu() { return orderMenu_; }
  [[nodiscard]] Gtk::Menu& moreFiltersMenu() { return moreMenu_; }
  // The search button's right-click menu.
  [[nodiscard]] Gtk::Menu& searchMenu() { return searchContextMenu_; }
  [[nodiscard]] bool compactHeight() const { return compact_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  // The column keeps its fixed width whatever its texts would ask for.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  Gtk::Widget* buildControls();
  Gtk::Widget* buildAutoApplyBlock();
  Gtk::Widget* buildSearchBlock();
  // The criteria card's start: the applications page showing the matches of a new latest search.
  void startNewSearch();
  Gtk::Widget* buildListSwitch();
  Gtk::Widget* buildSectionHeader();
  Gtk::Widget* buildApplicantBar();
  Gtk::MenuButton* buildFilterMenu(const std::string& name, Gtk::Menu& menu);
  void setFilterMenuLabel(Gtk::MenuButton& button, const std::string& icon, const std::string& title,
                          const std::string& accessibilityLabel);
  void buildMenus();
  void renderMenus(const QueueFilters& filters);
  void render();
  void scheduleRender();
  void renderControls();
  void renderList();
  void renderQueuePopover();
  void renderPreparationPopover();
  void runListTasks();
  void checkRowsOnScreen();
  void applyCompact(bool compact);
  void changeFilters(const std::function<void(QueueFilters&)>& edit, bool reportTour);
  // A job card's click and buttons.
  void selectRowJob(const Job& job) override { workspace_.selectListedJob(job); }
  void removeRowJob(const Job& job) override { workspace_.confirmDeleteJob(job); }
  void toggleRowAutoApply(const Job& job) override;

  std::shared_ptr<DesktopService> service_;
  WorkspaceShell& shell_;
  SidebarDelegate& workspace_;
  SidebarContent content_;
  int batchLimit_ = SidebarPaging::kBatchSize;
  bool compact_ = false;

  // Controls.
  Gtk::Box* brandHeader_ = nullptr;
  Gtk::Box* filterRow_ = nullptr;
  Gtk::Box* autoApplyBlock_ = nullptr;
  Gtk::Box* searchBlock_ = nullptr;
  JobSearchCriteriaView* criteria_ = nullptr;
  ServiceIndicator* indicator_ = nullptr;
  std::map<WorkspacePage, Gtk::Button*> pageButtons_;
  Gtk::MenuButton* statusButton_ = nullptr;
  Gtk::MenuButton* orderButton_ = nullptr;
  Gtk::MenuButton* moreButton_ = nullptr;
  Gtk::Menu statusMenu_, orderMenu_, moreMenu_;
  std::vector<std::pair<Gtk::Image*, std::function<bool(const QueueFilters&)>>> menuChecks_;
  std::vector<Gtk::MenuItem*> subMenuItems_;
  Gtk::Button* startButton_ = nullptr;
  Gtk::Box* progressRow_ = nullptr;
  Gtk::Spinner* progressSpinner_ = nullptr;
  Gtk::Label* progressLabel_ = nullptr;
  Gtk::Button* queueButton_ = nullptr;
  Gtk::Label* queueButtonLabel_ = nullptr;
  Gtk::Label* appliedToday_ = nullptr;
  Gtk::Button* preparationButton_ = nullptr;
  Gtk::Image* preparationIcon_ = nullptr;
  Gtk::Button* loadMoreMatches_ = nullptr;
  Gtk::Button* searchStatusButton_ = nullptr;
  Gtk::Image* searchStatusIcon_ = nullptr;
  Gtk::Label* searchStatusLabel_ = nullptr;
  Gtk::Popover queuePopover_, preparationPopover_, searchPopover_;
  RebuiltBox queuePopoverBox_{Gtk::ORIENTATION_VERTICAL, 10};
  RebuiltBox preparationPopoverBox_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label searchPopoverTitle_, searchPopoverText_;

  // List.
  std::map<ListSwitchSegment, Gtk::Button*> segments_;
  Gtk::Label* sectionTitle_ = nullptr;
  Gtk::Label* sectionCount_ = nullptr;
  Gtk::Label* queueTotal_ = nullptr;
  Gtk::Button* deleteAll_ = nullptr;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  RebuiltBox* list_ = nullptr;
  std::vector<JobRow*> rows_;
  std::set<std::string> rowsOnScreen_;
  std::string renderedListKey_;
  std::optional<std::string> pagingKey_;
  std::optional<std::string> availabilityKey_;
  std::optional<TaskHandle<void>> availabilityTask_;

  // Applicant bar.
  Gtk::Label* applicantName_ = nullptr;
  Gtk::Button* searchButton_ = nullptr;
  // Holds the search button; takes the right-click for the context menu, also while the button is
  // disabled by a running pipeline.
  Gtk::EventBox* searchHolder_ = nullptr;
  Gtk::Image* searchSymbol_ = nullptr;
  Gtk::Spinner* searchSpinner_ = nullptr;
  Gtk::Menu searchContextMenu_;

  std::vector<sigc::connection> connections_;
  sigc::connection queueConnection_;
  sigc::connection minuteTick_;
  sigc::connection pendingScreenCheck_;
  sigc::connection pendingRender_;
  sigc::connection pendingCompact_;
  std::shared_ptr<std::function<void()>> minuteSchedule_;
};

}  // namespace tavix
