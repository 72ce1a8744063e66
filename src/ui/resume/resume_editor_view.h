#pragma once

// The sheet "Edit tailored résumé": the points of one job's tailored résumé, each in its own
// editor under its section and heading, beside the last saved PDF; the tailoring conditions; Undo,
// Redo, "Update with AI" and "Update résumé". It shows the model's state and calls its operations;
// loading, checks, saving and the undo rules are the model's. Closing with unsaved edits asks first.
//
// The opener owns the window; `onClose` asks it to close the sheet (it may destroy the window on a
// later turn of the main loop, never inside the call).

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "resume/resume_editor_model.h"
#include "ui/resume/resume_pdf_view.h"

namespace tavix {

class ResumeEditorView : public Gtk::Window {
 public:
  ResumeEditorView(std::string title, std::shared_ptr<ResumeEditorModel> model, std::function<void()> onClose);
  ~ResumeEditorView() override;
  ResumeEditorView(const ResumeEditorView&) = delete;
  ResumeEditorView& operator=(const ResumeEditorView&) = delete;

  // Close: with unsaved edits the discard question opens; otherwise onClose.
  void close();

  [[nodiscard]] ResumeEditorModel& model() { return *model_; }
  // The parts a test reaches.
  [[nodiscard]] Gtk::TextView* pointEditor(const std::string& id);
  [[nodiscard]] Gtk::MessageDialog* discardQuestion() { return discard_.get(); }
  [[nodiscard]] ResumePdfView& pdf() { return pdf_; }

 private:
  void render();
  void rebuildPoints();
  bool onDelete(GdkEventAny* event);
  void startTask(Task<void> task);

  std::string title_;
  std::shared_ptr<ResumeEditorModel> model_;
  std::function<void()> onClose_;
  std::optional<TaskHandle<void>> loadTask_;
  std::vector<std::string> structure_;  // ids, headings and sections the point rows were built for
  std::map<std::string, Gtk::TextView*> editors_;
  bool syncing_ = false;
  std::string shownRevision_;

  Gtk::Button undo_;
  Gtk::Button redo_;
  Gtk::Button close_;
  Gtk::Box points_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box loadingRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Spinner loadingSpinner_;
  Gtk::Button retry_;
  Gtk::Label version_;
  ResumePdfView pdf_;
  Gtk::Label pdfPlaceholder_;
  Gtk::Label pdfNote_;
  Gtk::TextView conditions_;
  Gtk::Box errorRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label error_;
  Gtk::Spinner busySpinner_;
  Gtk::Label message_;
  Gtk::Button ai_;
  Gtk::Button save_;
  std::unique_ptr<Gtk::MessageDialog> discard_;
  sigc::connection changed_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
