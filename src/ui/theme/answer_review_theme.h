#pragma once

// The stylesheet rules of the answer-review views (the answer-review card, its answer editors, the
// plan metric, the status note and the searchable option picker), part of the theme's one
// stylesheet, and the one way these views tint a widget with a colour their caller chose.

#include <gtkmm.h>

#include <string>

#include "ui/theme/app_theme.h"

namespace tavix {

[[nodiscard]] std::string answerReviewCss();

// Gives `widget` its own rule, `property: colour`, for a colour handed in by a caller (a metric's
// or a note's tint); the rule wins over the theme's classes. A later call replaces the earlier one.
void tintWidget(Gtk::Widget& widget, const std::string& property, const ThemeColor& colour);

// Letter spacing in points, as the style class that sets it: "tracking-0-8" for 0.8.
[[nodiscard]] std::string trackingClass(double points);

}  // namespace tavix
