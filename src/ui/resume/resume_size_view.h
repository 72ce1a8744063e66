#pragma once

// The sheet "Résumé size & spacing": how long one job's tailored résumé may be (a growth over the
// uploaded master's page count, one page by default) and whether it keeps the master's own margins
// and spacing. It loads the job's editor state when shown; "Update résumé" sends one editor update
// (a direct layout, or a retailoring within the new limit), hands the new documents to the opener
// and closes the sheet. A failed update keeps the sheet open with what the user entered.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/job.h"
#include "model/wire_documents.h"
#include "model/wire_resume_editor.h"
#include "platform/async/task.h"

namespace tavix {

class DesktopService;

class ResumeSizeView : public Gtk::Window {
 public:
  // `dismiss` closes the sheet (the opener destroys the window on a later turn of the main loop).
  ResumeSizeView(std::shared_ptr<DesktopService> service, Job job, std::function<void(DocumentsResponse)> onUpdated,
                 std::function<void()> dismiss);
  ~ResumeSizeView() override;
  ResumeSizeView(const ResumeSizeView&) = delete;
  ResumeSizeView& operator=(const ResumeSizeView&) = delete;

  // Runs the update (never throws); does nothing while one runs or before the state is loaded.
  Task<void> apply();

  [[nodiscard]] const std::optional<ResumeEditorState>& state() const { return shared_->state; }
  [[nodiscard]] bool busy() const { return shared_->busy; }
  [[nodiscard]] const std::optional<std::string>& error() const { return shared_->error; }
  [[nodiscard]] bool isLoading() const { return shared_->loading; }

 private:
  struct Shared {
    ResumeSizeView* view = nullptr;
    std::optional<ResumeEditorState> state;
    bool busy = false;
    bool loading = true;
    std::optional<std::string> error;
  };
  static Task<void> load(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service, Job job);
  void render();

  std::shared_ptr<DesktopService> service_;
  Job job_;
  std::function<void(DocumentsResponse)> onUpdated_;
  std::function<void()> dismiss_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::optional<TaskHandle<void>> loadTask_;

  Gtk::Button close_;
  Gtk::Entry percent_;
  Gtk::Label summary_;
  Gtk::Switch spacing_;
  Gtk::Label error_;
  Gtk::Spinner spinner_;
  Gtk::Label progress_;
  Gtk::Button apply_;
};

}  // namespace tavix
