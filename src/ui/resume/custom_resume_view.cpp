#include "ui/resume/custom_resume_view.h"

#include <filesystem>

#include "platform/async/spawn_holding.h"
#include "resume/resume_editor_model.h"
#include "resume/resume_sheet_rules.h"
#include "service/desktop_service.h"
#include "ui/resume/resume_editor_view.h"
#include "ui/resume/resume_file_chooser.h"
#include "ui/resume/resume_size_view.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Label* formHeading(const char* text) {
  auto* label = makeLabel(text, AppTheme::body(13, FontWeight::semibold), "ink");
  label->set_halign(Gtk::ALIGN_START);
  return label;
}

Gtk::ScrolledWindow* framedEditor(Gtk::TextView& editor, const char* name, int height, bool exact) {
  auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
  frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  frame->set_size_request(-1, height);
  if (exact) frame->set_max_content_height(height);
  addStyleClass(*frame, "resume-editor-field");
  editor.set_name(name);
  editor.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  editor.set_border_width(6);
  addStyleClass(editor, AppTheme::fontClass(AppTheme::body(13)));
  frame->add(editor);
  return frame;
}

}  // namespace

CustomResumeView::CustomResumeView(std::shared_ptr<DesktopService> service, std::function<void()> dismiss)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), service_(std::move(service)), dismiss_(std::move(dismiss)) {
  shared_->view = this;
  shared_->state.requestID = resume_rules::newRequestID();
  set_name("customResume.sheet");
  set_border_width(24);
  set_size_request(780 - 48, 720 - 48);
  addStyleClass(*this, "paper");

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* heading = makeLabel("Tailor from job description", AppTheme::display(25, FontWeight::semibold), "ink");
  heading->set_halign(Gtk::ALIGN_START);
  titles->pack_start(*heading, false, false);
  auto* note = makeLabel("Paste a custom job description. Your master résumé stays unchanged.", AppTheme::body(12),
                         "muted-ink");
  note->set_halign(Gtk::ALIGN_START);
  titles->pack_start(*note, false, false);
  header->pack_start(*titles, false, false);
  header->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  close_.set_name("customResume.close");
  close_.set_label("Close");
  close_.set_valign(Gtk::ALIGN_START);
  close_.signal_clicked().connect([this] { dismiss_(); });
  header->pack_start(close_, false, false);
  pack_start(*header, false, false);

  // The form.
  form_.set_border_width(2);
  form_.pack_start(*formHeading("Job title"), false, false);
  titleField_.set_name("customResume.title");
  titleField_.set_placeholder_text("e.g. Senior Backend Engineer");
  form_.pack_start(titleField_, false, false);
  form_.pack_start(*formHeading("Company · optional"), false, false);
  companyField_.set_name("customResume.company");
  companyField_.set_placeholder_text("Company");
  form_.pack_start(companyField_, false, false);
  form_.pack_start(*formHeading("Job description"), false, false);
  form_.pack_start(*framedEditor(description_, "customResume.description", 220, false), false, false);
  form_.pack_start(*formHeading("Tailoring conditions · optional"), false, false);
  form_.pack_start(*framedEditor(conditions_, "customResume.conditions", 70, true), false, false);
  auto* hint = makeLabel("One page by default. Ask for more pages in your conditions. Review and edit the result "
                         "before using it.",
                         AppTheme::body(11), "muted-ink");
  hint->set_line_wrap(true);
  hint->set_xalign(0);
  form_.pack_start(*hint, false, false);
  formScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  formScroller_.add(form_);
  formScroller_.set_vexpand(true);
  pack_start(formScroller_, true, true);
  spinner_.set_no_show_all(true);
  formActions_.pack_start(spinner_, false, false);
  progress_.set_text("Tailoring and rendering your résumé…");
  progress_.set_no_show_all(true);
  formActions_.pack_start(progress_, false, false);
  formActions_.pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  generate_.set_name("customResume.generate");
  generate_.set_label("Generate tailored résumé");
  addStyleClass(generate_, "suggested-action");
  generate_.signal_clicked().connect([this] { spawn(generate()); });
  formActions_.pack_start(generate_, false, false);
  pack_start(formActions_, false, false);
  auto follow = [this](std::string State::*field, std::function<std::string()> read) {
    return [this, field, read] {
      if (!syncing_) shared_->state.*field = read();
    };
  };
  titleField_.signal_changed().connect(follow(&State::title, [this] { return titleField_.get_text().raw(); }));
  companyField_.signal_changed().connect(follow(&State::company, [this] { return companyField_.get_text().raw(); }));
  description_.get_buffer()->signal_changed().connect(
      follow(&State::description, [this] { return description_.get_buffer()->get_text().raw(); }));
  conditions_.get_buffer()->signal_changed().connect(
      follow(&State::conditions, [this] { return conditions_.get_buffer()->get_text().raw(); }));

  // The result.
  result_.set_name("customResume.result");
  resultName_.set_name("customResume.resultName");
  styleLabel(resultName_, AppTheme::body(13, FontWeight::semibold), "ink");
  resultName_.set_halign(Gtk::ALIGN_START);
  resultName_.set_selectable(true);
  result_.pack_start(resultName_, false, false);
  pdf_.set_name("customResume.pdf");
  pdf_.set_size_request(-1, 350);
  pdf_.set_vexpand(true);
  result_.pack_start(pdf_, true, true);
  result_.pack_start(*makeLabel("Ready · saved separately from your application queue.", AppTheme::body(12), "muted-ink"),
                     false, false);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto button = [](const char* title, const char* name) {
    auto* made = Gtk::make_managed<Gtk::Button>(title);
    made->set_name(name);
    return made;
  };
  auto* again = button("New custom résumé", "customResume.new");
  again->signal_clicked().connect([this] { startNew(); });
  buttons->pack_start(*again, false, false);
  buttons->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  auto* downloadButton = button("Download", "customResume.download");
  downloadButton->signal_clicked().connect([this] { download(); });
  buttons->pack_start(*downloadButton, false, false);
  auto* size = button("Résumé size", "customResume.size");
  size->signal_clicked().connect([this] { openSizer(); });
  buttons->pack_start(*size, false, false);
  auto* edit = button("Edit résumé", "customResume.edit");
  addStyleClass(*edit, "suggested-action");
  edit->signal_clicked().connect([this] { openEditor(); });
  buttons->pack_start(*edit, false, false);
  result_.pack_start(*buttons, false, false);
  result_.set_no_show_all(true);
  result_.show_all_children();
  pack_start(result_, true, true);

  error_.set_name("customResume.error");
  styleLabel(error_, AppTheme::body(12), "coral-text");
  error_.set_selectable(true);
  error_.set_line_wrap(true);
  error_.set_xalign(0);
  error_.set_no_show_all(true);
  pack_start(error_, false, false);
  show_all();
  render();
}

