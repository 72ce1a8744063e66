#pragma once

// The custom-résumé sheet: tailors the applicant's master résumé to a job that is not in the queue,
// from a typed title, an optional company, the pasted job description and optional conditions. The
// result (the custom job and its documents) lives only in the sheet: its PDF shows, and it can be
// downloaded, resized and edited; the job never joins the queue. A repeated request with unchanged
// input carries the same request identifier, so the cloud can answer it with its first result.
//
// The opener builds a new sheet for each presentation and owns its window; `dismiss` asks it to
// close the sheet (it destroys the window on a later turn of the main loop).

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/job.h"
#include "model/wire_documents.h"
#include "platform/async/task.h"
#include "ui/resume/resume_pdf_view.h"

namespace tavix {

class DesktopService;
class ResumeEditorView;
class ResumeSizeView;

class CustomResumeView : public Gtk::Box {
 public:
  CustomResumeView(std::shared_ptr<DesktopService> service, std::function<void()> dismiss);
  ~CustomResumeView() override;
  CustomResumeView(const CustomResumeView&) = delete;
  CustomResumeView& operator=(const CustomResumeView&) = delete;

  // Checks the form, sends the request and keeps its outcome (never throws).
  Task<void> generate();
  // Back to the filled-in form with a new request identifier.
  void startNew();

  struct State {
    std::string title, company, description, conditions;
    bool busy = false;
    std::optional<std::string> error;
    std::string requestID;
    std::string previousInput;
    std::optional<std::pair<Job, DocumentsResponse>> result;
    bool editing = false;
    bool sizing = false;
  };
  [[nodiscard]] const State& state() const { return shared_->state; }
  // The sheets opened over the result, for tests.
  [[nodiscard]] ResumeEditorView* editor() { return editor_.get(); }
  [[nodiscard]] ResumeSizeView* sizer() { return sizer_.get(); }
  [[nodiscard]] ResumePdfView& pdf() { return pdf_; }
  void render();

 private:
  struct Shared {
    State state;
    CustomResumeView* view = nullptr;
  };
  void openEditor();
  void openSizer();
  void download();

  std::shared_ptr<DesktopService> service_;
  std::function<void()> dismiss_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  bool syncing_ = false;

  Gtk::Button close_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::ScrolledWindow formScroller_;
  Gtk::Entry titleField_;
  Gtk::Entry companyField_;
  Gtk::TextView description_;
  Gtk::TextView conditions_;
  Gtk::Box formActions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Spinner spinner_;
  Gtk::Label progress_;
  Gtk::Button generate_;
  Gtk::Box result_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label resultName_;
  ResumePdfView pdf_;
  Gtk::Label error_;
  std::unique_ptr<ResumeEditorView> editor_;
  std::unique_ptr<ResumeSizeView> sizer_;
};

}  // namespace tavix
