#include "ui/theme/wheel_scrolls_panel.h"

namespace tavix {

void letWheelScrollThePanel(Gtk::ComboBox& picker) {
  GtkWidget* widget = GTK_WIDGET(picker.gobj());
  picker.signal_scroll_event().connect(
      [widget](GdkEventScroll*) {
        // Stopping the emission skips the picker's own handler; returning false hands the event
        // to the picker's parents, so the scrolled window around it scrolls.
        g_signal_stop_emission_by_name(widget, "scroll-event");
        return false;
      },
      false);
}

}  // namespace tavix
