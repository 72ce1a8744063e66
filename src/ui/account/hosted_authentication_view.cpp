#include "ui/account/hosted_authentication_view.h"

#include "cloud/hosted_account_model.h"
#include "platform/async/spawn.h"
#include "ui/theme/app_theme.h"
#include "ui/account/onboarding_controls.h"

namespace tavix {

namespace {

void setFeedback(Gtk::Label& label, const std::optional<AccountFeedback>& feedback) {
  auto style = label.get_style_context();
  style->remove_class("coral-text");
  style->remove_class("muted-ink");
  label.set_visible(feedback.has_value() && !feedback->text.empty());
  if (!feedback) return;
  label.set_text(feedback->text);
  style->add_class(feedback->isError ? "coral-text" : "muted-ink");
}

// The label of the primary buttons: spinner (while busy), title, flexible space, arrow.
Gtk::Button* makePrimaryButton(const std::string& title, const std::string& name, Gtk::Spinner*& spinner,
                               Gtk::Label*& titleLabel) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  addStyleClass(*button, "primary-button");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_no_show_all(true);
  titleLabel = makeLabel(title, AppTheme::body(13, FontWeight::semibold));
  titleLabel->set_hexpand(true);
  row->pack_start(*spinner, false, false);
  row->pack_start(*titleLabel, true, true);
  row->pack_end(*makeSymbol("arrow.right", 14), false, false);
  button->add(*row);
  return button;
}

}  // namespace

HostedAuthenticationView::HostedAuthenticationView(HostedAccountModel& account)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), account_(account) {
  set_name("auth.screen");
  addStyleClass(*this, "canvas");
  pack_start(*buildIntroduction(), false, false);
  auto* divider = Gtk::make_managed<Gtk::Box>();
  divider->set_size_request(1, -1);
  addStyleClass(*divider, "hairline");
  pack_start(*divider, false, false);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  addStyleClass(*scroller, "canvas");
  forms_.add(*buildCredentialsForm(), "credentials");
  forms_.add(*buildConfirmationForm(), "confirmation");
  forms_.set_size_request(430, -1);
  forms_.set_hhomogeneous(true);
  forms_.set_vhomogeneous(false);
  forms_.set_halign(Gtk::ALIGN_CENTER);
  forms_.set_valign(Gtk::ALIGN_CENTER);
  forms_.set_margin_start(54);
  forms_.set_margin_end(54);
  forms_.set_margin_top(58);
  forms_.set_margin_bottom(58);
  scroller->add(forms_);
  scroller->set_hexpand(true);
  pack_start(*scroller, true, true);

  accountChanged_ = account_.objectWillChange().connect([this] { scheduleRender(); });
  // The keyboard starts in the form's first field, as soon as the screen is on the window.
  signal_map().connect([this] { focusFirstField(); });
  show_all();
  render();
}

void HostedAuthenticationView::focusFirstField() {
  Gtk::Entry* first = nullptr;
  if (step_ == AccountAccessStep::confirmation) {
    first = code_;
  } else {
    first = email_->get_text().empty() ? email_ : password_;
  }
  if (first->get_mapped()) first->grab_focus();
}

HostedAuthenticationView::~HostedAuthenticationView() {
  *alive_ = false;
  accountChanged_.disconnect();
  pendingRender_.disconnect();
}

