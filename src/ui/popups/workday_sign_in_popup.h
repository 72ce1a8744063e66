#pragma once

// The Workday sign-in popup: one employer's sign-in or account-creation prompt, answered with an
// e-mail and password (or the shared sign-in), the employer's account terms, what is remembered,
// skipping the employer or switching the form. What the user types lives here only and is cleared
// when the popup goes; the browser column takes it away when the browser clears the request.

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "browser/browser_model.h"
#include "ui/popups/sheet_content.h"

namespace tavix {

// The primary button's rule: a valid credential (the e-mail trimmed, the password as typed); when
// creating an account outside shared mode the confirmation equal character for character; when
// creating with agreements, the terms accepted.
[[nodiscard]] bool workdaySignInReady(const WorkdaySignInRequest& request, const WorkdayCredential& entered,
                                      const std::string& confirmation, bool agreed);

class WorkdaySignInPopup : public Gtk::Box, public SheetContent {
 public:
  WorkdaySignInPopup(std::shared_ptr<BrowserModel> browser, WorkdaySignInRequest request);
  ~WorkdaySignInPopup() override;
  WorkdaySignInPopup(const WorkdaySignInPopup&) = delete;
  WorkdaySignInPopup& operator=(const WorkdaySignInPopup&) = delete;

  [[nodiscard]] Gtk::Button& defaultButton() override { return primary_; }
  [[nodiscard]] Gtk::Widget* initialFocus() override;
  // Brings the browser's message and the primary button's state on screen now.
  void render();
  // The primary action (the button, and Return while it is enabled).
  void submit();

 private:
  [[nodiscard]] WorkdayCredential entered() const;
  void clearSecrets();

  std::shared_ptr<BrowserModel> browser_;
  WorkdaySignInRequest request_;
  bool creating_;
  bool shared_;
  Gtk::Entry username_;
  Gtk::Entry password_;
  Gtk::Entry confirmation_;
  Gtk::CheckButton agreed_{"I accept the employer’s account terms shown above"};
  Gtk::CheckButton reuseForAll_{"Use this email and password for all Workday employers"};
  Gtk::CheckButton remember_{"Remember this employer’s sign-in in Tavix"};
  Gtk::Button primary_;
  Gtk::Label* message_ = nullptr;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
