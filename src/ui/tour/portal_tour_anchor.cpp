#include "ui/tour/portal_tour_anchor.h"

namespace tavix {

namespace {

constexpr const char* kAnchorKey = "tavix-portal-tour-anchor";

struct Walk {
  GtkWidget* overlay;
  TourAnchors* anchors;
};

void collect(GtkWidget* widget, gpointer data) {
  auto& walk = *static_cast<Walk*>(data);
  if (!gtk_widget_is_drawable(widget)) return;
  if (gpointer mark = g_object_get_data(G_OBJECT(widget), kAnchorKey)) {
    int x = 0, y = 0;
    if (gtk_widget_translate_coordinates(widget, walk.overlay, 0, 0, &x, &y)) {
      const auto step = static_cast<PortalTourStep>(GPOINTER_TO_INT(mark) - 1);
      (*walk.anchors)[step] = TourRect{static_cast<double>(x), static_cast<double>(y),
                                       static_cast<double>(gtk_widget_get_allocated_width(widget)),
                                       static_cast<double>(gtk_widget_get_allocated_height(widget))};
    }
  }
  // Children after their parent, in the containers' order: a later mark for a step wins.
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), collect, data);
}

}  // namespace

void portalTourAnchor(Gtk::Widget& widget, PortalTourStep step) {
  // Stored one above the raw value, so that no mark (null) is told apart from `search`.
  g_object_set_data(G_OBJECT(widget.gobj()), kAnchorKey, GINT_TO_POINTER(rawValue(step) + 1));
}

TourAnchors collectPortalTourAnchors(Gtk::Widget& content, Gtk::Widget& overlay) {
  TourAnchors anchors;
  Walk walk{overlay.gobj(), &anchors};
  collect(GTK_WIDGET(content.gobj()), &walk);
  return anchors;
}

}  // namespace tavix
