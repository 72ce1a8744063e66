#pragma once

// The guided tour's ten steps, in order, with what the tour's card shows for each: a title, the
// text that says what to do, and a symbol. Views also use them to name the control a step talks
// about.

#include <array>
#include <optional>
#include <string_view>

namespace tavix {

enum class PortalTourStep { search, filter, matches, prepare, context, employer, scan, fill, review, complete };

inline constexpr std::array<PortalTourStep, 10> kPortalTourSteps = {
    PortalTourStep::search,   PortalTourStep::filter, PortalTourStep::matches, PortalTourStep::prepare,
    PortalTourStep::context,  PortalTourStep::employer, PortalTourStep::scan, PortalTourStep::fill,
    PortalTourStep::review,   PortalTourStep::complete};

[[nodiscard]] constexpr int rawValue(PortalTourStep step) noexcept { return static_cast<int>(step); }
// The step of a raw value 0 to 9; none outside.
[[nodiscard]] constexpr std::optional<PortalTourStep> portalTourStep(int raw) noexcept {
  if (raw < 0 || raw >= static_cast<int>(kPortalTourSteps.size())) return std::nullopt;
  return static_cast<PortalTourStep>(raw);
}

[[nodiscard]] std::string_view portalTourTitle(PortalTourStep step);
[[nodiscard]] std::string_view portalTourDetail(PortalTourStep step);
// A system symbol name (the theme maps it to an icon).
[[nodiscard]] std::string_view portalTourSymbol(PortalTourStep step);

}  // namespace tavix
