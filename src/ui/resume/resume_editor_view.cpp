#include "ui/resume/resume_editor_view.h"

#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Button* symbolButton(Gtk::Button& button, const char* title, const char* symbol, const char* name) {
  button.set_name(name);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  if (symbol) row->pack_start(*makeSymbol(symbol, 12), false, false);
  row->pack_start(*makeLabel(title, AppTheme::body(11, FontWeight::semibold)), false, false);
  button.add(*row);
  return &button;
}

void wrapEditorLabel(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_max_width_chars(1);
  label.set_hexpand(true);
  label.set_xalign(0);
}

}  // namespace

ResumeEditorView::ResumeEditorView(std::string title, std::shared_ptr<ResumeEditorModel> model,
                                   std::function<void()> onClose)
    : title_(std::move(title)), model_(std::move(model)), onClose_(std::move(onClose)) {
  set_name("resumeEditor.window");
  set_title("Edit tailored résumé");
  set_modal(true);
  set_default_size(1040, 760);
  set_size_request(1040, 760);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  addStyleClass(*this, "canvas");
  auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);

  // Header.
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  header->set_border_width(18);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* heading = makeLabel("Edit tailored résumé", AppTheme::display(27, FontWeight::semibold), "ink");
  heading->set_halign(Gtk::ALIGN_START);
  titles->pack_start(*heading, false, false);
  auto* subtitle = makeLabel(title_, AppTheme::body(12), "muted-ink");
  subtitle->set_name("resumeEditor.title");
  subtitle->set_halign(Gtk::ALIGN_START);
  subtitle->set_lines(2);
  subtitle->set_line_wrap(true);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  titles->pack_start(*subtitle, false, false);
  header->pack_start(*titles, false, false);
  header->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  for (auto* button : {symbolButton(undo_, "Undo", "arrow.uturn.backward", "resumeEditor.undo"),
                       symbolButton(redo_, "Redo", "arrow.uturn.forward", "resumeEditor.redo"),
                       symbolButton(close_, "Close", nullptr, "resumeEditor.close")}) {
    button->set_valign(Gtk::ALIGN_START);
    header->pack_start(*button, false, false);
  }
  undo_.signal_clicked().connect([this] { startTask(model_->undo()); });
  redo_.signal_clicked().connect([this] { startTask(model_->redo()); });
  close_.signal_clicked().connect([this] { close(); });
  sheet->pack_start(*header, false, false);
  sheet->pack_start(*makeHairline(), false, false);

  // The points beside the saved PDF.
  auto* split = Gtk::make_managed<Gtk::Paned>(Gtk::ORIENTATION_HORIZONTAL);
  auto* pointsScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  pointsScroller->set_name("resumeEditor.points");
  pointsScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  pointsScroller->set_size_request(480, -1);
  points_.set_border_width(18);
  loadingSpinner_.set_size_request(14, 14);
  loadingRow_.pack_start(loadingSpinner_, false, false);
  loadingRow_.pack_start(*makeLabel("Loading your résumé points…", AppTheme::body(12), "muted-ink"), false, false);
  loadingRow_.set_name("resumeEditor.loading");
  retry_.set_name("resumeEditor.retry");
  retry_.set_label("Retry loading");
  retry_.set_halign(Gtk::ALIGN_START);
  retry_.signal_clicked().connect([this] { startTask(model_->load()); });
  pointsScroller->add(points_);
  split->pack1(*pointsScroller, true, false);

  auto* pdfPane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  pdfPane->set_name("resumeEditor.pdfPane");
  pdfPane->set_size_request(300, -1);
  pdfPane->set_border_width(16);
  addStyleClass(*pdfPane, "signal-soft");
  auto* pdfHeading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* saved = makeLabel("SAVED PDF", AppTheme::body(9, FontWeight::bold), "ink");
  addStyleClass(*saved, trackingClass(0.8));
  pdfHeading->pack_start(*saved, false, false);
  pdfHeading->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  version_.set_name("resumeEditor.version");
  styleLabel(version_, AppTheme::body(10), "muted-ink");
  pdfHeading->pack_start(version_, false, false);
  pdfPane->pack_start(*pdfHeading, false, false);
  pdf_.set_name("resumeEditor.pdf");
  pdf_.set_vexpand(true);
  pdfPane->pack_start(pdf_, true, true);
  pdfPlaceholder_.set_name("resumeEditor.pdfPlaceholder");
  pdfPlaceholder_.set_text("Your saved PDF will appear here.");
  styleLabel(pdfPlaceholder_, AppTheme::body(12), "muted-ink");
  pdfPlaceholder_.set_vexpand(true);
  pdfPane->pack_start(pdfPlaceholder_, true, true);
  pdfNote_.set_name("resumeEditor.pdfNote");
  styleLabel(pdfNote_, AppTheme::body(10), "muted-ink");
  wrapEditorLabel(pdfNote_);
  pdfPane->pack_start(pdfNote_, false, false);
  split->pack2(*pdfPane, true, false);
  split->set_position(620);
  sheet->pack_start(*split, true, true);
  sheet->pack_start(*makeHairline(), false, false);

  // Footer.
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  footer->set_border_width(16);
  auto* conditionsHeading = makeLabel("Tailoring conditions · optional", AppTheme::body(11, FontWeight::semibold), "ink");
  conditionsHeading->set_halign(Gtk::ALIGN_START);
  footer->pack_start(*conditionsHeading, false, false);
  auto* conditionsFrame = Gtk::make_managed<Gtk::ScrolledWindow>();
  conditionsFrame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  conditionsFrame->set_size_request(-1, 52);
  addStyleClass(*conditionsFrame, "resume-editor-field");
  conditions_.set_name("resumeEditor.conditions");
  conditions_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  conditions_.set_border_width(6);
  addStyleClass(conditions_, AppTheme::fontClass(AppTheme::body(11)));
  conditions_.get_buffer()->signal_changed().connect([this] {
    if (!syncing_) model_->setConditions(conditions_.get_buffer()->get_text());
  });
  conditionsFrame->add(conditions_);
  footer->pack_start(*conditionsFrame, false, false);
  errorRow_.set_name("resumeEditor.errorRow");
  auto* errorSymbol = makeSymbol("exclamationmark.circle.fill", 12);
  errorSymbol->set_valign(Gtk::ALIGN_START);
  addStyleClass(*errorSymbol, "resume-editor-error");
  errorRow_.pack_start(*errorSymbol, false, false);
  error_.set_name("resumeEditor.error");
  styleLabel(error_, AppTheme::body(11, FontWeight::medium), "resume-editor-error");
  wrapEditorLabel(error_);
  errorRow_.pack_start(error_, true, true);
  footer->pack_start(errorRow_, false, false);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  busySpinner_.set_size_request(12, 12);
  actions->pack_start(busySpinner_, false, false);
  message_.set_name("resumeEditor.message");
  styleLabel(message_, AppTheme::body(10), "muted-ink");
  wrapEditorLabel(message_);
  actions->pack_start(message_, true, true, 0);
  actions->pack_start(*Gtk::make_managed<Gtk::Box>(), false, false, 6);
  symbolButton(ai_, "Update with AI", "sparkles", "resumeEditor.ai");
  ai_.signal_clicked().connect([this] { startTask(model_->update("ai")); });
  actions->pack_start(ai_, false, false);
  symbolButton(save_, "Update résumé", nullptr, "resumeEditor.save");
  addStyleClass(save_, "resume-editor-save");
  save_.signal_clicked().connect([this] { startTask(model_->update("manual")); });
  actions->pack_start(save_, false, false);
  footer->pack_start(*actions, false, false);
  sheet->pack_start(*footer, false, false);
  add(*sheet);

  signal_delete_event().connect(sigc::mem_fun(*this, &ResumeEditorView::onDelete), false);
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        if (!model_->busy() && !model_->dirty()) onClose_();
        return true;
      },
      false);
  changed_ = model_->changed().connect([this] {
    if (pendingRender_.connected()) return;
    pendingRender_ = Glib::signal_idle().connect([this] {
      render();
      return false;
    });
  });
  show_all();
  render();
  // The sheet's own load: it ends with the sheet.
  loadTask_ = spawnHolding(model_, model_->load());
}

