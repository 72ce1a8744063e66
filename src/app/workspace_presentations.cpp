#include "app/workspace_presentations.h"

#include <gdk/gdkkeysyms.h>

#include "app/workspace_actions.h"
#include "cloud/hosted_account_model.h"
#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "ui/account/onboarding_view.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

constexpr int kSheetWidth = 460;

void addClasses(Gtk::Widget& widget, std::initializer_list<std::string> classes) {
  for (const auto& name : classes) widget.get_style_context()->add_class(name);
}

// Closes a window on the next turn of the main loop, so that a window is never destroyed inside
// one of its own signal handlers.
template <class W>
void closeLater(std::unique_ptr<W>& window) {
  if (!window) return;
  window->hide();
  W* released = window.release();
  Glib::signal_idle().connect_once([released] { delete released; });
}

}  // namespace

// ---- The add-jobs sheet ----

AddJobSheet::AddJobSheet(AddJobSheetDelegate& presentations)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18), presentations_(presentations) {
  set_name("addJob.sheet");
  // The edge and the space inside it (26 points to the content) come from the stylesheet: a
  // container's border width would draw the edge that far inside the window.
  addClasses(*this, {"paper", "sheet-edge"});
  set_size_request(kSheetWidth, -1);

  auto* title = makeLabel("Add jobs", AppTheme::display(28, FontWeight::semibold), "ink");
  title->set_name("addJob.title");
  pack_start(*title, false, false);

  auto* help = makeLabel("Paste up to 50 employer or ATS URLs, one per line. Multiple jobs join your Auto Apply queue; "
                         "preparation starts when you choose Auto Apply.",
                         AppTheme::body(11), "muted-ink");
  help->set_name("addJob.help");
  help->set_line_wrap(true);
  help->set_max_width_chars(60);
  pack_start(*help, false, false);

  // The link field: 1 to 8 lines before it scrolls, with its placeholder over it while empty.
  urlField_.set_name("addJob.url");
  urlField_.set_wrap_mode(Gtk::WRAP_CHAR);
  urlField_.set_accepts_tab(false);
  urlField_.get_accessible()->set_name("Job URL");
  addClasses(urlField_, {"link-field", AppTheme::fontClass(AppTheme::body(12))});
  urlField_.set_left_margin(12);
  urlField_.set_right_margin(12);
  urlField_.set_top_margin(12);
  urlField_.set_bottom_margin(12);
  urlField_.get_buffer()->signal_changed().connect([this] {
    if (writingField_) return;
    placeholder_->set_visible(urlField_.get_buffer()->get_text().empty());
    presentations_.jobLinksEdited(urlField_.get_buffer()->get_text());
  });
  urlField_.signal_key_press_event().connect(sigc::mem_fun(*this, &AddJobSheet::onFieldKey), false);
  fieldScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  fieldScroller_.set_propagate_natural_height(true);
  fieldScroller_.set_max_content_height(8 * 17 + 24);
  fieldScroller_.set_min_content_height(17 + 24);
  addClasses(fieldScroller_, {"link-field"});
  fieldScroller_.add(urlField_);
  fieldOverlay_.add(fieldScroller_);
  placeholder_ = makeLabel("https://careers.example.com/jobs/…", AppTheme::body(12), "muted-ink");
  placeholder_->set_name("addJob.placeholder");
  placeholder_->set_halign(Gtk::ALIGN_START);
  placeholder_->set_valign(Gtk::ALIGN_START);
  placeholder_->set_margin_start(12);
  placeholder_->set_margin_top(12);
  fieldOverlay_.add_overlay(*placeholder_);
  fieldOverlay_.set_overlay_pass_through(*placeholder_, true);
  pack_start(fieldOverlay_, false, false);

  // Progress of a running import.
  progressBlock_.set_name("addJob.progress");
  headline_ = makeLabel("", AppTheme::body(11, FontWeight::semibold), "ink");
  headline_->set_name("addJob.progressHeadline");
  counts_ = makeLabel("", AppTheme::body(10), "muted-ink");
  counts_->set_name("addJob.progressCounts");
  progressBar_.set_name("addJob.progressBar");
  host_ = makeLabel("", AppTheme::body(10), "muted-ink");
  host_->set_name("addJob.host");
  host_->set_no_show_all(true);
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{headline_, counts_, &progressBar_, host_}) {
    progressBlock_.pack_start(*part, false, false);
  }
  progressBlock_.set_no_show_all(true);
  pack_start(progressBlock_, false, false);

  // The outcome or error line: wraps as far as it needs, can be selected and copied.
  errorRow_.set_name("addJob.errorRow");
  auto* symbol = makeSymbol("exclamationmark.circle", 14);
  symbol->set_valign(Gtk::ALIGN_START);
  addClasses(*symbol, {"coral-text"});
  errorLabel_ = makeLabel("", AppTheme::body(11), "coral-text");
  errorLabel_->set_name("addJob.error");
  errorLabel_->set_line_wrap(true);
  errorLabel_->set_max_width_chars(56);
  errorLabel_->set_selectable(true);
  errorRow_.pack_start(*symbol, false, false);
  errorRow_.pack_start(*errorLabel_, true, true);
  errorRow_.set_no_show_all(true);
  symbol->show();
  errorLabel_->show();
  pack_start(errorRow_, false, false);

  // Buttons: the secondary one (Cancel / Stop import), a spacer, the spinner, the primary one.
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  secondary_.set_name("addJob.secondary");
  addClasses(secondary_, {"plain-button", AppTheme::fontClass(AppTheme::body(12, FontWeight::medium))});
  secondary_.signal_clicked().connect([this] { secondaryPressed(); });
  spinner_.set_name("addJob.spinner");
  spinner_.set_no_show_all(true);
  primary_.set_name("addJob.submit");
  addClasses(primary_, {"capsule-button", AppTheme::fontClass(AppTheme::body(11, FontWeight::bold))});
  primary_.signal_clicked().connect([this] {
    if (canSubmit()) presentations_.submitJobLinks();
  });
  buttons->pack_start(secondary_, false, false);
  buttons->pack_end(primary_, false, false);
  buttons->pack_end(spinner_, false, false);
  pack_start(*buttons, false, false);

  show_all();
  update(state_);
}

