#include "ui/copilot/panel_pieces.h"

#include "platform/text/text.h"
#include "ui/theme/answer_review_theme.h"

namespace tavix::panel_pieces {

Gtk::Box* makeCountTile(const std::string& prefix, int value, const std::string& label, const ThemeFont& valueFont,
                        double tracking, const std::string& cssClass) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  box->set_name(prefix + "." + label);
  box->get_style_context()->add_class(cssClass);
  auto* shown = makeLabel(std::to_string(value), valueFont, "ink");
  shown->set_name(prefix + ".value");
  shown->set_xalign(0);
  auto* caption = makeLabel(text::uppercased(label), AppTheme::body(7, FontWeight::bold), "muted-ink");
  caption->set_name(prefix + ".label");
  caption->set_xalign(0);
  caption->get_style_context()->add_class(trackingClass(tracking));
  box->pack_start(*shown, false, false);
  box->pack_start(*caption, false, false);
  return box;
}

Gtk::Label* wrapLeading(Gtk::Label* label) {
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(1);
  label->set_hexpand(true);
  return label;
}

}  // namespace tavix::panel_pieces