ResumeEditorView::~ResumeEditorView() {
  if (loadTask_) loadTask_->cancel();
  changed_.disconnect();
  pendingRender_.disconnect();
}

void ResumeEditorView::startTask(Task<void> task) { spawnHolding(model_, std::move(task)); }

Gtk::TextView* ResumeEditorView::pointEditor(const std::string& id) {
  auto found = editors_.find(id);
  return found == editors_.end() ? nullptr : found->second;
}

bool ResumeEditorView::onDelete(GdkEventAny*) {
  // Interactive dismissal is refused while a call runs or edits are unsaved.
  if (!model_->busy() && !model_->dirty()) onClose_();
  return true;
}

void ResumeEditorView::close() {
  if (!model_->dirty()) {
    onClose_();
    return;
  }
  discard_ = std::make_unique<Gtk::MessageDialog>(*this, "Discard unsaved résumé edits?", false, Gtk::MESSAGE_QUESTION,
                                                  Gtk::BUTTONS_NONE, true);
  discard_->set_name("resumeEditor.discard");
  discard_->set_secondary_text("Your last saved PDF will be kept.");
  discard_->add_button("Keep editing", Gtk::RESPONSE_CANCEL);
  auto* discardButton = discard_->add_button("Discard edits", Gtk::RESPONSE_ACCEPT);
  discardButton->get_style_context()->add_class("destructive-action");
  discard_->set_default_response(Gtk::RESPONSE_CANCEL);
  discard_->signal_response().connect([this](int response) {
    Glib::signal_idle().connect_once([this] { discard_.reset(); });
    discard_->hide();
    if (response == Gtk::RESPONSE_ACCEPT) onClose_();
  });
  discard_->show();
}