bool AddJobSheet::canSubmit() const {
  return !state_.isSubmitting && !text::trimWhitespaceAndNewlines(state_.url).empty();
}

void AddJobSheet::secondaryPressed() {
  if (state_.isSubmitting) {
    presentations_.stopJobImport();
  } else {
    presentations_.dismissAddJobs();
  }
}

void AddJobSheet::pressSecondary() {
  if (secondary_.get_sensitive()) secondaryPressed();
}

bool AddJobSheet::onFieldKey(GdkEventKey* event) {
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  if ((event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) && !shift) {
    // Return submits (when it can); Shift+Return starts a new line.
    if (canSubmit()) presentations_.submitJobLinks();
    return true;
  }
  return false;
}

void AddJobSheet::update(const State& state) {
  state_ = state;
  const auto buffer = urlField_.get_buffer();
  if (buffer->get_text() != state.url) {
    writingField_ = true;
    buffer->set_text(state.url);
    writingField_ = false;
  }
  placeholder_->set_visible(state.url.empty());
  urlField_.set_sensitive(!state.isSubmitting);

  const bool showProgress = state.isSubmitting && state.progress.has_value();
  progressBlock_.set_visible(showProgress);
  if (showProgress) {
    const auto& progress = *state.progress;
    headline_->set_text(importProgressHeadline(progress));
    counts_->set_text(importProgressCounts(progress));
    progressBar_.set_fraction(progress.total > 0 ? static_cast<double>(progress.added + progress.failed) /
                                                       static_cast<double>(progress.total)
                                                 : 0.0);
    host_->set_visible(progress.currentHost.has_value());
    host_->set_text(progress.currentHost.value_or(""));
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{headline_, counts_, &progressBar_}) part->show();
  }

  errorRow_.set_visible(state.error.has_value());
  errorLabel_->set_text(state.error.value_or(""));

  const bool stopping = state.progress && state.progress->isStopping;
  const bool refreshing = state.progress && state.progress->phase == JobImportProgress::Phase::refreshing;
  if (!state.isSubmitting) {
    secondary_.set_label("Cancel");
  } else {
    secondary_.set_label(stopping ? "Stopping…" : "Stop import");
  }
  secondary_.set_sensitive(!(state.isSubmitting && (stopping || refreshing)));
  spinner_.set_visible(state.isSubmitting);
  spinner_.property_active() = state.isSubmitting;
  primary_.set_label(addJobsButtonTitle(state.url, state.isSubmitting));
  primary_.set_sensitive(canSubmit());
  primary_.set_opacity(canSubmit() ? 1.0 : 0.55);
}

