#pragma once

// The applicant Context panel, the inspector's Context section: the header with Edit (Cancel in
// edit mode) and refresh, then while the first load runs the loading row, or with a loaded context
// the three counters, the quick-add answer card, the Workday sign-in card, the profile snapshot
// with one editor per field,
// the searchable answer memory with one editor per answer, the import of the answers reviewed on
// this computer, the status note and, in edit mode, "Save Context Changes".
//
// The panel keeps only view state (the search, whether the snapshot is open, edit mode); the
// context, the drafts, the busy flags and the message belong to the local service client, which
// the panel observes. Edit mode ends on Cancel (discarding every draft) and on a save whose message
// begins with "Saved"; a failed save keeps it and the drafts.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/wire_context.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class BrowserModel;
class ContextAnswerEditor;
class ContextProfileEditor;
class ContextQuickAddCard;
class DesktopService;
class StatusNote;
class WorkdayContextCard;

class ContextPanel : public Gtk::ScrolledWindow {
 public:
  // `browser` is the main browser, whose saved Workday sign-ins the sign-in card shows.
  ContextPanel(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser);
  ~ContextPanel() override;
  ContextPanel(const ContextPanel&) = delete;
  ContextPanel& operator=(const ContextPanel&) = delete;

  // The panel is shown anew: the view state starts again (empty search, snapshot open, view mode)
  // and, without a loaded context, a load starts.
  void appear();

  [[nodiscard]] bool isEditing() const { return isEditing_; }
  [[nodiscard]] const std::string& search() const { return search_; }

  // The parts a test reaches.
  [[nodiscard]] Gtk::Button& editButton() { return edit_; }
  [[nodiscard]] Gtk::Button& cancelButton() { return cancel_; }
  [[nodiscard]] Gtk::Button& refreshButton() { return refresh_; }
  [[nodiscard]] Gtk::Entry* searchField() { return searchField_; }
  [[nodiscard]] Gtk::Expander* profileSnapshot() { return snapshot_; }
  [[nodiscard]] Gtk::Button* importButton() { return import_; }
  [[nodiscard]] Gtk::Button* saveButton() { return save_; }
  [[nodiscard]] StatusNote* statusNote() { return note_; }
  [[nodiscard]] ContextQuickAddCard& quickAddCard() { return *quickAdd_; }
  [[nodiscard]] WorkdayContextCard& workdayCard() { return *workday_; }
  [[nodiscard]] const std::vector<ContextProfileEditor*>& profileEditors() const { return profileEditors_; }
  [[nodiscard]] const std::vector<ContextAnswerEditor*>& answerEditors() const { return answerEditors_; }
  // The text under an empty answer list, when it shows.
  [[nodiscard]] Gtk::Label* emptyAnswersLabel() { return emptyAnswers_; }

 private:
  Gtk::Widget* buildHeader();
  void scheduleRender();
  // Rebuilds the body when what it is made of changed, else brings its parts up to date.
  void render();
  void rebuildBody();
  void rebuildAnswers();
  void renderNote();
  void renderButtons();
  void setEditing(bool editing);
  void startSave();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<BrowserModel> browser_;
  std::string search_;
  bool profileExpanded_ = true;
  bool isEditing_ = false;
  // Kept by the tasks the buttons start, so that a late result is dropped once the panel is gone.
  std::shared_ptr<ContextPanel*> self_;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Button edit_;
  Gtk::Button cancel_;
  Gtk::Button refresh_;
  // The body: the counters, the quick-add and Workday sign-in cards (kept across rebuilds, so that
  // what is typed in them stays) and the rest.
  RebuiltBox counters_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<ContextQuickAddCard> quickAdd_;
  std::unique_ptr<WorkdayContextCard> workday_;
  RebuiltBox body_{Gtk::ORIENTATION_VERTICAL, 16};
  // What the body was built from.
  struct Shape {
    std::optional<ApplicantContext> context;
    bool loading = false;
    bool editing = false;
    bool connected = false;
    bool operator==(const Shape&) const = default;
  };
  std::optional<Shape> shape_;
  Gtk::Entry* searchField_ = nullptr;
  Gtk::Expander* snapshot_ = nullptr;
  RebuiltBox* answers_ = nullptr;
  RebuiltBox* noteSlot_ = nullptr;
  StatusNote* note_ = nullptr;
  Gtk::Label* emptyAnswers_ = nullptr;
  Gtk::Button* import_ = nullptr;
  Gtk::Button* save_ = nullptr;
  Gtk::Image* saveSymbol_ = nullptr;
  Gtk::Spinner* saveSpinner_ = nullptr;
  std::vector<ContextProfileEditor*> profileEditors_;
  std::vector<ContextAnswerEditor*> answerEditors_;
  sigc::connection pendingRender_;
  sigc::connection serviceChanged_;
};

}  // namespace tavix