void ResumeEditorView::rebuildPoints() {
  std::vector<std::string> structure;
  for (const auto& point : model_->points()) {
    structure.push_back(point.id + "\n" + point.heading + "\n" + point.section);
  }
  const bool loaded = model_->state().has_value();
  structure.push_back(loaded ? "loaded" : "empty");
  if (structure == structure_) return;
  structure_ = std::move(structure);
  for (auto* child : points_.get_children()) points_.remove(*child);
  editors_.clear();
  if (!loaded) {
    points_.pack_start(loadingRow_, false, false);
    points_.pack_start(retry_, false, false);
  }
  const auto& points = model_->points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& point = points[i];
    if (i == 0 || point.heading != points[i - 1].heading) {
      auto* group = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      group->set_name("resumeEditor.group");
      if (i > 0) group->set_margin_top(12);
      auto* section = makeLabel(text::uppercased(point.section), AppTheme::body(9, FontWeight::bold), "muted-ink");
      addStyleClass(*section, trackingClass(0.8));
      section->set_halign(Gtk::ALIGN_START);
      group->pack_start(*section, false, false);
      auto* heading = makeLabel(point.heading, AppTheme::body(13, FontWeight::semibold), "ink");
      heading->set_halign(Gtk::ALIGN_START);
      group->pack_start(*heading, false, false);
      points_.pack_start(*group, false, false);
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* number = makeLabel(std::to_string(i + 1), AppTheme::body(10, FontWeight::semibold), "muted-ink");
    number->set_size_request(20, -1);
    number->set_valign(Gtk::ALIGN_START);
    number->set_margin_top(10);
    number->set_xalign(0);
    row->pack_start(*number, false, false);
    auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
    frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    frame->set_size_request(-1, 94);
    addStyleClass(*frame, "resume-editor-field");
    auto* editor = Gtk::make_managed<Gtk::TextView>();
    editor->set_name("resumeEditor." + point.id);
    editor->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    editor->set_border_width(8);
    addStyleClass(*editor, AppTheme::fontClass(AppTheme::body(12)));
    editor->get_accessible()->set_name(point.heading + ", point " + std::to_string(i + 1));
    editor->get_buffer()->set_text(point.text);
    const std::string id = point.id;
    editor->get_buffer()->signal_changed().connect([this, editor, id] {
      if (!syncing_) model_->edit(id, editor->get_buffer()->get_text());
    });
    frame->add(*editor);
    row->pack_start(*frame, true, true);
    points_.pack_start(*row, false, false);
    editors_[point.id] = editor;
  }
  points_.show_all();
}

void ResumeEditorView::render() {
  pendingRender_.disconnect();
  const ResumeEditorModel& model = *model_;
  rebuildPoints();
  const bool loaded = model.state().has_value();
  loadingRow_.set_visible(!loaded && model.busy());
  loadingSpinner_.property_active() = !loaded && model.busy();
  retry_.set_visible(!loaded && !model.busy());
  syncing_ = true;
  for (const auto& point : model.points()) {
    auto* editor = pointEditor(point.id);
    if (editor && editor->get_buffer()->get_text() != point.text) editor->get_buffer()->set_text(point.text);
    if (editor) editor->set_sensitive(!model.busy());
  }
  if (conditions_.get_buffer()->get_text() != model.conditions()) conditions_.get_buffer()->set_text(model.conditions());
  syncing_ = false;
  conditions_.set_sensitive(!model.busy());

  version_.set_visible(loaded);
  if (loaded) {
    version_.set_text("Version " + std::to_string(model.state()->versionNumber) + " of " +
                      std::to_string(model.state()->totalVersions));
  }
  const auto& preview = model.previewPath();
  // A save may write the new PDF under the old path: a new saved revision reads the file again.
  const std::string revision = loaded ? model.state()->revision : std::string();
  if (preview != pdf_.path()) {
    pdf_.show(preview);
  } else if (revision != shownRevision_ && !shownRevision_.empty()) {
    pdf_.reload();
  }
  shownRevision_ = revision;
  pdf_.set_visible(preview.has_value());
  pdfPlaceholder_.set_visible(!preview.has_value());
  pdfNote_.set_text(model.dirty() ? "Save your edits to refresh this preview."
                                  : "The preview, downloads, and résumé attachment use this saved version.");

  undo_.set_sensitive(model.canUndo());
  redo_.set_sensitive(model.canRedo());
  close_.set_sensitive(!model.busy());
  errorRow_.set_visible(model.error().has_value());
  error_.set_text(model.error().value_or(""));
  busySpinner_.set_visible(model.busy());
  busySpinner_.property_active() = model.busy();
  message_.set_text(model.message());
  ai_.set_sensitive(model.canUseAI());
  save_.set_sensitive(model.canSave());
}

}  // namespace tavix
