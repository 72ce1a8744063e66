#pragma once

// What the browser column asks of a popup it shows in a sheet: the button Return presses and the
// control the keyboard starts in.

#include <gtkmm.h>

namespace tavix {

class SheetContent {
 public:
  virtual ~SheetContent() = default;
  [[nodiscard]] virtual Gtk::Button& defaultButton() = 0;
  // Nothing leaves the choice to the window.
  [[nodiscard]] virtual Gtk::Widget* initialFocus() = 0;
};

}  // namespace tavix
