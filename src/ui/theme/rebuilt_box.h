#pragma once

// A box whose children a view builds and throws away as a whole: the rows of the action stack, the
// browser's tab strip, the inspector's cards, the sidebar's job list and popovers. The box owns
// every child it is given and deletes each one it takes out. A managed widget that a container only
// removes stays alive, and with it every connection it holds: a button's click handler that still
// points at its view, a card that still observes its model. Here children leave only through
// clear(), so no re-render can leave one behind.

#include <gtkmm.h>

namespace tavix {

class RebuiltBox : public Gtk::Box {
 public:
  explicit RebuiltBox(Gtk::Orientation orientation = Gtk::ORIENTATION_VERTICAL, int spacing = 0);
  RebuiltBox(const RebuiltBox&) = delete;
  RebuiltBox& operator=(const RebuiltBox&) = delete;

  // Packs `child`, a managed widget made for this box (Gtk::make_managed, makeLabel, …), which the
  // box owns from now on.
  void append(Gtk::Widget* child, bool expand = false, bool fill = false);
  void appendAtEnd(Gtk::Widget* child, bool expand = false, bool fill = false);

  // Takes every child out and deletes it. The children leave the screen at once and are deleted at
  // the start of the main loop's next turn, so a box may be cleared from inside a signal handler of
  // one of its own children.
  void clear();

 private:
  // Children come in through append() and leave only through clear().
  using Gtk::Box::add;
  using Gtk::Box::pack_end;
  using Gtk::Box::pack_start;
  using Gtk::Box::remove;
};

}  // namespace tavix
