#pragma once

#include <gtkmm/widget.h>

namespace tavix {

// Once `widget` has its next place on screen, scrolls the nearest scrolled panel that holds it
// just far enough that the whole widget is in view (its top first when it is taller than the
// panel). Does nothing when no scrolled panel holds it.
void scrollIntoViewOnceShown(Gtk::Widget& widget);

}  // namespace tavix
