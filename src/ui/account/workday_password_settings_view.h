#pragma once

// The shared Workday password of the onboarding's first step: the password field, the live
// checklist of the six rules, the save button and the status line, under the e-mail the applicant
// types in the same step. It edits the shared sign-in of the signed-in account's scope in the
// encrypted vault; the typed password is dropped when the view leaves the screen.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vault/workday_password_settings.h"

namespace tavix {

class HostedAccountModel;
class TavixWorkdayCredentialStore;

class WorkdayPasswordSettings : public Gtk::Box {
 public:
  // `store` absent: the application's vault. `onSaved` runs after each successful save.
  WorkdayPasswordSettings(HostedAccountModel& account, std::function<void()> onSaved,
                          std::shared_ptr<WorkdayCredentialStoring> store = nullptr,
                          std::optional<std::string> keyNote = std::nullopt);
  ~WorkdayPasswordSettings() override;
  WorkdayPasswordSettings(const WorkdayPasswordSettings&) = delete;
  WorkdayPasswordSettings& operator=(const WorkdayPasswordSettings&) = delete;

  // The e-mail the applicant typed, as typed.
  void setEmail(std::string email);
  [[nodiscard]] WorkdayPasswordSettingsModel& model() { return *model_; }
  // The account scope the shared sign-in is kept under.
  [[nodiscard]] std::string scope() const;
  // Brings the model on screen now (it otherwise follows on the next idle turn).
  void render();

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void scheduleRender();

  HostedAccountModel& account_;
  std::function<void()> onSaved_;
  std::shared_ptr<WorkdayPasswordSettingsModel> model_;
  std::string email_;
  std::optional<std::string> loadedFor_;
  bool syncing_ = false;
  Gtk::Entry password_;
  Gtk::CheckButton show_{"Show password"};
  std::vector<std::pair<Gtk::Image*, Gtk::Label*>> checklist_;
  Gtk::Button save_{"Save Workday password"};
  Gtk::Label* status_ = nullptr;
  sigc::connection modelChanged_;
  sigc::connection accountChanged_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