// ---- The presentations ----

WorkspacePresentations::WorkspacePresentations(Gtk::Widget& host, WorkspacePresentationsDelegate& workspace,
                                               std::shared_ptr<WorkspaceActions> actions)
    : host_(host), workspace_(workspace), actions_(std::move(actions)) {}

WorkspacePresentations::~WorkspacePresentations() {
  // The workspace is going away: its presentations go with it, at once.
  addJobWindow_.reset();
  deleteAlert_.reset();
  deleteAllDialog_.reset();
  profileWindow_.reset();
}

Gtk::Window* WorkspacePresentations::parentWindow() const {
  auto* top = host_.get_toplevel();
  return top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr;
}

void WorkspacePresentations::render() {
  renderAddJobs();
  renderDeleteAlert();
  renderDeleteAll();
  renderApplicantProfile();
}

void WorkspacePresentations::renderApplicantProfile() {
  if (!actions_->showApplicantProfile.get()) {
    closeLater(profileWindow_);
    return;
  }
  if (profileWindow_) return;
  std::weak_ptr<WorkspaceActions> weak = actions_;
  profileWindow_ = std::make_unique<Gtk::Window>();
  auto& window = *profileWindow_;
  window.set_name("applicantProfile.window");
  window.set_title("Applicant profile");
  window.set_modal(true);
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  window.set_size_request(1000, 700);
  if (auto* parent = parentWindow()) {
    window.set_transient_for(*parent);
    window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  addClasses(window, {"paper"});
  // The sheet has no dismissal of its own: the view's close control ends it.
  auto* view = Gtk::make_managed<ApplicantOnboardingView>(HostedAccountModel::shared(), /*editingExistingProfile=*/true,
                                                          [weak] {
                                                            if (auto self = weak.lock()) self->showApplicantProfile = false;
                                                          },
                                                          [this] { workspace_.workdayPasswordSaved(); });
  window.add(*view);
  window.signal_delete_event().connect([](GdkEventAny*) { return true; });
  window.show_all();
}

void WorkspacePresentations::jobLinksEdited(const std::string& text) { actions_->newJobURL = text; }

void WorkspacePresentations::stopJobImport() { actions_->jobImport().requestStop(); }

void WorkspacePresentations::submitJobLinks() { spawnHolding(actions_, actions_->addJob()); }

void WorkspacePresentations::dismissAddJobs() { actions_->showAddJob = false; }

void WorkspacePresentations::renderAddJobs() {
  auto& actions = *actions_;
  if (!actions.showAddJob.get()) {
    sheet_ = nullptr;
    closeLater(addJobWindow_);
    return;
  }
  if (!addJobWindow_) {
    std::weak_ptr<WorkspaceActions> weak = actions_;
    addJobWindow_ = std::make_unique<Gtk::Window>();
    auto& window = *addJobWindow_;
    window.set_name("addJob.window");
    window.set_title("Add jobs");
    window.set_modal(true);
    window.set_resizable(false);
    window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    if (auto* parent = parentWindow()) {
      window.set_transient_for(*parent);
      window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    }
    addClasses(window, {"paper"});
    sheet_ = Gtk::make_managed<AddJobSheet>(*this);
    window.add(*sheet_);
    // Closing the window is the sheet's dismissal, refused while an import runs; Escape is the
    // secondary button.
    window.signal_delete_event().connect([weak](GdkEventAny*) {
      auto self = weak.lock();
      if (self && !self->isAddingJob.get()) self->showAddJob = false;
      return true;
    });
    window.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Escape || !sheet_) return false;
          sheet_->pressSecondary();
          return true;
        },
        false);
    window.show_all();
    sheet_->urlField().grab_focus();
  }
  sheet_->update({actions.newJobURL.get(), actions.isAddingJob.get(), actions.jobImport().progress.get(),
                  actions.addJobError.get()});
}

