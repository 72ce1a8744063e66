#pragma once

// One row of the application copilot's action list: a card as wide as its column with a round icon
// badge, a title over a smaller detail line and a small diagonal arrow; the whole card is the click
// target. Three looks: primary (dark), warning (amber tint) and standard (light). A disabled button
// keeps its look, is drawn at 42 % and takes no clicks.

#include <gtkmm.h>

#include <functional>
#include <string>

namespace tavix {

class ActionButton : public Gtk::Button {
 public:
  enum class Look { primary, warning, standard };

  // `icon` is a system symbol name, or "ai-sparkles" for the application's sparkle mark.
  ActionButton(const std::string& title, const std::string& detail, const std::string& icon, bool primary,
               bool warning, bool disabled, std::function<void()> action);

  // Primary wins over warning.
  [[nodiscard]] static Look lookFor(bool primary, bool warning) {
    if (primary) return Look::primary;
    return warning ? Look::warning : Look::standard;
  }

  [[nodiscard]] Look look() const { return look_; }
  [[nodiscard]] std::string title() const { return title_->get_text(); }
  [[nodiscard]] std::string detail() const { return detail_->get_text(); }
  [[nodiscard]] const std::string& icon() const { return icon_; }

 protected:
  void on_clicked() override;

 private:
  Look look_;
  std::string icon_;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* detail_ = nullptr;
  std::function<void()> action_;
};

}  // namespace tavix
