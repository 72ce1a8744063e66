#pragma once

// Small pieces the Context and Gmail inbox panels and their cards share.

#include <gtkmm.h>

#include <string>

#include "ui/theme/app_theme.h"

namespace tavix::panel_pieces {

// A counter tile: the value over its label in capitals (body 7 bold, muted), sharing its row with
// the others; named `<prefix>.<label>`, its two labels `<prefix>.value` and `<prefix>.label`.
[[nodiscard]] Gtk::Box* makeCountTile(const std::string& prefix, int value, const std::string& label,
                                      const ThemeFont& valueFont, double tracking, const std::string& cssClass);


// The label, aligned leading and wrapping onto as many lines as it needs within its column.
Gtk::Label* wrapLeading(Gtk::Label* label);

}  // namespace tavix::panel_pieces
