#pragma once
// The sheet that edits the target roles of role discovery and the skill keywords of the latest-jobs
// search. Saving sends the roles to the local service, then writes both into the search drafts,
// saves the search preferences and closes the sheet. A save outlives the sheet: its state is
// shared with the task, so a sheet closed during a save still finishes it.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/observation/published.h"

namespace tavix {

class DesktopService;

// The roles of a draft: split at line breaks and commas, trimmed, empty pieces dropped; order and
// duplicates kept.
[[nodiscard]] std::vector<std::string> discoveryRoles(std::string_view draft);
// "1 role", "0 roles", "3 roles".
[[nodiscard]] std::string discoveryRoleCount(std::size_t count);

class DiscoveryRolesEditorState : public ObservableObject,
                                  public std::enable_shared_from_this<DiscoveryRolesEditorState> {
 public:
  DiscoveryRolesEditorState(std::shared_ptr<DesktopService> service, std::function<void()> dismiss);

  Published<std::string> draft{*this};
  Published<std::string> skills{*this};
  Published<bool> isSaving{*this, false};
  Published<std::optional<std::string>> errorMessage{*this};

  // Fills both fields from the service's drafts (the roles from `initialRoles` when its roles
  // draft is empty).
  void fill(const std::vector<std::string>& initialRoles);
  [[nodiscard]] bool canSave() const;
  // Starts the save (not tracked).
  void save();
  [[nodiscard]] Task<void> saving();
  // The sheet went away: a later successful save dismisses nothing.
  void forgetDismiss() { dismiss_ = nullptr; }

 private:
  std::shared_ptr<DesktopService> service_;
  std::function<void()> dismiss_;
};

class DiscoveryRolesEditor : public Gtk::Box {
 public:
  static constexpr int kWidth = 520, kHeight = 470;

  DiscoveryRolesEditor(std::shared_ptr<DesktopService> service, std::vector<std::string> initialRoles,
                       std::function<void()> dismiss);
  ~DiscoveryRolesEditor() override;

  [[nodiscard]] DiscoveryRolesEditorState& state() const { return *state_; }
  [[nodiscard]] Gtk::TextView& rolesEditor() { return editor_; }
  [[nodiscard]] Gtk::Entry& skillsField() { return skills_; }
  [[nodiscard]] Gtk::Button& saveButton() { return save_; }
  [[nodiscard]] Gtk::Button& cancelButton() { return cancel_; }
  [[nodiscard]] Gtk::Label& countLabel() { return count_; }
  [[nodiscard]] Gtk::Label& errorLabel() { return error_; }

 private:
  void render();

  std::shared_ptr<DiscoveryRolesEditorState> state_;
  std::function<void()> dismiss_;
  Gtk::TextView editor_;
  Gtk::Entry skills_;
  Gtk::Label error_;
  Gtk::Label count_;
  Gtk::Button cancel_;
  Gtk::Button save_;
  Gtk::Spinner spinner_;
  sigc::connection changed_;
  sigc::connection pendingRender_;
  bool writing_ = false;
};

}  // namespace tavix
