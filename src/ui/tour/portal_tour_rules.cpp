/*
 * Places the tour's hole and card and words the card's header and main button. placeTour() tries
 * the step's own anchor, then a borrowed one, then tourFallbackRect(), and sets the card beside
 * the result. Nothing here keeps state, so equal arguments give equal results.
 */
#include "ui/tour/portal_tour_rules.h"

#include <algorithm>
#include <cctype>

namespace tavix {

namespace {

constexpr double kHalfCard = kTourCardWidth / 2;  // 185
constexpr double kCardGap = 24;
constexpr double kEdge = 20;
// Least distance of the card's centre from the top and bottom edges; a card up to 450 high fits
// between them.
constexpr double kHalfCardHeightBound = 225;

bool beforePrepare(PortalTourStep step) { return rawValue(step) < rawValue(PortalTourStep::prepare); }

}  // namespace

TourRect TourRect::intersection(const TourRect& other) const {
  const double left = std::max(x, other.x), top = std::max(y, other.y);
  const double right = std::min(maxX(), other.maxX()), bottom = std::min(maxY(), other.maxY());
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

TourRect tourFallbackRect(PortalTourStep step, double width, double height) {
  if (beforePrepare(step)) return {24, 24, 260, 80};
  return {width - 340, 100, 320, height - 120};
}

TourPlacement placeTour(PortalTourStep step, double width, double height, const TourAnchors& anchors) {
  const TourRect fallback = tourFallbackRect(step, width, height);
  auto anchor = anchors.find(step);
  if (anchor == anchors.end()) {
    // A step without a mark on screen borrows one: `review` that of `employer`, the others that of
    // `prepare`.
    anchor = anchors.find(step == PortalTourStep::review ? PortalTourStep::employer : PortalTourStep::prepare);
  }
  TourRect target = anchor == anchors.end() ? fallback : anchor->second.grown(5);
  const TourRect visible = target.intersection({0, 0, width, height});
  // A mark outside the overlay, or cut to a strip less than 20 high, gives way to the fixed place.
  target = visible.isEmpty() || visible.height < 20 ? fallback : visible;

  TourPlacement placement;
  placement.target = target;
  const bool right = target.midX() < width / 2;
  // The card goes on the roomier side. In a 1200 wide overlay a target from 24 to 284 puts its
  // centre at 284 + 24 + 185 = 493.
  double x = right ? target.maxX() + kCardGap + kHalfCard : target.x - kCardGap - kHalfCard;
  if (step == PortalTourStep::review || step == PortalTourStep::complete) x = kHalfCard + kEdge;
  x = std::max(x, kHalfCard + kEdge);
  // Applied last, so this bound wins in an overlay narrower than 410.
  x = std::min(x, width - kHalfCard - kEdge);
  double y = std::max(target.midY(), kHalfCardHeightBound);
  y = std::min(y, height - kHalfCardHeightBound);
  placement.cardCentreX = x;
  placement.cardCentreY = y;
  return placement;
}

std::string tourStepHeader(PortalTourStep step) {
  return "STEP " + std::to_string(rawValue(step) + 1) + " OF " + std::to_string(kPortalTourSteps.size());
}

std::string tourPrimaryLabel(PortalTourStep step) {
  switch (step) {
    case PortalTourStep::complete: return "Finish guide";
    case PortalTourStep::employer: return "Form is open";
    default: return "Waiting for your action";
  }
}

bool tourPrimaryEnabled(PortalTourStep step) {
  return step == PortalTourStep::employer || step == PortalTourStep::complete;
}

std::string tourTipID(const std::string& session, PortalTourStep step) {
  std::string upper = session;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return "portal-tour-" + upper + "-" + std::to_string(rawValue(step));
}

}  // namespace tavix