CustomResumeView::~CustomResumeView() { shared_->view = nullptr; }

Task<void> CustomResumeView::generate() {
  auto shared = shared_;
  State& state = shared->state;
  if (state.busy) co_return;
  state.error.reset();
  if (auto refused = resume_rules::customResumeInputError(state.title, state.company, state.description, state.conditions)) {
    state.error = std::move(refused);
    render();
    co_return;
  }
  const std::string key = resume_rules::customResumeInputKey(state.title, state.company, state.description, state.conditions);
  if (key != state.previousInput) {
    state.requestID = resume_rules::newRequestID();
    state.previousInput = key;
  }
  state.busy = true;
  render();
  auto service = service_;
  std::optional<std::pair<Job, DocumentsResponse>> made;
  std::optional<std::string> failure;
  try {
    made = co_await service->customResume(state.title, state.company, state.description, state.conditions,
                                          state.requestID);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (made) {
    shared->state.result = std::move(made);
  } else {
    shared->state.error = std::move(failure);
  }
  shared->state.busy = false;
  if (shared->view) shared->view->render();
}

void CustomResumeView::startNew() {
  shared_->state.result.reset();
  shared_->state.requestID = resume_rules::newRequestID();
  render();
}

void CustomResumeView::download() {
  const auto& result = shared_->state.result;
  if (!result || !result->second.resume) return;
  const std::string source = *result->second.resume;
  spawn([](std::shared_ptr<Shared> shared, std::string source) -> Task<void> {
    if (!shared->view) co_return;
    const auto chosen = co_await chooseSaveLocation(*shared->view, "", std::filesystem::path(source).filename().string(),
                                                    std::nullopt);
    if (!chosen) co_return;
    try {
      copyResumeFile(source, *chosen);
    } catch (const std::exception& error) {
      shared->state.error = error.what();
    }
    if (shared->view) shared->view->render();
  }(shared_, source));
}

void CustomResumeView::openSizer() {
  const auto& result = shared_->state.result;
  if (!result || sizer_) return;
  shared_->state.sizing = true;
  const Job job = result->first;
  auto shared = shared_;
  sizer_ = std::make_unique<ResumeSizeView>(
      service_, job,
      [shared, job](DocumentsResponse documents) {
        shared->state.result = std::make_pair(job, std::move(documents));
        if (shared->view) shared->view->render();
      },
      [shared] {
        Glib::signal_idle().connect_once([shared] {
          shared->state.sizing = false;
          if (shared->view) shared->view->sizer_.reset();
        });
      });
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
      top && top->get_is_toplevel() && !dynamic_cast<Gtk::OffscreenWindow*>(top)) {
    sizer_->set_transient_for(*top);
  }
}

