#pragma once

// What the tour's overlay shows for a step, without GTK: where the hole in the dimming goes (the
// marked control of the step, grown a little, or a fixed place when there is none on screen),
// where the card goes beside it, and the card's texts and buttons.

#include <map>
#include <string>

#include "ui/tour/portal_tour_step.h"

namespace tavix {

struct TourRect {
  double x = 0, y = 0, width = 0, height = 0;

  [[nodiscard]] double maxX() const { return x + width; }
  [[nodiscard]] double maxY() const { return y + height; }
  [[nodiscard]] double midX() const { return x + width / 2; }
  [[nodiscard]] double midY() const { return y + height / 2; }
  [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }
  [[nodiscard]] TourRect grown(double by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
  // The common part of the two; empty (zero size) when they do not overlap.
  [[nodiscard]] TourRect intersection(const TourRect& other) const;
  friend bool operator==(const TourRect&, const TourRect&) = default;
};

struct TourPlacement {
  TourRect target;  // the hole and its ring
  double cardCentreX = 0;
  double cardCentreY = 0;
  friend bool operator==(const TourPlacement&, const TourPlacement&) = default;
};

inline constexpr double kTourCardWidth = 370;

// The bounds of the marked controls on screen, in the overlay's coordinates, by the step that marks them.
using TourAnchors = std::map<PortalTourStep, TourRect>;

// Where the hole goes when no marked control is on screen: the top of the sidebar for the first
// three steps, the right-hand panel from `prepare` on.
[[nodiscard]] TourRect tourFallbackRect(PortalTourStep step, double width, double height);
// The hole and the card centre for `step` in an overlay of `width` × `height`.
[[nodiscard]] TourPlacement placeTour(PortalTourStep step, double width, double height, const TourAnchors& anchors);

// "STEP 1 OF 10" to "STEP 10 OF 10".
[[nodiscard]] std::string tourStepHeader(PortalTourStep step);
// The card's main button: "Form is open" at `employer`, "Finish guide" at `complete`, else a
// disabled "Waiting for your action".
[[nodiscard]] std::string tourPrimaryLabel(PortalTourStep step);
[[nodiscard]] bool tourPrimaryEnabled(PortalTourStep step);
[[nodiscard]] inline bool tourBackEnabled(PortalTourStep step) { return step != PortalTourStep::search; }
[[nodiscard]] inline bool tourShowsSkipStep(PortalTourStep step) { return step != PortalTourStep::complete; }
// The identity of a step's tip in a run: "portal-tour-", the run's identifier in capitals, "-" and
// the step's number from 0.
[[nodiscard]] std::string tourTipID(const std::string& session, PortalTourStep step);

}  // namespace tavix
