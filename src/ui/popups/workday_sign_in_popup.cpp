/*
 * Builds a Workday sign-in or account-creation form from one request and hands the result to the
 * browser's prompts. The constructor fixes the mode (create or sign in, typed or shared
 * credential), lays out the matching widgets, fills them and only then connects their signals.
 * From there each edit, and each model change on a later idle turn, leads to render(), which sets
 * the submit button and the message line. submit() tests the same readiness rule again, optionally
 * saves the sign-in for reuse, clears the password fields and passes the credential on. The
 * password fields are also emptied when the popup is unmapped or destroyed.
 */
#include "ui/popups/workday_sign_in_popup.h"

#include "browser/prompts/browser_prompts.h"
#include "platform/text/text.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Label* signInLabel(const std::string& text, const ThemeFont& font, const char* colour = "ink") {
  return makeWrappedLabel(text, font, colour, 56);
}

constexpr int kSignInWidth = 520;

// A secret field shows placeholder characters instead of its text, and the password purpose tells
// input methods what kind of entry it is.
void setUpField(Gtk::Entry& entry, const char* name, const char* placeholder, bool secret) {
  entry.set_name(name);
  entry.set_placeholder_text(placeholder);
  entry.set_visibility(!secret);
  if (secret) entry.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
}

}  // namespace

// The one rule behind both the button's state and submit(). The confirmation counts only when
// creating with a typed credential: "abc" against "abd" blocks account creation, but is ignored
// for a sign-in or a shared credential. Agreement is needed only when creating and the request
// lists terms, so an empty list passes with the box unticked.
bool workdaySignInReady(const WorkdaySignInRequest& request, const WorkdayCredential& entered,
                        const std::string& confirmation, bool agreed) {
  const bool creating = request.mode == WorkdayAccountMode::createAccount;
  if (!entered.valid()) return false;
  if (creating && !request.usesSharedCredential && entered.password != confirmation) return false;
  return !creating || request.agreements.empty() || agreed;
}

WorkdaySignInPopup::WorkdaySignInPopup(std::shared_ptr<BrowserModel> browser, WorkdaySignInRequest request)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      browser_(std::move(browser)),
      request_(std::move(request)),
      creating_(request_.mode == WorkdayAccountMode::createAccount),
      shared_(request_.usesSharedCredential) {
  set_name("workday.signIn");
  get_style_context()->add_class("canvas");
  set_border_width(24);
  // The width is a minimum; -1 leaves the height to the content.
  set_size_request(kSignInWidth, -1);

  pack_start(*signInLabel(creating_ ? "Create a Workday account" : "Sign in to Workday",
                      AppTheme::display(22, FontWeight::semibold)),
             false, false);
  auto* site = signInLabel(request_.origin, AppTheme::body(12, FontWeight::semibold));
  site->set_name("workday.signIn.site");
  site->set_selectable(true);
  pack_start(*site, false, false);
  pack_start(*signInLabel(creating_ ? "Create an account for this employer, then continue filling this application. Email "
                                  "verification or CAPTCHA may need your attention."
                                : "Use your existing account for this employer. Auto Apply will try once and "
                                  "continue filling when sign-in succeeds.",
                      AppTheme::body(12), "muted-ink"),
             false, false);

  setUpField(username_, "workday.username", "Workday email", false);
  setUpField(password_, "workday.password", "Workday password", true);
  setUpField(confirmation_, "workday.confirmPassword", "Confirm password", true);
  // In shared mode the entries are never packed, yet they still hold the credential, so entered()
  // and the readiness test work the same way in both modes.
  if (shared_) {
    auto* line = signInLabel("Using your saved Workday sign-in: " + request_.username, AppTheme::body(12));
    line->set_name("workday.sharedLine");
    pack_start(*line, false, false);
  } else {
    pack_start(username_, false, false);
    pack_start(password_, false, false);
    if (creating_) pack_start(confirmation_, false, false);
  }
  if (creating_ && !request_.passwordRequirements.empty()) {
    auto* requirements = signInLabel(request_.passwordRequirements, AppTheme::body(11), "muted-ink");
    requirements->set_name("workday.passwordRequirements");
    pack_start(*requirements, false, false);
  }
  if (creating_ && !request_.agreements.empty()) {
    auto* terms = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    terms->set_name("workday.terms");
    for (const auto& agreement : request_.agreements) {
      auto* text = signInLabel(agreement, AppTheme::body(11));
      text->set_selectable(true);
      terms->pack_start(*text, false, false);
    }
    agreed_.set_name("workday.agreement");
    terms->pack_start(agreed_, false, false);
    terms->pack_start(*signInLabel("Create account & continue accepts these account terms.", AppTheme::body(10),
                               "muted-ink"),
                      false, false);
    pack_start(*terms, false, false);
  }
  reuseForAll_.set_name("workday.reuseForAll");
  remember_.set_name("workday.remember");
  reuseForAll_.set_active(true);
  remember_.set_active(true);
  // Shared mode leaves both choices out because submit() does not consult them there: it skips the
  // shared save and always remembers.
  if (!shared_) {
    pack_start(reuseForAll_, false, false);
    pack_start(remember_, false, false);
  }
  pack_start(*signInLabel("Passwords stay encrypted in Tavix on this computer, separate from reusable answers and AI "
                      "traces.",
                      AppTheme::body(10), "muted-ink"),
             false, false);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* skip = Gtk::make_managed<Gtk::Button>("Skip this employer");
  skip->set_name("workday.signIn.skip");
  skip->signal_clicked().connect([this] { browser_->prompts().skipWorkdaySignIn(); });
  row->pack_start(*skip, false, false);
  primary_.set_label(creating_ ? "Create account & continue" : "Sign in & continue");
  primary_.set_name("workday.signIn.submit");
  primary_.get_style_context()->add_class("suggested-action");
  // GTK requires this flag before the button can become its window's default widget.
  primary_.set_can_default(true);
  primary_.signal_clicked().connect([this] { submit(); });
  row->pack_end(primary_, false, false);
  pack_start(*row, false, false);
  if (request_.canSwitch) {
    auto* switchMode =
        Gtk::make_managed<Gtk::Button>(creating_ ? "Use an existing account instead" : "Create an account instead");
    switchMode->set_name("workday.switchMode");
    switchMode->set_halign(Gtk::ALIGN_START);
    switchMode->signal_clicked().connect([this] { browser_->prompts().switchWorkdayAccountMode(request_.id); });
    pack_start(*switchMode, false, false);
  }
  message_ = signInLabel("", AppTheme::body(11), "coral-text");
  message_->set_name("workday.signIn.message");
  // Keeps the show_all() below from revealing an empty message; render() alone decides whether the
  // line is visible.
  message_->set_no_show_all(true);
  pack_start(*message_, false, false);

  // What the popup starts with: the terms accepted, the request's e-mail, and in shared mode the
  // shared sign-in itself.
  agreed_.set_active(true);
  username_.set_text(request_.username);
  if (shared_) {
    // The shared credential replaces the request's e-mail. When there is none, the password stays
    // empty and the e-mail stays as filled above.
    if (auto credential = browser_->prompts().sharedWorkdayCredential()) {
      username_.set_text(credential->username);
      password_.set_text(credential->password);
      confirmation_.set_text(credential->password);
    }
  }

  for (Gtk::Entry* entry : {&username_, &password_, &confirmation_}) {
    entry->signal_changed().connect([this] { render(); });
    // Return in an entry bypasses the button, so its sensitivity is checked here first.
    entry->signal_activate().connect([this] {
      if (primary_.get_sensitive()) submit();
    });
  }
  agreed_.signal_toggled().connect([this] { render(); });
  // A burst of model changes gives one render: while an idle call is pending, further signals
  // return early. Returning false removes the idle source, which lets the next change schedule a
  // new one.
  connections_.push_back(browser_->objectWillChange().connect([this] {
    if (pendingRender_.connected()) return;
    pendingRender_ = Glib::signal_idle().connect([this] {
      render();
      return false;
    });
  }));
  signal_unmap().connect([this] { clearSecrets(); });
  show_all();
  render();
}