void CustomResumeView::openEditor() {
  const auto& result = shared_->state.result;
  if (!result || editor_) return;
  shared_->state.editing = true;
  const Job job = result->first;
  auto shared = shared_;
  auto service = service_;
  auto model = std::make_shared<ResumeEditorModel>(
      result->second.resume, [service, job]() { return service->loadResumeEditor(job); },
      [service, job, shared](ResumeEditorState state, std::vector<ResumeEditorPoint> points, std::string action,
                             std::string conditions) -> Task<std::pair<ResumeEditorState, std::optional<std::string>>> {
        auto reply = co_await service->updateResumeEditor(job, std::move(state), std::move(points), std::move(action),
                                                          std::move(conditions), std::nullopt, std::nullopt);
        std::optional<std::string> path = reply.second.resume;
        shared->state.result = std::make_pair(job, std::move(reply.second));
        if (shared->view) shared->view->render();
        co_return std::make_pair(std::move(reply.first), std::move(path));
      });
  editor_ = std::make_unique<ResumeEditorView>(job.displayTitle(), model, [shared] {
    Glib::signal_idle().connect_once([shared] {
      shared->state.editing = false;
      if (shared->view) shared->view->editor_.reset();
    });
  });
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
      top && top->get_is_toplevel() && !dynamic_cast<Gtk::OffscreenWindow*>(top)) {
    editor_->set_transient_for(*top);
  }
}

void CustomResumeView::render() {
  const State& state = shared_->state;
  const bool showResult = state.result && state.result->second.resume.has_value();
  close_.set_sensitive(!state.busy);
  formScroller_.set_visible(!showResult);
  formActions_.set_visible(!showResult);
  form_.set_sensitive(!state.busy);
  spinner_.set_visible(state.busy);
  spinner_.property_active() = state.busy;
  progress_.set_visible(state.busy);
  generate_.set_sensitive(!state.busy);
  result_.set_visible(showResult);
  if (showResult) {
    const auto& documents = state.result->second;
    resultName_.set_text(documents.resumeName ? *documents.resumeName
                                              : std::filesystem::path(*documents.resume).filename().string());
    if (pdf_.path() != documents.resume) pdf_.show(documents.resume);
  }
  error_.set_visible(state.error.has_value());
  error_.set_text(state.error.value_or(""));
  (void)syncing_;
}

}  // namespace tavix