void HostedAuthenticationView::scheduleRender() {
  // The account announces a change before storing it: read it on the next turn.
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

Gtk::Widget* HostedAuthenticationView::buildIntroduction() {
  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  panel->set_size_request(430, -1);
  addStyleClass(*panel, "dark-panel");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(38);
  column->set_margin_end(38);
  column->set_margin_top(38);
  column->set_margin_bottom(38);
  column->set_vexpand(true);
  panel->pack_start(*column, true, true);

  auto* brand = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto mark = AppTheme::brandMark()->scale_simple(38, 38, Gdk::INTERP_BILINEAR);
  brand->pack_start(*Gtk::make_managed<Gtk::Image>(mark), false, false);
  auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  auto* wordmark = makeLabel("TAVIX", AppTheme::body(13, FontWeight::bold), "white-text");
  auto attributes = Pango::AttrList();
  auto spacing = Pango::Attribute::create_attr_letter_spacing(2 * PANGO_SCALE);
  attributes.insert(spacing);
  wordmark->set_attributes(attributes);
  names->pack_start(*wordmark, false, false);
  names->pack_start(*makeLabel("private job workspace", AppTheme::body(10), "white-64"), false, false);
  names->set_valign(Gtk::ALIGN_CENTER);
  brand->pack_start(*names, false, false);
  column->pack_start(*brand, false, false);

  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_vexpand(true);
  column->pack_start(*spacer, true, true);

  auto* headline = makeLabel("Applications move faster when your context is ready.",
                             AppTheme::display(38, FontWeight::semibold), "white-text");
  headline->set_line_wrap(true);
  headline->set_max_width_chars(18);
  column->pack_start(*headline, false, false);
  auto* lede = makeLabel(
      "Sign in once. Tavix keeps your approved answers, résumé, and application history available across sessions.",
      AppTheme::body(14), "white-72");
  lede->set_line_wrap(true);
  lede->set_max_width_chars(40);
  lede->set_margin_top(18);
  column->pack_start(*lede, false, false);

  auto* benefits = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 13);
  benefits->set_margin_top(32);
  const std::pair<const char*, const char*> rows[] = {
      {"checkmark.shield.fill", "Cloud Context stays isolated to your account"},
      {"doc.text.fill", "Your résumé becomes editable Overleaf source"},
      {"hand.raised.fill", "Final application submission remains yours"},
  };
  for (const auto& [symbol, text] : rows) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 11);
    auto* image = makeSymbol(symbol, 16);
    image->set_size_request(20, -1);
    addStyleClass(*image, "benefit-symbol");
    row->pack_start(*image, false, false);
    row->pack_start(*makeLabel(text, AppTheme::body(12, FontWeight::medium), "white-86"), false, false);
    benefits->pack_start(*row, false, false);
  }
  column->pack_start(*benefits, false, false);

  auto* spacer2 = Gtk::make_managed<Gtk::Box>();
  spacer2->set_vexpand(true);
  column->pack_start(*spacer2, true, true);
  column->pack_start(*makeLabel("Tavix never asks for job-site passwords.", AppTheme::body(10, FontWeight::medium), "white-54"),
                     false, false);
  return panel;
}

Gtk::Entry* HostedAuthenticationView::makeField(Gtk::Box& column, const std::string& label, const std::string& prompt,
                                                const std::string& name, bool secure) {
  auto* field = Gtk::make_managed<OnboardingField>(label, prompt, Gtk::INPUT_PURPOSE_FREE_FORM, name, secure);
  column.pack_start(*field, false, false);
  return &field->entry();
}

Gtk::Widget* HostedAuthenticationView::buildCredentialsForm() {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  title_ = makeLabel("", AppTheme::display(34, FontWeight::semibold), "ink");
  title_->set_name("auth.title");
  title_->set_line_wrap(true);
  subtitle_ = makeLabel("", AppTheme::body(13), "muted-ink");
  subtitle_->set_line_wrap(true);
  header->pack_start(*title_, false, false);
  header->pack_start(*subtitle_, false, false);
  column->pack_start(*header, false, false);

  auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  modes->set_homogeneous(true);
  modes->get_accessible()->set_name("Account access");
  for (AccountAccessMode mode : {AccountAccessMode::signIn, AccountAccessMode::signUp}) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* label = makeLabel(accountAccessModeTitle(mode), AppTheme::body(12, FontWeight::semibold));
    label->set_xalign(0.5);
    button->add(*label);
    addStyleClass(*button, "mode-button");
    button->set_name(mode == AccountAccessMode::signIn ? "auth.mode.signIn" : "auth.mode.createAccount");
    button->signal_clicked().connect([this, mode] { selectMode(mode); });
    modes->pack_start(*button, true, true);
    (mode == AccountAccessMode::signIn ? signInMode_ : signUpMode_) = button;
  }
  column->pack_start(*modes, false, false);

  email_ = makeField(*column, "Email", "you@example.com", "auth.email", false);
  email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  password_ = makeField(*column, "Password", "12 or more characters", "auth.password", true);
  confirmationBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  confirmationBox_->set_no_show_all(true);
  passwordConfirmation_ = makeField(*confirmationBox_, "Confirm password", "Repeat your password",
                                    "auth.passwordConfirmation", true);
  auto* hint = makeLabel("Use at least 12 characters with uppercase, lowercase, a number, and a symbol.",
                         AppTheme::body(10), "muted-ink");
  hint->set_line_wrap(true);
  confirmationBox_->pack_start(*hint, false, false);
  for (auto* child : confirmationBox_->get_children()) child->show_all();
  column->pack_start(*confirmationBox_, false, false);

  feedback_ = makeLabel("", AppTheme::body(11));
  feedback_->set_name("auth.feedback");
  feedback_->set_line_wrap(true);
  feedback_->set_no_show_all(true);
  column->pack_start(*feedback_, false, false);

  auto* submit = makePrimaryButton("", "auth.submit", submitSpinner_, submitTitle_);
  submit->signal_clicked().connect([this] { submitCredentials(); });
  column->pack_start(*submit, false, false);
  // Return in any field submits, as the default action does.
  for (auto* entry : {email_, password_, passwordConfirmation_}) {
    entry->signal_activate().connect([this] { submitCredentials(); });
  }

  modeLink_ = Gtk::make_managed<Gtk::Button>();
  modeLink_->set_name("auth.mode.switch");
  addStyleClass(*modeLink_, "plain-button");
  auto* linkLabel = makeLabel("", AppTheme::body(11, FontWeight::semibold), "signal-text");
  modeLink_->add(*linkLabel);
  modeLink_->set_halign(Gtk::ALIGN_START);
  modeLink_->signal_clicked().connect([this] {
    selectMode(mode_ == AccountAccessMode::signIn ? AccountAccessMode::signUp : AccountAccessMode::signIn);
  });
  column->pack_start(*modeLink_, false, false);

  auto* footnote = makeLabel(
      "Authentication stays inside Tavix. Passwords, roles, and sessions are handled by the Tavix account service.",
      AppTheme::body(10), "muted-ink");
  footnote->set_line_wrap(true);
  column->pack_start(*footnote, false, false);
  return column;
}

