/*
 * Empties the box in two steps: clear() detaches the children from a copied list, and an idle
 * callback deletes them.
 */
#include "ui/theme/rebuilt_box.h"

#include <vector>

namespace tavix {

RebuiltBox::RebuiltBox(Gtk::Orientation orientation, int spacing) : Gtk::Box(orientation, spacing) {}

void RebuiltBox::append(Gtk::Widget* child, bool expand, bool fill) { pack_start(*child, expand, fill); }

void RebuiltBox::appendAtEnd(Gtk::Widget* child, bool expand, bool fill) { pack_end(*child, expand, fill); }

void RebuiltBox::clear() {
  const std::vector<Gtk::Widget*> children = get_children();
  if (children.empty()) return;
  for (auto* child : children) remove(*child);
  // The callback owns its copy of the pointers and never touches the box, so it works even if the
  // box is gone.
  Glib::signal_idle().connect_once(
      [children] {
        for (auto* child : children) delete child;
      },
      Glib::PRIORITY_HIGH);
}

}  // namespace tavix
