/*
 * Edits target roles and skill keywords in a GTK sheet whose working copy lives in a separate
 * shared state object. Keystrokes flow from the widgets into the state, and the state's change
 * signal schedules render(), which updates the count, button, spinner and error but never writes
 * back into the text fields. Saving first awaits the service; only on success are the search
 * drafts replaced, the preferences saved and the sheet dismissed. Because the save task holds the
 * state and not the widget, the destructor has to cut the links between them.
 */
#include "ui/directory/discovery_roles_editor.h"

#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "ui/theme/app_theme.h"

namespace tavix {

// Each pass takes the piece up to the next delimiter. "iOS, Android\r\n\nQA" yields "iOS",
// "Android" and "QA": the gaps between \r, \n and \n are empty pieces and are dropped.
std::vector<std::string> discoveryRoles(std::string_view draft) {
  std::vector<std::string> roles;
  std::size_t start = 0;
  // A delimiter in last place moves start to draft.size(), which substr still accepts and returns
  // as an empty piece. The loop ends through the break once no delimiter is left.
  while (start <= draft.size()) {
    const std::size_t end = draft.find_first_of("\n\r,", start);
    const auto piece = text::trimmedView(draft.substr(start, end == std::string_view::npos ? draft.npos : end - start));
    if (!piece.empty()) roles.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return roles;
}

std::string discoveryRoleCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " role" : " roles");
}

DiscoveryRolesEditorState::DiscoveryRolesEditorState(std::shared_ptr<DesktopService> service,
                                                     std::function<void()> dismiss)
    : service_(std::move(service)), dismiss_(std::move(dismiss)) {}

// A non-empty stored draft wins over initialRoles, so roles typed earlier are not overwritten.
// Skills come from the stored draft alone.
void DiscoveryRolesEditorState::fill(const std::vector<std::string>& initialRoles) {
  const std::string& stored = service_->searchRolesDraft.get();
  if (!stored.empty()) {
    draft = stored;
  } else {
    std::string joined;
    for (std::size_t i = 0; i < initialRoles.size(); ++i) joined += (i ? "\n" : "") + initialRoles[i];
    draft = joined;
  }
  skills = service_->searchSkillsDraft.get();
}

bool DiscoveryRolesEditorState::canSave() const { return !isSaving.get() && !discoveryRoles(draft.get()).empty(); }

// Does not check canSave() itself; the caller must. The object has to be owned by a shared_ptr, or
// shared_from_this() throws.
void DiscoveryRolesEditorState::save() {
  // Set before the task starts, so a second click finds canSave() false.
  isSaving = true;
  errorMessage = std::nullopt;
  spawnHolding(shared_from_this(), saving());
}

