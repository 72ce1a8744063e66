// ApplicationCheckboxSettings: the onboarding's checkbox for the consent-checkbox preference of the
// signed-in account. It shows the preference of the current account scope, reloads it whenever the
// account or the cloud address changes, and writes each change at once.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "answers/application_checkbox_policy.h"

namespace tavix {

class ApplicationCheckboxSettings : public Gtk::Box {
 public:
  // Over the standard user defaults unless another store is given (tests).
  explicit ApplicationCheckboxSettings(std::shared_ptr<UserDefaults> defaults = nullptr);
  ~ApplicationCheckboxSettings() override;

  [[nodiscard]] bool enabled() const;

 private:
  // Shows the stored value of the current scope when the scope changed (also the first time).
  void reload();

  ApplicationCheckboxPreferences preferences_;
  Gtk::CheckButton* toggle_ = nullptr;
  std::string scope_;
  bool loading_ = false;
  sigc::connection accountChanges_;
  sigc::connection pendingReload_;
};

}  // namespace tavix
