/*
 * Draws the applicant context from the service's state and turns clicks into service calls. A
 * published change schedules one idle render(), which compares the state with shape_, the state
 * the body was last built from. A difference rebuilds the body; otherwise the existing editors and
 * the note are refreshed in place, and the buttons follow in both cases. The body's widgets belong
 * to their containers, so the raw pointers to them hold just until the next rebuild. The save runs
 * as a coroutine and reaches the panel again through a weak pointer.
 */
#include "ui/context/context_panel.h"

#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "ui/context/context_editors.h"
#include "ui/context/context_quick_add_card.h"
#include "ui/context/context_rules.h"
#include "ui/context/workday_context_card.h"
#include "ui/copilot/panel_pieces.h"
#include "ui/copilot/plan_metric.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {


Gtk::Label* panelEyebrow(const std::string& text, double tracking) {
  auto* label = makeLabel(text, AppTheme::body(9, FontWeight::bold), "ink");
  label->set_xalign(0);
  addStyleClass(*label, trackingClass(tracking));
  return label;
}

Gtk::Label* wrappedNote(const std::string& text, double size) {
  return panel_pieces::wrapLeading(makeLabel(text, AppTheme::body(size), "muted-ink"));
}

// Awaits the save and leaves edit mode when it ended well, unless the panel is gone by then.
Task<void> saveAndLeaveEditing(std::shared_ptr<DesktopService> service, std::weak_ptr<ContextPanel*> panel,
                               std::function<void()> leave) {
  co_await service->saveContextChanges();
  // The callback holds the panel's bare pointer, so the weak pointer is tested first. The
  // service's message is the verdict on the save: unless it counts as a saved message, edit mode
  // stays on.
  if (panel.lock() && context_rules::isSavedMessage(service->contextMessage.get())) leave();
}

}  // namespace

// The panel is the lasting owner of self_, so weak pointers made from it expire when the panel is
// destroyed. The first render() builds the body in any case, since shape_ is still empty; it comes
// after show_all() because it decides which buttons and cards stay visible.
ContextPanel::ContextPanel(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser)
    : service_(std::move(service)), browser_(std::move(browser)), self_(std::make_shared<ContextPanel*>(this)) {
  set_name("contextPanel");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_border_width(16);
  column_.pack_start(*buildHeader(), false, false);
  quickAdd_ = std::make_unique<ContextQuickAddCard>(service_, false);
  quickAdd_->set_no_show_all(true);
  workday_ = std::make_unique<WorkdayContextCard>(browser_, "");
  workday_->set_no_show_all(true);
  column_.pack_start(counters_, false, false);
  column_.pack_start(*quickAdd_, false, false);
  column_.pack_start(*workday_, false, false);
  body_.set_name("contextPanel.body");
  column_.pack_start(body_, false, false);
  add(column_);
  serviceChanged_ = service_->objectWillChange().connect([this] { scheduleRender(); });
  show_all();
  render();
}

// The service is shared and can outlive the panel, and both handlers hold the panel's bare
// pointer.
ContextPanel::~ContextPanel() {
  pendingRender_.disconnect();
  serviceChanged_.disconnect();
}

