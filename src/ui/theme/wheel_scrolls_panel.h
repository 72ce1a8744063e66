#pragma once

#include <gtkmm/combobox.h>

namespace tavix {

// A closed menu picker inside a scrolled panel takes no wheel events: GTK's picker otherwise steps
// through its items under a wheel that meant to scroll the panel, silently changing the answer.
// The wheel goes on to the panel that holds the picker.
void letWheelScrollThePanel(Gtk::ComboBox& picker);

}  // namespace tavix
