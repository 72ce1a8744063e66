#pragma once

// The controls the tour's steps point at. A view marks a widget with the step it is about; the
// overlay collects the marked widgets that are on screen under the workspace's content and reads
// their bounds. Marking changes nothing of the widget's layout.

#include <gtkmm.h>

#include "ui/tour/portal_tour_rules.h"
#include "ui/tour/portal_tour_step.h"

namespace tavix {

void portalTourAnchor(Gtk::Widget& widget, PortalTourStep step);

// The bounds, in `overlay`'s coordinates, of the marked widgets under `content` that are drawn now;
// of two marked for one step, the later in the widget tree's order wins.
[[nodiscard]] TourAnchors collectPortalTourAnchors(Gtk::Widget& content, Gtk::Widget& overlay);

}  // namespace tavix
