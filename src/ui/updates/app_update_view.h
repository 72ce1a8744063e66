#pragma once
// The update screen laid over the whole window while the update model covers the workspace, and
// the sidebar's upgrade button, shown while an update is available. Both follow the one model.

#include <gtkmm.h>

#include <vector>

#include "ui/theme/rebuilt_box.h"

namespace tavix {

class AppUpdateModel;

class AppUpdateView : public Gtk::ScrolledWindow {
 public:
  explicit AppUpdateView(AppUpdateModel& updates);
  ~AppUpdateView() override;

  [[nodiscard]] Gtk::Label& title() { return title_; }
  [[nodiscard]] Gtk::Label& status() { return status_; }
  // The buttons of the row as shown, in order (the download, check-again and dismiss buttons).
  [[nodiscard]] std::vector<Gtk::Button*> buttons() const;
  // The release line and notes, shown only while an update is available.
  [[nodiscard]] const Gtk::Box& releaseBox() const { return release_; }

 private:
  void scheduleRender();
  void render();

  AppUpdateModel& updates_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 22};
  Gtk::Label title_;
  Gtk::Label installed_;
  Gtk::Label status_;
  RebuiltBox release_{Gtk::ORIENTATION_VERTICAL, 22};
  RebuiltBox buttonRow_{Gtk::ORIENTATION_HORIZONTAL, 16};
  sigc::connection changed_;
  sigc::connection pendingRender_;
};

class AppUpgradeButton : public Gtk::Button {
 public:
  explicit AppUpgradeButton(AppUpdateModel& updates);
  ~AppUpgradeButton() override;

  [[nodiscard]] Gtk::Label& badge() { return badge_; }

 private:
  void scheduleRender();
  void render();

  AppUpdateModel& updates_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label badge_;
  sigc::connection changed_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
