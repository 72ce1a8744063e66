#pragma once
// The "Latest Jobs" search card at the top of the sidebar's search block. Collapsed it shows the
// summary of the saved search (which opens the details popover with the roles, skills and priority
// companies), the edit button and the start/stop button. The edit button opens the editor popover,
// which works on copies of the service's six search drafts and writes them back only through
// "Save roles & skills"; closing it any other way discards the copies.
//
// It owns no search logic: starting a search is the sidebar's action (`onSearch`), stopping calls
// the service. It observes the service and redraws on each change. Main thread only.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/spawn.h"
#include "model/job.h"
#include "ui/search/compact_selected_roles.h"
#include "ui/search/gpt_job_search_sheet.h"
#include "ui/sidebar/job_search_criteria_rules.h"

namespace tavix {

class DesktopService;

class JobSearchCriteriaView : public Gtk::Box {
 public:
  using PrepareJobs = std::function<void(const std::vector<Job>&)>;
  // `prepareGPTJobs` receives the jobs chosen in the GPT job search.
  JobSearchCriteriaView(std::shared_ptr<DesktopService> service, std::function<void()> onSearch,
                        PrepareJobs prepareGPTJobs = nullptr);
  ~JobSearchCriteriaView() override;

  // ---- For the sidebar's tests: the popovers live outside the widget tree ----
  [[nodiscard]] Gtk::Popover& detailsPopover() { return details_; }
  [[nodiscard]] Gtk::Popover& editorPopover() { return editor_; }
  [[nodiscard]] bool stopRequested() const { return stopRequested_; }
  [[nodiscard]] Gtk::Button& gptButton() { return gpt_; }
  // The GPT job search while its sheet is shown.
  [[nodiscard]] GPTJobSearchSheet* gptSheet() const { return gptSheet_; }
  [[nodiscard]] CompactSelectedRoles& selectedRoles() { return detailsRoles_; }
  // The editor's copies as its controls hold them.
  [[nodiscard]] search_criteria::Drafts editedDrafts() const;
  void setEditedDrafts(const search_criteria::Drafts& drafts);

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void buildDetails();
  void buildEditor();
  void openEditor();
  void save();
  void startOrStop();
  void scheduleRender();
  void render();
  void renderDetails();
  void renderEditor();
  void renderEditorChoices();
  void addSuggestion(const std::string& suggestion);
  [[nodiscard]] std::vector<std::string> draftRoles() const;

  std::shared_ptr<DesktopService> service_;
  std::function<void()> onSearch_;
  PrepareJobs prepareGPTJobs_;
  void openGPTSearch();
  void closeGPTSearch();
  Gtk::Button gpt_;
  std::unique_ptr<Gtk::Window> gptWindow_;
  GPTJobSearchSheet* gptSheet_ = nullptr;
  bool stopRequested_ = false;
  bool seenRunning_ = false;
  bool fillingEditor_ = false;  // the editor's controls are being set from the drafts
  std::optional<TaskHandle<void>> policyTask_;
  std::optional<TaskHandle<void>> editorPolicyTask_;
  std::optional<CatalogSearchPolicy> shownPolicy_;  // the policy the editor's choices were built from
  // The editor's copies of the two picked criteria (the pickers exist only under a policy).
  std::string workModeDraft_;
  std::optional<std::int64_t> daysDraft_;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;

  // Collapsed card.
  Gtk::Button summary_;
  Gtk::Label summaryLabel_;
  Gtk::Button edit_;
  Gtk::Label editLabel_;
  Gtk::Button start_;
  Gtk::Label startLabel_;
  Gtk::Image startIcon_;

  // Details popover.
  Gtk::Popover details_;
  CompactSelectedRoles detailsRoles_;
  Gtk::Label detailsCompanies_;
  Gtk::Label detailsSkills_;

  // Editor popover.
  Gtk::Popover editor_;
  Gtk::Label editorTitle_;
  Gtk::Label rolesCaption_;
  Gtk::MenuButton suggestions_;
  Gtk::Menu suggestionsMenu_;
  Gtk::Label policyPlaceholder_;
  Gtk::TextView roles_;
  Gtk::Label overLimit_;
  Gtk::Box skillsSection_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Entry skills_;
  Gtk::Box companiesSection_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::TextView companies_;
  Gtk::Entry location_;
  Gtk::ComboBoxText workplace_;
  Gtk::ComboBoxText postedWithin_;
  Gtk::Button save_{"Save roles & skills"};
};

}  // namespace tavix
