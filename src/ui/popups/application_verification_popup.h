#pragma once

// The verification-code popup: the code an employer's site sent by e-mail, typed when the inbox
// did not supply it, or the application kept in Review. The code is never stored: it lives in the
// field until it is sent, skipped or the popup goes.

#include <gtkmm.h>

#include <memory>

#include "browser/browser_model.h"
#include "ui/popups/sheet_content.h"

namespace tavix {

class ApplicationVerificationPopup : public Gtk::Box, public SheetContent {
 public:
  ApplicationVerificationPopup(std::shared_ptr<BrowserModel> browser, ApplicationVerificationRequest request);
  ~ApplicationVerificationPopup() override;
  ApplicationVerificationPopup(const ApplicationVerificationPopup&) = delete;
  ApplicationVerificationPopup& operator=(const ApplicationVerificationPopup&) = delete;

  [[nodiscard]] Gtk::Button& defaultButton() override { return verify_; }
  [[nodiscard]] Gtk::Widget* initialFocus() override { return &code_; }
  // Sends the cleaned code when the rule accepts it; otherwise nothing changes.
  void submit();

 private:
  std::shared_ptr<BrowserModel> browser_;
  ApplicationVerificationRequest request_;
  Gtk::Entry code_;
  Gtk::Button verify_{"Verify & continue"};
};

}  // namespace tavix
