#include "ui/linkedin/linkedin_view_pieces.h"

namespace tavix {

namespace {

Gtk::Label* firstLabel(Gtk::Widget* widget) {
  if (!widget) return nullptr;
  if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
    for (auto* child : container->get_children()) {
      if (auto* found = firstLabel(child)) return found;
    }
  }
  return nullptr;
}

}  // namespace

void wrapLabel(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_max_width_chars(1);
  label.set_hexpand(true);
  label.set_xalign(0);
}

void setButtonText(Gtk::Button& button, const std::string& text, const ThemeFont& font) {
  if (auto* old = button.get_child()) {
    button.remove();
    delete old;
  }
  auto* label = makeLabel(text, font);
  button.add(*label);
  button.get_accessible()->set_name(text);
  label->show();
}

void setButtonContent(Gtk::Button& button, const std::string& text, std::string_view symbol, const ThemeFont& font) {
  if (auto* old = button.get_child()) {
    button.remove();
    delete old;
  }
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  content->set_halign(Gtk::ALIGN_CENTER);
  content->pack_start(*makeSymbol(symbol, 13), false, false);
  content->pack_start(*makeLabel(text, font), false, false);
  button.add(*content);
  button.get_accessible()->set_name(text);
  content->show_all();
}

std::string buttonText(Gtk::Button& button) {
  auto* label = firstLabel(button.get_child());
  return label ? std::string(label->get_text()) : std::string(button.get_label());
}

}  // namespace tavix