void WorkspacePresentations::renderDeleteAlert() {
  const auto& job = actions_->jobToDelete.get();
  if (!job) {
    alertJobID_.reset();
    closeLater(deleteAlert_);
    return;
  }
  if (deleteAlert_ && alertJobID_ == job->id) return;
  closeLater(deleteAlert_);
  alertJobID_ = job->id;
  auto* parent = parentWindow();
  deleteAlert_ = parent ? std::make_unique<Gtk::MessageDialog>(*parent, WorkspaceTexts::kDeleteJobTitle, false,
                                                               Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true)
                        : std::make_unique<Gtk::MessageDialog>(WorkspaceTexts::kDeleteJobTitle, false,
                                                               Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  auto& alert = *deleteAlert_;
  alert.set_name("deleteJob.alert");
  alert.set_secondary_text(WorkspaceTexts::deleteJobMessage(*job));
  // GNOME's order: "Cancel" first, the destructive action last.
  auto* cancel = alert.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  cancel->set_name("deleteJob.cancel");
  auto* remove = alert.add_button("Delete", Gtk::RESPONSE_ACCEPT);
  remove->set_name("deleteJob.delete");
  addClasses(*remove, {"destructive-action"});
  alert.set_default_response(Gtk::RESPONSE_CANCEL);
  std::weak_ptr<WorkspaceActions> weak = actions_;
  const Job presented = *job;
  alert.signal_response().connect([weak, presented](int response) {
    auto self = weak.lock();
    if (!self) return;
    // Either button closes the alert; "Delete" also starts the deletion of the presented job.
    if (response == Gtk::RESPONSE_ACCEPT) spawnHolding(self, self->deleteJob(presented));
    self->jobToDelete = std::nullopt;
  });
  alert.show();
}

void WorkspacePresentations::renderDeleteAll() {
  if (!actions_->showDeleteAllConfirmation.get()) {
    closeLater(deleteAllDialog_);
    return;
  }
  if (deleteAllDialog_) return;
  const std::string title = WorkspaceTexts::deleteAllTitle(workspace_.serviceJobCount());
  auto* parent = parentWindow();
  deleteAllDialog_ = parent ? std::make_unique<Gtk::MessageDialog>(*parent, title, false, Gtk::MESSAGE_WARNING,
                                                                   Gtk::BUTTONS_NONE, true)
                            : std::make_unique<Gtk::MessageDialog>(title, false, Gtk::MESSAGE_WARNING,
                                                                   Gtk::BUTTONS_NONE, true);
  auto& dialog = *deleteAllDialog_;
  dialog.set_name("deleteAll.dialog");
  dialog.set_secondary_text(WorkspaceTexts::kDeleteAllMessage);
  auto* cancel = dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  cancel->set_name("deleteAll.cancel");
  auto* remove = dialog.add_button("Delete All Jobs", Gtk::RESPONSE_ACCEPT);
  remove->set_name("deleteAll.delete");
  addClasses(*remove, {"destructive-action"});
  dialog.set_default_response(Gtk::RESPONSE_CANCEL);
  std::weak_ptr<WorkspaceActions> weak = actions_;
  dialog.signal_response().connect([weak](int response) {
    auto self = weak.lock();
    if (!self) return;
    if (response == Gtk::RESPONSE_ACCEPT) spawnHolding(self, self->deleteAllJobs());
    self->showDeleteAllConfirmation = false;
  });
  dialog.show();
}

}  // namespace tavix
