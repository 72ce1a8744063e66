/*
 * Edits one saved password through a model that the widgets and the store share. Keystrokes and
 * the check button write into the model, and each change it reports leads to a single render on
 * the next idle turn, which copies the model back into the widgets. The password is loaded when
 * the view is mapped and cleared when it is unmapped, with loadedFor_ recording the account scope
 * it was loaded for. A change of account takes the same idle path, and render then loads again for
 * the new scope.
 */
#include "ui/account/workday_password_settings_view.h"

#include "answers/answer_scope.h"
#include "cloud/hosted_account_model.h"
#include "sites/workday_sign_in_site.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/scroll_into_view.h"
#include "vault/tavix_workday_credential_store.h"

namespace tavix {

namespace {

Gtk::Label* settingsLabel(const std::string& text, const ThemeFont& font, const char* colour = "ink") {
  return makeWrappedLabel(text, font, colour, 70);
}

}  // namespace

WorkdayPasswordSettings::WorkdayPasswordSettings(HostedAccountModel& account, std::function<void()> onSaved,
                                                 std::shared_ptr<WorkdayCredentialStoring> store,
                                                 std::optional<std::string> keyNote)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), account_(account), onSaved_(std::move(onSaved)) {
  // A keyNote passed in counts only together with a store; without one it is replaced by the note
  // for the default vault's key, read before the vault is moved away.
  if (!store) {
    auto vault = TavixWorkdayCredentialStore::makeDefault(&WorkdaySignInSite::credentialSite);
    keyNote = vaultKeyNote(vault->keyPlace());
    store = std::move(vault);
  }
  model_ = std::make_shared<WorkdayPasswordSettingsModel>(std::move(store));
  set_name("onboarding.workdayPasswordSettings");

  pack_start(*settingsLabel("Workday password", AppTheme::body(10, FontWeight::semibold)), false, false);
  password_.set_name("onboarding.workdayPassword");
  password_.set_placeholder_text("Workday password");
  password_.set_visibility(false);
  password_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  password_.set_size_request(-1, 42);
  password_.signal_changed().connect([this] {
    // render sets the entry itself, which emits this signal too; syncing_ keeps such a change from
    // being written back to the model.
    if (!syncing_) model_->password = password_.get_text().raw();
  });
  pack_start(password_, false, false);
  show_.set_name("onboarding.showWorkdayPassword");
  show_.signal_toggled().connect([this] {
    if (!syncing_) model_->visible = show_.get_active();
  });
  pack_start(show_, false, false);

  auto* checklist = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  checklist->set_name("onboarding.workdayPasswordRules");
  // The empty password serves only to obtain the labels; render later matches its results to these
  // rows by position.
  for (const auto& check : WorkdayPasswordRequirements::checks("")) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = makeSymbol("circle", 12);
    auto* label = makeLabel(check.label, AppTheme::body(10), "ink");
    row->pack_start(*image, false, false);
    row->pack_start(*label, false, false);
    checklist->pack_start(*row, false, false);
    checklist_.emplace_back(image, label);
  }
  pack_start(*checklist, false, false);
  pack_start(*settingsLabel("Used with your application email for Workday sign-in and new accounts. Saved employer "
                            "sign-ins are retained for existing accounts.",
                            AppTheme::body(10), "muted-ink"),
             false, false);
  save_.set_name("onboarding.saveWorkdayPassword");
  save_.set_halign(Gtk::ALIGN_START);
  save_.signal_clicked().connect([this] {
    const bool saved = model_->save(email_, scope());
    // The outcome shows under the button, which may sit at the bottom edge of the step.
    scrollIntoViewOnceShown(*status_);
    status_->queue_resize();
    if (saved && onSaved_) onSaved_();
  });
  pack_start(save_, false, false);
  status_ = settingsLabel("", AppTheme::body(10));
  status_->set_name("onboarding.workdayPasswordStatus");
  // Keeps the show_all below from revealing an empty status line; render alone decides when it
  // shows.
  status_->set_no_show_all(true);
  pack_start(*status_, false, false);
  pack_start(*settingsLabel("Stored only in Tavix’s encrypted local storage, separately from cloud Context and AI "
                            "prompts. Saving here does not change any employer’s existing password.",
                            AppTheme::body(10), "muted-ink"),
             false, false);
  if (keyNote) {
    auto* note = settingsLabel(*keyNote, AppTheme::body(10), "coral-text");
    note->set_name("onboarding.workdayPasswordKeyNote");
    pack_start(*note, false, false);
  }

  modelChanged_ = model_->objectWillChange().connect([this] { scheduleRender(); });
  accountChanged_ = account_.objectWillChange().connect([this] { scheduleRender(); });
  show_all();
  render();
}

WorkdayPasswordSettings::~WorkdayPasswordSettings() {
  // The connections go before the model is cleared, so that clearing cannot schedule a render on a
  // view being destroyed.
  modelChanged_.disconnect();
  accountChanged_.disconnect();
  pendingRender_.disconnect();
  model_->clear();
}

std::string WorkdayPasswordSettings::scope() const { return accountScope(account_.cloudAIURL(), account_.accountSubject()); }

void WorkdayPasswordSettings::setEmail(std::string email) {
  email_ = std::move(email);
  // The save button depends on the e-mail, which is no part of the model, so no model signal would
  // bring the change on screen.
  render();
}

void WorkdayPasswordSettings::on_map() {
  Gtk::Box::on_map();
  // on_unmap dropped the password, so every mapping loads it anew for the account of that moment.
  loadedFor_ = scope();
  model_->load(*loadedFor_);
  render();
}

void WorkdayPasswordSettings::on_unmap() {
  model_->clear();
  // With no scope recorded, a render while the view is hidden cannot load the password again.
  loadedFor_.reset();
  render();
  Gtk::Box::on_unmap();
}

void WorkdayPasswordSettings::scheduleRender() {
  // Several changes in one turn share one pending render.
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void WorkdayPasswordSettings::render() {
  pendingRender_.disconnect();
  // A change of account while the step is shown loads the new account's shared sign-in.
  if (loadedFor_ && *loadedFor_ != scope()) {
    loadedFor_ = scope();
    model_->load(*loadedFor_);
  }
  syncing_ = true;
  const std::string& password = model_->password.get();
  // After a keystroke both texts are already equal; setting the entry regardless would disturb the
  // cursor.
  if (password_.get_text().raw() != password) password_.set_text(password);
  password_.set_visibility(model_->visible.get());
  show_.set_active(model_->visible.get());
  syncing_ = false;
  const auto checks = WorkdayPasswordRequirements::checks(password);
  // The double bound keeps the index inside both lists should their lengths differ.
  for (std::size_t i = 0; i < checks.size() && i < checklist_.size(); ++i) {
    auto* image = checklist_[i].first;
    image->set_from_icon_name(AppTheme::symbol(checks[i].met ? "checkmark.circle.fill" : "circle"),
                              Gtk::ICON_SIZE_MENU);
    auto style = image->get_style_context();
    style->remove_class(checks[i].met ? "muted-ink" : "signal-text");
    style->add_class(checks[i].met ? "signal-text" : "muted-ink");
  }
  // Only the presence of "@" is tested here: "ana" leaves the button insensitive, while "ana@"
  // passes this half of the condition.
  save_.set_sensitive(model_->canSave() && email_.find('@') != std::string::npos);
  const auto& message = model_->message.get();
  status_->set_text(message.value_or(""));
  status_->set_visible(message.has_value());
}

}  // namespace tavix
