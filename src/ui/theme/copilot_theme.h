#pragma once

// The stylesheet rules of the application inspector's views (the shell, the job heading and policy
// card, the action buttons and the review result panel); part of the theme's one stylesheet.

#include <gtkmm.h>

#include <string>

namespace tavix {

[[nodiscard]] std::string inspectorCss();

// The application's sparkle mark (a template image: it takes the colour of the text around it).
[[nodiscard]] Gtk::Image* makeSparkle(int pixelSize);

}  // namespace tavix
