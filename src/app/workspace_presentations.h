#pragma once

// What the workspace shows over itself: the add-jobs sheet, the confirmation for deleting one job
// and the one for deleting every job. Each is a window of its own, transient for the workspace's
// window, shown and closed as the workspace's state (WorkspaceActions) says.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "app/job_url_import.h"

namespace tavix {

class WorkspaceActions;

// What the add-jobs sheet's field and buttons do; the presentations that show the sheet implement
// it and outlive the sheet.
class AddJobSheetDelegate {
 public:
  virtual ~AddJobSheetDelegate() = default;

  // The link field's text changed.
  virtual void jobLinksEdited(const std::string& text) = 0;
  virtual void stopJobImport() = 0;
  virtual void submitJobLinks() = 0;
  virtual void dismissAddJobs() = 0;
};

// The add-jobs sheet's content: a plain view over the state it is given in update().
class AddJobSheet : public Gtk::Box {
 public:
  struct State {
    std::string url;
    bool isSubmitting = false;
    std::optional<JobImportProgress> progress;
    std::optional<std::string> error;
  };

  explicit AddJobSheet(AddJobSheetDelegate& presentations);
  void update(const State& state);
  // Submitting is possible: no import runs and the field holds more than white space.
  [[nodiscard]] bool canSubmit() const;
  [[nodiscard]] Gtk::TextView& urlField() { return urlField_; }
  // What Escape does: the secondary button's action, while that button is enabled.
  void pressSecondary();

 private:
  void secondaryPressed();
  bool onFieldKey(GdkEventKey* event);

  AddJobSheetDelegate& presentations_;
  State state_;
  bool writingField_ = false;
  Gtk::ScrolledWindow fieldScroller_;
  Gtk::Overlay fieldOverlay_;
  Gtk::TextView urlField_;
  Gtk::Label* placeholder_ = nullptr;
  Gtk::Box progressBlock_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label* headline_ = nullptr;
  Gtk::Label* counts_ = nullptr;
  Gtk::ProgressBar progressBar_;
  Gtk::Label* host_ = nullptr;
  Gtk::Box errorRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label* errorLabel_ = nullptr;
  Gtk::Button secondary_;
  Gtk::Spinner spinner_;
  Gtk::Button primary_;
};

// What the presentations read and tell of the workspace, which implements it and outlives them.
class WorkspacePresentationsDelegate {
 public:
  virtual ~WorkspacePresentationsDelegate() = default;

  // The number of jobs the service holds, read when the delete-all dialog is built.
  [[nodiscard]] virtual std::size_t serviceJobCount() const = 0;
  // The profile editor saved the shared Workday password.
  virtual void workdayPasswordSaved() = 0;
};

class WorkspacePresentations : public AddJobSheetDelegate {
 public:
  // `host` is the workspace's widget (its toplevel window is the parent of every presentation).
  WorkspacePresentations(Gtk::Widget& host, WorkspacePresentationsDelegate& workspace,
                         std::shared_ptr<WorkspaceActions> actions);
  ~WorkspacePresentations();

  // Shows, refreshes or closes each presentation from the current state.
  void render();

  // The presentations on screen now (null when closed), for the view tests.
  [[nodiscard]] Gtk::Window* addJobWindow() const { return addJobWindow_.get(); }
  [[nodiscard]] AddJobSheet* addJobSheet() const { return sheet_; }
  [[nodiscard]] Gtk::MessageDialog* deleteJobAlert() const { return deleteAlert_.get(); }
  [[nodiscard]] Gtk::MessageDialog* deleteAllDialog() const { return deleteAllDialog_.get(); }
  [[nodiscard]] Gtk::Window* applicantProfileWindow() const { return profileWindow_.get(); }

 private:
  Gtk::Window* parentWindow() const;
  void renderAddJobs();
  // The add-jobs sheet's field and buttons.
  void jobLinksEdited(const std::string& text) override;
  void stopJobImport() override;
  void submitJobLinks() override;
  void dismissAddJobs() override;
  void renderDeleteAlert();
  void renderDeleteAll();
  void renderApplicantProfile();

  Gtk::Widget& host_;
  WorkspacePresentationsDelegate& workspace_;
  std::shared_ptr<WorkspaceActions> actions_;
  std::unique_ptr<Gtk::Window> addJobWindow_;
  AddJobSheet* sheet_ = nullptr;
  std::unique_ptr<Gtk::MessageDialog> deleteAlert_;
  std::optional<std::string> alertJobID_;
  std::unique_ptr<Gtk::MessageDialog> deleteAllDialog_;
  std::unique_ptr<Gtk::Window> profileWindow_;
};

}  // namespace tavix
