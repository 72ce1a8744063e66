/*
 * Lets the user set a résumé's length and spacing, and sends the choice to the service as one
 * update. The constructor builds the sheet and starts load(), and apply() can send nothing until
 * that has filled in the state. Both coroutines keep their results in a shared record that
 * outlives the window, and reach the widgets through its `view` pointer, which is null once the
 * window is gone. render() derives visibility, sensitivity and texts from that record and the
 * percent field, so it has to run after a change to either.
 */
#include "ui/resume/resume_size_view.h"

#include "platform/async/spawn_holding.h"
#include "resume/resume_sheet_rules.h"
#include "service/desktop_service.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Label* sizeNote(const std::string& text, double size) {
  auto* label = makeLabel(text, AppTheme::body(size), "muted-ink");
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A tiny natural width keeps a long note from widening the sheet; the text wraps at whatever
  // width the row gives it.
  label->set_max_width_chars(1);
  label->set_hexpand(true);
  label->set_xalign(0);
  return label;
}

}  // namespace

ResumeSizeView::ResumeSizeView(std::shared_ptr<DesktopService> service, Job job,
                               std::function<void(DocumentsResponse)> onUpdated, std::function<void()> dismiss)
    : service_(std::move(service)), job_(std::move(job)), onUpdated_(std::move(onUpdated)), dismiss_(std::move(dismiss)) {
  // Set before load() is spawned, since load() finds the widgets through this pointer.
  shared_->view = this;
  set_name("resumeSize.window");
  set_title("Résumé size & spacing");
  set_modal(true);
  set_resizable(false);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  addStyleClass(*this, "paper");
  auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  sheet->set_border_width(22);
  // The border takes 22 on both sides, so the content asks for 44 less than the sheet's 490.
  sheet->set_size_request(490 - 44, -1);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->pack_start(*makeLabel("Résumé size & spacing", AppTheme::display(24, FontWeight::semibold), "ink"), false, false);
  header->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  close_.set_name("resumeSize.close");
  close_.set_label("Close");
  close_.signal_clicked().connect([this] { dismiss_(); });
  header->pack_start(close_, false, false);
  sheet->pack_start(*header, false, false);
  sheet->pack_start(*sizeNote("One page by default. Increase the allowed length for this résumé without changing your "
                              "uploaded master.",
                              12),
                    false, false);
  auto* percentLabel = makeLabel("Length increase (%)", AppTheme::body(13, FontWeight::semibold), "ink");
  percentLabel->set_halign(Gtk::ALIGN_START);
  sheet->pack_start(*percentLabel, false, false);
  percent_.set_name("resumeSize.percent");
  percent_.set_placeholder_text("0");
  percent_.set_text("0");
  // Connected after the first set_text, so render() doesn't run on a half-built sheet. From then
  // on each edit recalculates the page limit in the summary.
  percent_.signal_changed().connect([this] { render(); });
  percent_.signal_activate().connect([this] { spawn(apply()); });
  sheet->pack_start(percent_, false, false);
  sheet->pack_start(*sizeNote("0 = one page · 1–200 = growth above your uploaded résumé. A two-page upload with 50% "
                              "allows up to three pages.",
                              11),
                    false, false);
  summary_.set_name("resumeSize.summary");
  styleLabel(summary_, AppTheme::body(13, FontWeight::semibold), "ink");
  summary_.set_halign(Gtk::ALIGN_START);
  // Keeps show_all() from revealing the label; render() decides when it is visible. The error,
  // spinner and progress widgets follow the same rule.
  summary_.set_no_show_all(true);
  sheet->pack_start(summary_, false, false);
  auto* spacingRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  spacing_.set_name("resumeSize.originalSpacing");
  spacingRow->pack_start(spacing_, false, false);
  spacingRow->pack_start(*makeLabel("Use original spacing", AppTheme::body(12), "ink"), false, false);
  sheet->pack_start(*spacingRow, false, false);
  sheet->pack_start(*sizeNote("Keep all points using the uploaded résumé’s margins and spacing. If they still exceed "
                              "the page limit, increase the length; points won’t be removed automatically. PDF "
                              "layouts are matched from the upload.",
                              11),
                    false, false);
  sheet->pack_start(*sizeNote("Spacing changes render directly. Length changes with standard spacing use AI. Your "
                              "human corrections are preserved, and you can Undo or Redo in Edit résumé.",
                              11),
                    false, false);
  error_.set_name("resumeSize.error");
  styleLabel(error_, AppTheme::body(12), "coral-text");
  error_.set_line_wrap(true);
  error_.set_xalign(0);
  error_.set_no_show_all(true);
  sheet->pack_start(error_, false, false);
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  spinner_.set_no_show_all(true);
  footer->pack_start(spinner_, false, false);
  progress_.set_text("Updating résumé…");
  progress_.set_no_show_all(true);
  footer->pack_start(progress_, false, false);
  footer->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  apply_.set_name("resumeSize.apply");
  apply_.set_label("Update résumé");
  addStyleClass(apply_, "suggested-action");
  apply_.signal_clicked().connect([this] { spawn(apply()); });
  footer->pack_start(apply_, false, false);
  sheet->pack_start(*footer, false, false);
  add(*sheet);

  // Runs ahead of the default handler, and returning true keeps GTK from destroying a window that
  // its opener owns. While an update runs the request is ignored, as it is for Escape below and
  // for the disabled Close button.
  signal_delete_event().connect(
      [this](GdkEventAny*) {
        if (!shared_->busy) dismiss_();
        return true;
      },
      false);
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        if (!shared_->busy) dismiss_();
        return true;
      },
      false);
  show_all();
  // Must follow show_all(), and puts the sheet in its loading state: no summary, with the switch
  // and the update button disabled.
  render();
  loadTask_ = spawnHolding(service_, load(shared_, service_, job_));
}