Gtk::Widget* ContextPanel::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_name("contextPanel.header");
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  titles->pack_start(*panelEyebrow("APPLICANT CONTEXT", 1.2), false, false);
  auto* subtitle = makeLabel("Reusable across every application", AppTheme::body(9), "muted-ink");
  subtitle->set_xalign(0);
  titles->pack_start(*subtitle, false, false);
  header->pack_start(*titles, true, true);

  edit_.set_name("contextPanel.edit");
  auto* editContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  editContent->pack_start(*makeSymbol("pencil", 12), false, false);
  editContent->pack_start(*makeLabel("Edit", AppTheme::body(9, FontWeight::semibold)), false, false);
  edit_.add(*editContent);
  addStyleClass(edit_, "capsule-button");
  edit_.set_valign(Gtk::ALIGN_START);
  edit_.signal_clicked().connect([this] { setEditing(true); });
  cancel_.set_name("contextPanel.cancel");
  cancel_.add(*makeLabel("Cancel", AppTheme::body(9, FontWeight::semibold), "coral-text"));
  addStyleClass(cancel_, "secondary-button");
  cancel_.set_valign(Gtk::ALIGN_START);
  cancel_.set_no_show_all(true);
  // The drafts go first because setEditing() renders at once, and the rebuilt editors read
  // whatever draft the service then holds.
  cancel_.signal_clicked().connect([this] {
    service_->discardContextChanges();
    setEditing(false);
  });
  refresh_.set_name("contextPanel.refresh");
  refresh_.add(*makeSymbol("arrow.clockwise", 11));
  refresh_.get_accessible()->set_name("Refresh Context");
  addStyleClass(refresh_, "round-button");
  addStyleClass(refresh_, "paper-fill");
  refresh_.set_valign(Gtk::ALIGN_START);
  refresh_.signal_clicked().connect([this] { spawnHolding(service_, service_->refreshContext()); });
  header->pack_start(edit_, false, false);
  header->pack_start(cancel_, false, false);
  header->pack_start(refresh_, false, false);
  edit_.show_all();
  // The panel's show_all() passes over this button together with its content, so the label has to
  // be shown here or the button would later appear empty.
  cancel_.get_child()->show();
  return header;
}

void ContextPanel::appear() {
  search_.clear();
  profileExpanded_ = true;
  isEditing_ = false;
  // The search text and the expander's state are not part of Shape, so shape_ is emptied to make
  // render() rebuild with their new values.
  shape_.reset();
  render();
  if (!service_->context.get()) spawnHolding(service_, service_->refreshContext());
}

// Several changes in a row share one idle callback. It runs from the main loop, after the code
// that announced the change has returned, and so reads the finished values.
void ContextPanel::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void ContextPanel::setEditing(bool editing) {
  isEditing_ = editing;
  render();
}

void ContextPanel::render() {
  pendingRender_.disconnect();
  const auto& cloud = service_->cloudAccount();
  Shape shape{service_->context.get(), service_->isContextLoading.get(), isEditing_, cloud && cloud->connected()};
  // Edit mode cannot outlast the context: when there is none, both the flag and the shape fall
  // back to viewing.
  if (!shape.context) shape.editing = isEditing_ = false;
  // The context is compared by value. If a reload starts while a context is shown, loading turns
  // true and the body is rebuilt, and again when it turns false; edits survive because the drafts
  // are in the service. A change of just the message or the saving flag takes the other branch,
  // which keeps the widgets and with them focus and cursor.
  if (shape_ != shape) {
    // Stored first, as rebuildBody() reads the context and the loading flag from it.
    shape_ = shape;
    rebuildBody();
  } else {
    for (auto* editor : profileEditors_) editor->refresh();
    for (auto* editor : answerEditors_) editor->refresh();
    renderNote();
  }
  // Comes last, since a rebuild may just have created the Save and import buttons.
  renderButtons();
}

