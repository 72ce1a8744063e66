#include "ui/account/application_checkbox_settings.h"

#include "cloud/hosted_account_model.h"
#include "ui/theme/app_theme.h"

namespace tavix {

ApplicationCheckboxSettings::ApplicationCheckboxSettings(std::shared_ptr<UserDefaults> defaults)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), preferences_(std::move(defaults)) {
  set_name("onboarding.consentSettings");
  set_halign(Gtk::ALIGN_FILL);
  toggle_ = Gtk::make_managed<Gtk::CheckButton>();
  toggle_->set_name("onboarding.autoAcceptCheckboxes");
  toggle_->set_halign(Gtk::ALIGN_START);
  toggle_->add(*makeLabel("Automatically accept application terms and consent checkboxes",
                          AppTheme::body(11, FontWeight::semibold)));
  pack_start(*toggle_, false, false);
  auto* explanation = makeLabel(
      "Saved on this computer for all employers, including Workday account creation with your saved password. Factual "
      "answers still come from your Context. CAPTCHA, verification and final submission stay separate.",
      AppTheme::body(10), "muted-ink");
  explanation->set_line_wrap(true);
  explanation->set_xalign(0);
  pack_start(*explanation, false, false);

  toggle_->signal_toggled().connect([this] {
    if (!loading_) preferences_.setEnabled(toggle_->get_active(), scope_);
  });
  // The account announces a change before it is made: the scope is read once the change is in.
  accountChanges_ = HostedAccountModel::shared().objectWillChange().connect([this] {
    if (!pendingReload_.connected()) {
      pendingReload_ = Glib::signal_idle().connect([this] {
        reload();
        return false;
      });
    }
  });
  reload();
}

ApplicationCheckboxSettings::~ApplicationCheckboxSettings() {
  accountChanges_.disconnect();
  pendingReload_.disconnect();
}

bool ApplicationCheckboxSettings::enabled() const { return toggle_->get_active(); }

void ApplicationCheckboxSettings::reload() {
  const std::string scope = ApplicationCheckboxPreferences::currentScope();
  if (scope == scope_) return;
  scope_ = scope;
  // The value shown is the stored one: loading it writes nothing back.
  loading_ = true;
  toggle_->set_active(preferences_.enabled(scope_));
  loading_ = false;
}

}  // namespace tavix
