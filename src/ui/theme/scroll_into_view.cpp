#include "ui/theme/scroll_into_view.h"

#include <gtkmm/scrolledwindow.h>

#include <memory>

namespace tavix {
namespace {

void scrollIntoView(Gtk::Widget& widget) {
  auto* panel = dynamic_cast<Gtk::ScrolledWindow*>(widget.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  if (!panel || !widget.get_mapped()) return;
  int x = 0, top = 0;
  if (!widget.translate_coordinates(*panel, 0, 0, x, top)) return;
  auto adjustment = panel->get_vadjustment();
  const double bottom = top + widget.get_allocated_height();
  const double page = adjustment->get_page_size();
  double shift = 0;
  if (bottom > page) shift = bottom - page;
  if (top - shift < 0) shift = top;
  if (shift != 0) adjustment->set_value(adjustment->get_value() + shift);
}

}  // namespace

void scrollIntoViewOnceShown(Gtk::Widget& widget) {
  // The place is known after the next layout; the scroll follows on the turn after it, when the
  // panel's own allocation and range are settled too.
  auto connection = std::make_shared<sigc::connection>();
  *connection = widget.signal_size_allocate().connect([&widget, connection](Gtk::Allocation&) {
    connection->disconnect();
    Glib::signal_idle().connect_once(sigc::track_obj([&widget] { scrollIntoView(widget); }, widget));
  });
}

}  // namespace tavix