// Empties the body and builds it again from shape_. The pointers into the old content are nulled
// straight after clearing, because the other methods take a null pointer to mean that the part is
// absent.
void ContextPanel::rebuildBody() {
  body_.clear();
  counters_.clear();
  searchField_ = nullptr;
  snapshot_ = nullptr;
  answers_ = nullptr;
  noteSlot_ = nullptr;
  note_ = nullptr;
  emptyAnswers_ = nullptr;
  import_ = nullptr;
  save_ = nullptr;
  saveSymbol_ = nullptr;
  saveSpinner_ = nullptr;
  profileEditors_.clear();
  answerEditors_.clear();
  const auto& context = shape_->context;
  quickAdd_->set_visible(context.has_value());
  quickAdd_->setContextIsBeingEdited(isEditing_);
  workday_->setProfileEmail(context_rules::profileEmail(context ? &*context : nullptr));
  workday_->set_visible(context.has_value());
  // Without a context the body is the loading row or the note, and the early return leaves the
  // editor lists empty and save_ and import_ null.
  if (!context) {
    if (shape_->loading) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
      row->set_name("contextPanel.loading");
      auto* spinner = Gtk::make_managed<Gtk::Spinner>();
      spinner->start();
      row->pack_start(*spinner, false, false);
      row->pack_start(*makeLabel("Loading private context…", AppTheme::body(10, FontWeight::medium), "ink"), false,
                      false);
      body_.append(row);
    } else {
      noteSlot_ = Gtk::make_managed<RebuiltBox>();
      body_.append(noteSlot_);
      renderNote();
    }
    body_.show_all();
    return;
  }

  auto* counters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  counters->set_name("contextPanel.counters");
  counters->set_homogeneous(true);
  for (const auto& counter : context_rules::counters(*context)) counters->pack_start(*panel_pieces::makeCountTile("contextPanel.counter", counter.value, counter.label,
                                                     AppTheme::display(21, FontWeight::semibold), 0.7,
                                                     "context-counter"),
                        true, true);
  counters_.append(counters);
  counters_.show_all();

  snapshot_ = Gtk::make_managed<Gtk::Expander>();
  snapshot_->set_name("contextPanel.profile");
  addStyleClass(*snapshot_, "context-snapshot");
  snapshot_->set_expanded(profileExpanded_);
  // Remembers what the user opened or closed, so that the next rebuild restores it.
  snapshot_->property_expanded().signal_changed().connect([this] {
    if (snapshot_) profileExpanded_ = snapshot_->get_expanded();
  });
  auto* snapshotLabel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  snapshotLabel->pack_start(*panelEyebrow("PROFILE SNAPSHOT", 1), true, true);
  auto* fieldCount = makeLabel(std::to_string(context->profileFields.size()), AppTheme::body(8, FontWeight::bold),
                               "muted-ink");
  fieldCount->set_name("contextPanel.profile.count");
  snapshotLabel->pack_start(*fieldCount, false, false);
  snapshotLabel->set_hexpand(true);
  snapshot_->set_label_widget(*snapshotLabel);
  snapshot_->set_label_fill(true);
  auto* profile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  profile->set_margin_top(8);
  profile->pack_start(*wrappedNote("This is the reusable source of truth. Changes are saved locally and used on "
                                   "future scans.",
                                   8),
                      false, false);
  for (const auto& field : context->profileFields) {
    auto* editor = Gtk::make_managed<ContextProfileEditor>(service_, field, isEditing_);
    profileEditors_.push_back(editor);
    profile->pack_start(*editor, false, false);
  }
  snapshot_->add(*profile);
  body_.append(snapshot_);

  auto* memory = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 9);
  memory->set_name("contextPanel.answers");
  auto* memoryHeader = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  memoryHeader->pack_start(*panelEyebrow("ANSWER MEMORY", 1), true, true);
  auto* badge = makeSignalPill("GLOBAL");
  badge->set_name("contextPanel.answers.badge");
  memoryHeader->pack_start(*badge, false, false);
  memory->pack_start(*memoryHeader, false, false);
  searchField_ = Gtk::make_managed<Gtk::Entry>();
  searchField_->set_name("contextPanel.search");
  searchField_->set_placeholder_text("Search questions");
  searchField_->get_accessible()->set_name("Search questions");
  addStyleClass(*searchField_, AppTheme::fontClass(AppTheme::body(9)));
  // Filled before the handler is connected, so restoring the search does not trigger a filter run;
  // the list is filled once by the call below.
  searchField_->set_text(search_);
  // Rebuilds the answers alone: a rebuild of the body would replace this entry and take the focus
  // away while typing.
  searchField_->signal_changed().connect([this] {
    search_ = searchField_->get_text();
    rebuildAnswers();
  });
  memory->pack_start(*searchField_, false, false);
  answers_ = Gtk::make_managed<RebuiltBox>(Gtk::ORIENTATION_VERTICAL, 9);
  memory->pack_start(*answers_, false, false);
  body_.append(memory);
  rebuildAnswers();

  if (shape_->connected && !isEditing_) {
    import_ = Gtk::make_managed<Gtk::Button>();
    import_->set_name("contextPanel.import");
    import_->add(*makeLabel("Import reviewed answers from this computer", AppTheme::body(10, FontWeight::semibold)));
    import_->signal_clicked().connect([this] { spawnHolding(service_, service_->importLegacyReviewedAnswers()); });
    body_.append(import_);
  }
  noteSlot_ = Gtk::make_managed<RebuiltBox>();
  body_.append(noteSlot_);
  // note_ was nulled above, so the message is drawn again in the new slot even if its text has not
  // changed.
  renderNote();
  if (isEditing_) {
    save_ = Gtk::make_managed<Gtk::Button>();
    save_->set_name("contextPanel.save");
    addStyleClass(*save_, "context-save");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    saveSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    saveSpinner_->set_no_show_all(true);
    saveSymbol_ = makeSymbol("checkmark.seal.fill", 14);
    saveSymbol_->set_no_show_all(true);
    row->pack_start(*saveSpinner_, false, false);
    row->pack_start(*saveSymbol_, false, false);
    row->pack_start(*makeLabel("Save Context Changes", AppTheme::body(10, FontWeight::semibold)), false, false);
    save_->add(*row);
    save_->signal_clicked().connect([this] { startSave(); });
    body_.append(save_);
  }
  body_.show_all();
}

