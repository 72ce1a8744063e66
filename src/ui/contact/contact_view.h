#pragma once
// The contact sheet: a message and an optional reply address sent to the cloud, and a thank-you
// once the message is stored. While it sends, the form and the Close button are disabled.

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "ui/contact/contact_model.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class ContactView : public Gtk::Box {
 public:
  static constexpr int kWidth = 480;

  // `model` null: a model made by ContactModel::live().
  ContactView(std::function<void()> dismiss, std::shared_ptr<ContactModel> model = nullptr);
  ~ContactView() override;

  [[nodiscard]] ContactModel& model() const { return *model_; }
  [[nodiscard]] Gtk::TextView& messageEditor() { return message_; }
  [[nodiscard]] Gtk::Entry& emailField() { return email_; }
  [[nodiscard]] Gtk::Button& sendButton() { return send_; }
  [[nodiscard]] Gtk::Button& closeButton() { return close_; }
  [[nodiscard]] Gtk::Label& errorLabel() { return error_; }
  [[nodiscard]] bool showsThanks() const { return thanks_.get_visible(); }
  [[nodiscard]] const Gtk::Box& form() const { return form_; }

 private:
  void render();

  std::shared_ptr<ContactModel> model_;
  std::function<void()> dismiss_;
  Gtk::Button close_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Box thanks_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::TextView message_;
  Gtk::Entry email_;
  Gtk::Label error_;
  Gtk::Box sending_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button send_;
  sigc::connection changed_;
  sigc::connection pendingRender_;
  bool writing_ = false;
};

}  // namespace tavix
