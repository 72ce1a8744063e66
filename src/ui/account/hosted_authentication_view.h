#pragma once

// The sign-in and account creation screen, with its e-mail confirmation step. It validates what was
// typed, hands it to the account object and shows the account's error or status; it stores nothing.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/observation/published.h"
#include "ui/account/account_rules.h"

namespace tavix {

class HostedAccountModel;

class HostedAuthenticationView : public Gtk::Box {
 public:
  explicit HostedAuthenticationView(HostedAccountModel& account);
  ~HostedAuthenticationView() override;

  [[nodiscard]] AccountAccessMode mode() const noexcept { return mode_; }
  [[nodiscard]] AccountAccessStep step() const noexcept { return step_; }

 private:
  Gtk::Widget* buildIntroduction();
  Gtk::Widget* buildCredentialsForm();
  Gtk::Widget* buildConfirmationForm();
  Gtk::Entry* makeField(Gtk::Box& column, const std::string& label, const std::string& prompt, const std::string& name,
                        bool secure);
  void selectMode(AccountAccessMode mode);
  void submitCredentials();
  void confirmAccount();
  void resend();
  void back();
  // Gives the keyboard to the first field of the form shown: the e-mail (the password once the
  // e-mail is filled in) or the confirmation code.
  void focusFirstField();
  void render();
  void scheduleRender();

  HostedAccountModel& account_;
  AccountAccessMode mode_ = AccountAccessMode::signIn;
  AccountAccessStep step_ = AccountAccessStep::credentials;
  std::optional<std::string> confirmationDestination_;
  std::optional<std::string> validationError_;
  // Whether the user has sent anything to the account from this screen (sign-in, creation,
  // confirmation, a new code).
  bool attempted_ = false;

  Gtk::Stack forms_;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* subtitle_ = nullptr;
  Gtk::Button* signInMode_ = nullptr;
  Gtk::Button* signUpMode_ = nullptr;
  Gtk::Entry* email_ = nullptr;
  Gtk::Entry* password_ = nullptr;
  Gtk::Box* confirmationBox_ = nullptr;
  Gtk::Entry* passwordConfirmation_ = nullptr;
  Gtk::Label* feedback_ = nullptr;
  Gtk::Spinner* submitSpinner_ = nullptr;
  Gtk::Label* submitTitle_ = nullptr;
  Gtk::Button* modeLink_ = nullptr;
  Gtk::Label* confirmationSubtitle_ = nullptr;
  Gtk::Entry* code_ = nullptr;
  Gtk::Label* confirmationFeedback_ = nullptr;
  Gtk::Spinner* confirmSpinner_ = nullptr;
  Gtk::Button* confirm_ = nullptr;
  Gtk::Button* resend_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::connection accountChanged_;
  sigc::connection pendingRender_;
};

// A small full-window view with the brand mark, a title, a detail line and a spinner.
class AccountLoadingView : public Gtk::Box {
 public:
  AccountLoadingView(const std::string& title, const std::string& detail);
  void setDetail(const std::string& detail) { detail_->set_text(detail); }

 private:
  Gtk::Label* detail_ = nullptr;
};

}  // namespace tavix