// Both kinds of connection capture this, and the shared model can outlive the popup, so they are
// cut before the members go away.
WorkdaySignInPopup::~WorkdaySignInPopup() {
  pendingRender_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
  clearSecrets();
}

// The first thing to act on; never the selectable site address, which would show selected.
Gtk::Widget* WorkdaySignInPopup::initialFocus() {
  // The entries are not on screen in shared mode, so focus goes to the button.
  if (shared_) return &primary_;
  if (username_.get_text().empty()) return &username_;
  return &password_;
}

// Only the user name is trimmed; spaces in a password are kept, since they may belong to it.
WorkdayCredential WorkdaySignInPopup::entered() const {
  return {text::trimWhitespaceAndNewlines(username_.get_text().raw()), password_.get_text().raw()};
}

void WorkdaySignInPopup::clearSecrets() {
  password_.set_text("");
  confirmation_.set_text("");
}

// Needs message_ to exist, which is why the constructor connects the signals and calls this only
// after creating the label.
void WorkdaySignInPopup::render() {
  primary_.set_sensitive(workdaySignInReady(request_, entered(), confirmation_.get_text().raw(), agreed_.get_active()));
  const auto& message = browser_->prompts().workdayCredentialMessage.get();
  message_->set_text(message.value_or(""));
  message_->set_visible(message.has_value());
}

void WorkdaySignInPopup::submit() {
  if (!workdaySignInReady(request_, entered(), confirmation_.get_text().raw(), agreed_.get_active())) return;
  // Copied out before clearSecrets() empties the entries it is read from.
  const WorkdayCredential credential = entered();
  auto& prompts = browser_->prompts();
  // The save runs only for a typed credential with reuse ticked. If it fails, nothing is submitted
  // and the entries keep their text, so the user can try again or untick the box.
  if (!shared_ && reuseForAll_.get_active() && !prompts.saveSharedWorkdaySignIn(credential)) {
    render();
    return;
  }
  const bool remember = shared_ || remember_.get_active();
  clearSecrets();
  if (creating_) {
    // Passes on the terms the user accepted, or an empty list when the box is unticked.
    prompts.submitWorkdayAccount(request_.id, credential, remember,
                                 agreed_.get_active() ? request_.agreements : std::vector<std::string>{});
  } else {
    prompts.submitWorkdaySignIn(request_.id, credential, remember);
  }
}

}  // namespace tavix
