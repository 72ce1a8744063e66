#pragma once

// Small pieces the LinkedIn inspector's cards share: wrapping labels, button labels in the theme's
// fonts (with an optional leading symbol), a switch and a mini progress indicator.

#include <gtkmm.h>

#include <string>
#include <string_view>

#include "ui/theme/app_theme.h"

namespace tavix {

// The label takes as many lines as its text needs, in the width its column gives it.
void wrapLabel(Gtk::Label& label);
// The button's whole content: `text` in `font`.
void setButtonText(Gtk::Button& button, const std::string& text, const ThemeFont& font);
// The button's whole content, centred: the system symbol then `text` in `font`.
void setButtonContent(Gtk::Button& button, const std::string& text, std::string_view symbol, const ThemeFont& font);
// The text a button shows (its label child's text, or the first label inside its content).
[[nodiscard]] std::string buttonText(Gtk::Button& button);

}  // namespace tavix