Task<void> DiscoveryRolesEditorState::saving() {
  std::optional<std::string> failure;
  try {
    co_await service_->saveDiscoveryRoles(discoveryRoles(draft.get()));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // On failure the search drafts stay untouched and the sheet stays open with its text. Clearing
  // isSaving makes another attempt possible.
  if (failure) {
    errorMessage = failure;
    isSaving = false;
    co_return;
  }
  std::string joined;
  const auto roles = discoveryRoles(draft.get());
  // Rejoining the parsed roles normalises the draft to one role per line: "iOS, QA" is stored as
  // "iOS" and "QA" on separate lines.
  for (std::size_t i = 0; i < roles.size(); ++i) joined += (i ? "\n" : "") + roles[i];
  service_->searchRolesDraft = joined;
  service_->searchSkillsDraft = skills.get();
  service_->saveSearchPreferences();
  // Empty once the sheet has called forgetDismiss(), in which case the save simply ends here.
  if (dismiss_) dismiss_();
}

// The state gets a copy of dismiss and the member then takes the original by move. This depends on
// state_ being declared before dismiss_; swapped, the state would receive a moved-from function.
DiscoveryRolesEditor::DiscoveryRolesEditor(std::shared_ptr<DesktopService> service,
                                           std::vector<std::string> initialRoles, std::function<void()> dismiss)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18),
      state_(std::make_shared<DiscoveryRolesEditorState>(std::move(service), dismiss)),
      dismiss_(std::move(dismiss)) {
  set_name("discovery.rolesEditor");
  set_border_width(24);
  // The border takes 24 on each side, so 48 comes off both dimensions: 472 by 422.
  set_size_request(kWidth - 48, kHeight - 48);
  addStyleClass(*this, "canvas");

  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* title = makeLabel("Target roles & skills", AppTheme::display(24, FontWeight::semibold), "ink");
  title->set_xalign(0);
  heading->pack_start(*title, false, false);
  auto* intro = makeWrappedLabel(
      "Enter one role per line. Tavix turns these into local regex patterns; discovery does not call an LLM.",
      AppTheme::body(11), "muted-ink", 60);
  intro->set_xalign(0);
  heading->pack_start(*intro, false, false);
  pack_start(*heading, false, false);

  auto* editorScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  editorScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  addStyleClass(*editorScroller, "text-editor");
  editor_.set_name("discovery.roles");
  editor_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  editor_.set_border_width(10);
  addStyleClass(editor_, "text-editor");
  addStyleClass(editor_, AppTheme::fontClass(AppTheme::body(13, FontWeight::medium)));
  editorScroller->add(editor_);
  pack_start(*editorScroller, true, true);

  skills_.set_name("jobs.skill-keywords");
  skills_.set_placeholder_text("Optional skills: Python, SQL, AWS");
  pack_start(skills_, false, false);
  auto* skillsNote = makeLabel("Skill keywords filter latest-job matches; your résumé is used for ranking.",
                               AppTheme::body(10), "muted-ink");
  skillsNote->set_xalign(0);
  pack_start(*skillsNote, false, false);

  styleLabel(error_, AppTheme::body(10, FontWeight::semibold), "coral-text");
  error_.set_name("discovery.rolesError");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  // Keeps a parent's show_all() from revealing an empty error label; render() decides its
  // visibility.
  error_.set_no_show_all(true);
  pack_start(error_, false, false);

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  styleLabel(count_, AppTheme::body(9, FontWeight::semibold), "muted-ink");
  footer->pack_start(count_, false, false);
  cancel_.set_label("Cancel");
  cancel_.set_name("discovery.cancelRoles");
  cancel_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(cancel_, "plain-button");
  // pack_end fills from the far edge, so Save sits outermost and Cancel beside it.
  footer->pack_end(save_, false, false);
  footer->pack_end(cancel_, false, false);
  auto* saveRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 7);
  spinner_.set_no_show_all(true);
  saveRow->pack_start(spinner_, false, false);
  saveRow->pack_start(*makeLabel("Save search options", AppTheme::body(10, FontWeight::bold)), false, false);
  save_.add(*saveRow);
  save_.set_name("discovery.saveRoles");
  addStyleClass(save_, "capsule-button");
  pack_start(*footer, false, false);

  // The fields are filled before the change handlers are connected, so this initial text is not
  // written back into the state as an edit.
  state_->fill(initialRoles);
  editor_.get_buffer()->set_text(state_->draft.get());
  skills_.set_text(state_->skills.get());
  editor_.get_buffer()->signal_changed().connect([this] {
    if (writing_) return;
    state_->draft = editor_.get_buffer()->get_text();
  });
  skills_.signal_changed().connect([this] {
    if (writing_) return;
    state_->skills = skills_.get_text();
  });
  cancel_.signal_clicked().connect([this] {
    if (dismiss_) dismiss_();
  });
  save_.signal_clicked().connect([this] {
    // Checked again at the click, because the button's sensitivity is updated only at the next
    // idle render.
    if (state_->canSave()) state_->save();
  });
  // Several changes in a row, such as errorMessage and isSaving after a failure, share one idle
  // render. Returning false removes the idle source, so the next change can schedule a new one.
  changed_ = state_->objectWillChange().connect([this] {
    if (pendingRender_.connected()) return;
    pendingRender_ = Glib::signal_idle().connect([this] {
      render();
      return false;
    });
  });
  render();
}

DiscoveryRolesEditor::~DiscoveryRolesEditor() {
  // Both handlers capture this and the state may outlive the widget during a save, so a connection
  // left in place would call into a destroyed object.
  changed_.disconnect();
  pendingRender_.disconnect();
  state_->forgetDismiss();
}

void DiscoveryRolesEditor::render() {
  const auto roles = discoveryRoles(state_->draft.get());
  count_.set_text(discoveryRoleCount(roles.size()));
  save_.set_sensitive(state_->canSave());
  if (state_->isSaving.get()) {
    spinner_.show();
    spinner_.start();
  } else {
    spinner_.stop();
    spinner_.hide();
  }
  const auto& error = state_->errorMessage.get();
  error_.set_text(error.value_or(""));
  error_.set_visible(error.has_value());
}

}  // namespace tavix