Gtk::Widget* HostedAuthenticationView::buildConfirmationForm() {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  auto* backButton = Gtk::make_managed<Gtk::Button>();
  backButton->set_name("auth.back");
  addStyleClass(*backButton, "plain-button");
  auto* backRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  auto* chevron = makeSymbol("chevron.left", 14);
  addStyleClass(*chevron, "signal-text");
  backRow->pack_start(*chevron, false, false);
  backRow->pack_start(*makeLabel("Back", AppTheme::body(13), "signal-text"), false, false);
  backButton->add(*backRow);
  backButton->set_halign(Gtk::ALIGN_START);
  backButton->signal_clicked().connect([this] { back(); });
  column->pack_start(*backButton, false, false);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  header->pack_start(*makeLabel("Check your email", AppTheme::display(34, FontWeight::semibold), "ink"), false, false);
  confirmationSubtitle_ = makeLabel("", AppTheme::body(13), "muted-ink");
  confirmationSubtitle_->set_name("auth.confirmationSubtitle");
  confirmationSubtitle_->set_line_wrap(true);
  header->pack_start(*confirmationSubtitle_, false, false);
  column->pack_start(*header, false, false);

  code_ = makeField(*column, "Confirmation code", "000000", "auth.confirmationCode", false);
  code_->signal_changed().connect([this] { render(); });
  // Return in the code field confirms, as the button would (only when the button is enabled).
  code_->signal_activate().connect([this] {
    if (confirmationEnabled(code_->get_text(), account_.busy.get())) confirmAccount();
  });

  confirmationFeedback_ = makeLabel("", AppTheme::body(11));
  confirmationFeedback_->set_name("auth.confirmationFeedback");
  confirmationFeedback_->set_line_wrap(true);
  confirmationFeedback_->set_no_show_all(true);
  column->pack_start(*confirmationFeedback_, false, false);

  Gtk::Label* confirmTitle = nullptr;
  confirm_ = makePrimaryButton("Confirm and continue", "auth.confirm", confirmSpinner_, confirmTitle);
  confirm_->signal_clicked().connect([this] { confirmAccount(); });
  column->pack_start(*confirm_, false, false);

  resend_ = Gtk::make_managed<Gtk::Button>();
  resend_->set_name("auth.resend");
  addStyleClass(*resend_, "plain-button");
  resend_->add(*makeLabel("Send a new code", AppTheme::body(13), "signal-text"));
  resend_->set_halign(Gtk::ALIGN_START);
  resend_->signal_clicked().connect([this] { resend(); });
  column->pack_start(*resend_, false, false);
  return column;
}

void HostedAuthenticationView::selectMode(AccountAccessMode mode) {
  mode_ = mode;
  password_->set_text("");
  passwordConfirmation_->set_text("");
  validationError_.reset();
  render();
}