// Filters the answers by search_ and creates an editor for each match. An edited answer that the
// search hides loses its editor but not its draft, which shows again when the answer next matches.
void ContextPanel::rebuildAnswers() {
  if (!answers_) return;
  answers_->clear();
  answerEditors_.clear();
  emptyAnswers_ = nullptr;
  const auto& context = service_->context.get();
  const auto filtered = context ? context_rules::filteredAnswers(*context, search_) : std::vector<ContextAnswer>{};
  for (const auto& answer : filtered) {
    auto* editor = Gtk::make_managed<ContextAnswerEditor>(service_, answer, isEditing_);
    answerEditors_.push_back(editor);
    answers_->append(editor);
  }
  if (filtered.empty()) {
    emptyAnswers_ = wrappedNote(context_rules::emptyAnswersText(search_), 9);
    emptyAnswers_->set_name("contextPanel.answers.empty");
    emptyAnswers_->set_margin_top(8);
    emptyAnswers_->set_margin_bottom(8);
    answers_->append(emptyAnswers_);
  }
  answers_->show_all();
}

void ContextPanel::renderNote() {
  if (!noteSlot_) return;
  const auto& message = service_->contextMessage.get();
  // An unchanged message keeps its widget. The look also depends on whether a context is loaded,
  // but a change of that alters the shape, and the rebuild has then nulled note_.
  if (note_ && message && note_->text() == *message) return;
  noteSlot_->clear();
  note_ = nullptr;
  if (!message) return;
  const auto look = context_rules::noteLook(*message, service_->context.get().has_value());
  note_ = Gtk::make_managed<StatusNote>(look.icon, *message, look.color);
  note_->set_name("contextPanel.note");
  noteSlot_->append(note_);
  noteSlot_->show_all();
}

// Derives the buttons' state from the service's flags and the mode. Cancel is locked during a
// save, so that it cannot discard the drafts while they are being saved, and Save needs a change
// to be enabled.
void ContextPanel::renderButtons() {
  const bool loaded = service_->context.get().has_value();
  const bool loading = service_->isContextLoading.get();
  const bool saving = service_->isSavingContext.get();
  edit_.set_visible(!isEditing_);
  cancel_.set_visible(isEditing_);
  edit_.set_sensitive(loaded && !loading);
  cancel_.set_sensitive(!saving);
  refresh_.set_sensitive(!loading);
  if (import_) import_->set_sensitive(!saving);
  if (save_) {
    const bool changed = service_->contextHasChanges();
    save_->set_sensitive(changed && !saving);
    setStyleClass(*save_, "changed", changed);
    saveSpinner_->set_visible(saving);
    if (saving) saveSpinner_->start();
    saveSymbol_->set_visible(!saving);
  }
}

// The bare pointer in the callback is used only after the coroutine has found its weak copy of
// self_ still alive.
void ContextPanel::startSave() {
  spawnHolding(service_, saveAndLeaveEditing(service_, self_, [this] { setEditing(false); }));
}

}  // namespace tavix
