#pragma once

// The settings window's one page: the cloud account's state, sign-out on this computer and account
// deletion after confirming with the password.

#include <gtkmm.h>

#include <memory>

namespace tavix {

class HostedAccountModel;

class HostedAccountView : public Gtk::Box {
 public:
  explicit HostedAccountView(HostedAccountModel& account);
  ~HostedAccountView() override;

  // The deletion dialog while it is shown.
  [[nodiscard]] Gtk::Dialog* deletionDialog() const { return deletion_.get(); }

 private:
  void render();
  void scheduleRender();
  void showDeletion();
  void closeDeletion();

  HostedAccountModel& account_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Image statusSymbol_;
  Gtk::Label status_;
  Gtk::Box buttons_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button importResume_;
  Gtk::Button exportSource_;
  Gtk::Button signOut_;
  Gtk::Button deleteAccount_;
  Gtk::Label signInHint_;
  Gtk::Spinner busy_;
  std::unique_ptr<Gtk::Dialog> deletion_;
  Gtk::Entry* deletePassword_ = nullptr;
  Gtk::Label* deletionError_ = nullptr;
  Gtk::Button* confirmDeletion_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::connection accountChanged_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