void HostedAuthenticationView::submitCredentials() {
  validationError_ = credentialValidationMessage(mode_, email_->get_text(), password_->get_text(),
                                                 passwordConfirmation_->get_text());
  render();
  if (validationError_) return;
  attempted_ = true;
  auto run = [](HostedAuthenticationView* view, HostedAccountModel& account, AccountAccessMode mode, std::string email,
                std::string password, std::shared_ptr<bool> alive) -> Task<void> {
    if (mode == AccountAccessMode::signUp) {
      const auto result = co_await account.createAccount(std::move(email), std::move(password));
      if (*alive && result && result->verificationRequired) {
        view->confirmationDestination_ = result->destination;
        view->step_ = AccountAccessStep::confirmation;
        view->render();
        view->focusFirstField();
      }
    } else {
      (void)co_await account.signIn(std::move(email), std::move(password));
    }
  };
  // The view may go away while the account call runs (a connected account removes it).
  spawn(run(this, account_, mode_, email_->get_text(), password_->get_text(), alive_));
}

void HostedAuthenticationView::confirmAccount() {
  attempted_ = true;
  spawn([](HostedAccountModel& account, std::string email, std::string code) -> Task<void> {
    (void)co_await account.confirmAccount(std::move(email), std::move(code));
  }(account_, email_->get_text(), code_->get_text()));
}

void HostedAuthenticationView::resend() {
  attempted_ = true;
  spawn(account_.resendConfirmation(email_->get_text()));
}

void HostedAuthenticationView::back() {
  step_ = AccountAccessStep::credentials;
  code_->set_text("");
  render();
  focusFirstField();
}

void HostedAuthenticationView::render() {
  const bool signIn = mode_ == AccountAccessMode::signIn;
  const bool busy = account_.busy.get();
  title_->set_text(signIn ? "Welcome back" : "Create your Tavix account");
  subtitle_->set_text(signIn ? "Open your private application workspace."
                             : "Set up your Context and résumé in about three minutes.");
  for (auto [button, current] : {std::pair{signInMode_, signIn}, std::pair{signUpMode_, !signIn}}) {
    if (current) {
      button->get_style_context()->add_class("current");
    } else {
      button->get_style_context()->remove_class("current");
    }
  }
  confirmationBox_->set_visible(!signIn);
  submitTitle_->set_text(signIn ? "Sign in to Tavix" : "Create account");
  static_cast<Gtk::Label*>(modeLink_->get_child())
      ->set_text(signIn ? "New to Tavix? Create account" : "Already have an account? Sign in");
  submitSpinner_->set_visible(busy);
  submitSpinner_->property_active() = busy;

  const auto& error = account_.errorMessage.get();
  const std::string& status = account_.status.get();
  setFeedback(*feedback_, accountFeedback(AccountAccessStep::credentials, validationError_, error, status, attempted_));
  setFeedback(*confirmationFeedback_,
              accountFeedback(AccountAccessStep::confirmation, validationError_, error, status, attempted_));
  confirmationSubtitle_->set_text(confirmationSubtitle(confirmationDestination_));
  confirm_->set_sensitive(confirmationEnabled(code_->get_text(), busy));
  confirmSpinner_->set_visible(busy);
  confirmSpinner_->property_active() = busy;
  resend_->set_sensitive(!busy);
  forms_.set_visible_child(step_ == AccountAccessStep::confirmation ? "confirmation" : "credentials");
}

AccountLoadingView::AccountLoadingView(const std::string& title, const std::string& detail)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14) {
  set_name("account.loading");
  get_style_context()->add_class("canvas");
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_vexpand(true);
  // The mark is a template image: on the white canvas it sits on an ink tile.
  auto* tile = Gtk::make_managed<Gtk::Box>();
  tile->get_style_context()->add_class("brand-tile");
  tile->add(*Gtk::make_managed<Gtk::Image>(AppTheme::brandMark()->scale_simple(40, 40, Gdk::INTERP_BILINEAR)));
  tile->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*tile, false, false);
  auto* titleLabel = makeLabel(title, AppTheme::display(30, FontWeight::semibold), "ink");
  titleLabel->set_name("account.loading.title");
  titleLabel->set_xalign(0.5);
  column->pack_start(*titleLabel, false, false);
  detail_ = makeLabel(detail, AppTheme::body(13), "muted-ink");
  detail_->set_name("account.loading.detail");
  detail_->set_xalign(0.5);
  detail_->set_justify(Gtk::JUSTIFY_CENTER);
  detail_->set_line_wrap(true);
  column->pack_start(*detail_, false, false);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_margin_top(4);
  spinner->start();
  column->pack_start(*spinner, false, false);
  pack_start(*column, true, true);
  show_all();
}

}  // namespace tavix