ResumeSizeView::~ResumeSizeView() {
  // Cleared before the cancel, so a coroutine that still resumes finds no view. A running apply()
  // is not cancelled: its documents still reach `onUpdated`.
  shared_->view = nullptr;
  if (loadTask_) loadTask_->cancel();
}

// Static, so it can't touch the window except through `shared->view`, which it tests after the
// wait.
Task<void> ResumeSizeView::load(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service, Job job) {
  std::optional<ResumeEditorState> loaded;
  std::optional<std::string> failure;
  try {
    loaded = co_await service->loadResumeEditor(job);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  shared->loading = false;
  if (loaded) {
    // Stored before the widgets are filled, because set_text can fire the changed signal and with
    // it render(), which reads this state.
    shared->state = std::move(loaded);
    if (auto* view = shared->view) {
      view->percent_.set_text(shared->state->pageGrowthPercent ? std::to_string(*shared->state->pageGrowthPercent) : "0");
      view->spacing_.set_active(shared->state->useOriginalSpacing.value_or(false));
    }
  } else {
    // The state stays empty after a failure, so apply() keeps returning at once and the sheet can
    // just show the error and be closed.
    shared->error = std::move(failure);
  }
  if (shared->view) shared->view->render();
}

Task<void> ResumeSizeView::apply() {
  // Held by the coroutine itself, so the record is still there if the window is destroyed during
  // the wait.
  auto shared = shared_;
  if (shared->busy || !shared->state) co_return;
  const auto percent = resume_rules::sizePercent(percent_.get_text().raw());
  // Text that gives no number, a negative one or one above the limit shows an error and sends
  // nothing; busy is not yet set, so the user can correct it directly.
  if (!percent || *percent < 0 || *percent > resume_rules::kLargestPercent) {
    shared->error = resume_rules::kPercentError;
    render();
    co_return;
  }
  // Set and rendered before the wait, which disables the inputs and turns away a second click or
  // Enter.
  shared->busy = true;
  shared->error.reset();
  render();
  const bool originalSpacing = spacing_.get_active();
  // A copy, so the request works on one fixed state. Its points are sent as they were loaded; the
  // new values are the percent and the spacing.
  const ResumeEditorState state = *shared->state;
  const std::string action = resume_rules::sizeAction(originalSpacing, state.useOriginalSpacing);
  // Copied because the members may be gone after the wait; from there on the code uses locals and
  // the shared record.
  auto service = service_;
  auto onUpdated = onUpdated_;
  auto dismiss = dismiss_;
  std::optional<DocumentsResponse> documents;
  std::optional<std::string> failure;
  try {
    auto reply = co_await service->updateResumeEditor(job_, state, state.points, action, resume_rules::kSizeConditions,
                                                      *percent, originalSpacing);
    documents = std::move(reply.second);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Cleared on both outcomes, before any callback runs, so the sheet no longer refuses to close.
  shared->busy = false;
  if (documents) {
    onUpdated(std::move(*documents));
    // Tested after `onUpdated`, which runs even for a closed sheet and might itself have ended
    // this one.
    if (shared->view) dismiss();
    co_return;
  }
  shared->error = std::move(failure);
  if (shared->view) shared->view->render();
}

void ResumeSizeView::render() {
  const Shared& shared = *shared_;
  close_.set_sensitive(!shared.busy);
  percent_.set_sensitive(!shared.busy);
  summary_.set_visible(shared.state.has_value());
  if (shared.state) {
    // Worked out from the text as typed, not from the saved percent, so the summary previews the
    // limit before anything is sent.
    const auto limit = resume_rules::sizePageLimit(resume_rules::sizePercent(percent_.get_text().raw()),
                                                   shared.state->basePages);
    summary_.set_text(resume_rules::sizeSummary(shared.state->basePages, limit));
  }
  spacing_.set_sensitive(!shared.busy && shared.state.has_value());
  error_.set_visible(shared.error.has_value());
  error_.set_text(shared.error.value_or(""));
  spinner_.set_visible(shared.busy);
  spinner_.property_active() = shared.busy;
  progress_.set_visible(shared.busy);
  apply_.set_sensitive(!shared.busy && shared.state.has_value());
}

}  // namespace tavix
