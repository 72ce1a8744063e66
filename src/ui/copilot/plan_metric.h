#pragma once

// Two small display views of the inspector's cards. `PlanMetric` shows one count over a short
// upper-case label (the ready and manual counts of a plan, the inspector's job counts);
// `StatusNote` shows a symbol beside a message in a box tinted with the note's colour (the form
// assistant's outcome, the Context panel's messages). Neither has state or actions: a caller that
// shows other values builds a new one.

#include <gtkmm.h>

#include <string>

#include "ui/theme/app_theme.h"

namespace tavix {

class PlanMetric : public Gtk::Box {
 public:
  PlanMetric(int value, std::string label, ThemeColor color);

  [[nodiscard]] int value() const { return value_; }
  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] const ThemeColor& color() const { return color_; }
  // What the two lines show: the count as a plain integer, and the label upper-cased.
  [[nodiscard]] Gtk::Label& valueLabel() { return valueLabel_; }
  [[nodiscard]] Gtk::Label& captionLabel() { return captionLabel_; }

 private:
  const int value_;
  const std::string label_;
  const ThemeColor color_;
  Gtk::Label valueLabel_;
  Gtk::Label captionLabel_;
};

class StatusNote : public Gtk::Box {
 public:
  // `icon` is a system symbol name (the theme maps it to an icon).
  StatusNote(std::string icon, std::string text, ThemeColor color);

  [[nodiscard]] const std::string& icon() const { return icon_; }
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const ThemeColor& color() const { return color_; }
  [[nodiscard]] Gtk::Image& symbol() { return symbol_; }
  [[nodiscard]] Gtk::Label& message() { return message_; }

 private:
  const std::string icon_;
  const std::string text_;
  const ThemeColor color_;
  Gtk::Image symbol_;
  Gtk::Label message_;
};

}  // namespace tavix
