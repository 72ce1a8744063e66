#pragma once

// The "WORKDAY SIGN-IN" card of the applicant Context panel: the one e-mail and password every
// Workday employer shares (saved, replaced or forgotten here) and the sign-ins saved for single
// employers (each listed with its Forget). The card keeps nothing but what is being typed: every
// read and write goes through the saved-sign-in members of the main browser's prompts, which work
// on the encrypted vault of the signed-in account and report failures in their message, shown at
// the card's foot.
//
// Each time the card comes on screen it re-reads the saved sign-ins and puts the shared e-mail, or
// without one the applicant's Context e-mail, into the e-mail field; when it leaves the screen the
// typed password is dropped. The card asks for none of the password rules: a non-blank e-mail with
// a typed (or already saved) password is handed to the vault, whose own limits apply.

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/theme/rebuilt_box.h"

namespace tavix {

class BrowserModel;

class WorkdayContextCard : public Gtk::Box {
 public:
  WorkdayContextCard(std::shared_ptr<BrowserModel> browser, std::string profileEmail);
  ~WorkdayContextCard() override;
  WorkdayContextCard(const WorkdayContextCard&) = delete;
  WorkdayContextCard& operator=(const WorkdayContextCard&) = delete;

  // The Context e-mail changed (the panel hands it on at every drawing).
  void setProfileEmail(std::string email) { profileEmail_ = std::move(email); }

  // "Save for all Workday employers", "Edit", "Cancel", the summary's "Forget" and a site row's.
  void save();
  void edit();
  void cancel();
  void forgetShared();
  void forgetSite(const std::string& site);

  [[nodiscard]] bool editing() const { return editing_; }
  [[nodiscard]] bool showsForm() const;
  [[nodiscard]] Gtk::Entry& emailField() { return email_; }
  [[nodiscard]] Gtk::Entry& passwordField() { return password_; }
  [[nodiscard]] Gtk::Button& saveButton() { return save_; }
  [[nodiscard]] Gtk::Button& cancelButton() { return cancel_; }
  [[nodiscard]] Gtk::Button& editButton() { return edit_; }
  [[nodiscard]] Gtk::Button& forgetButton() { return forget_; }
  [[nodiscard]] Gtk::Label& savedEmail() { return savedEmail_; }
  [[nodiscard]] Gtk::Label& message() { return message_; }
  // The employer rows as shown (the site without "https://"), in the browser's order.
  [[nodiscard]] std::vector<std::string> shownSites() const;

 private:
  void appear();
  void scheduleRender();
  void render();

  std::shared_ptr<BrowserModel> browser_;
  std::string profileEmail_;
  bool editing_ = false;
  // The sites the rows were built from.
  std::vector<std::string> rowsShown_;
  bool rowsBuilt_ = false;

  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Entry email_;
  Gtk::Entry password_;
  Gtk::Button save_;
  Gtk::Button cancel_;
  Gtk::Box summary_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label savedEmail_;
  Gtk::Button edit_;
  Gtk::Button forget_;
  RebuiltBox sites_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label message_;
  sigc::connection pendingRender_;
  sigc::connection browserChanged_;
};

}  // namespace tavix
