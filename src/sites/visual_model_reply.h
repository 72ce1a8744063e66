// What the visual model's free-text replies say: the stated reason ("Thought: …") and the one click
// position, in any of the forms the model writes it. Pure functions over the reply text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavix {

// A click position on the visual model's scale: 0 to 1000 on each axis of the screenshot, 0 the
// left or top edge.
struct UITARSPoint {
  int x = 0;
  int y = 0;
  bool operator==(const UITARSPoint&) const = default;
};

// The first "Thought:" line's text (any case), trimmed; none when there is none or it is blank.
[[nodiscard]] std::optional<std::string> parseUITARSThought(std::string_view reply);

// The click position, from the first form that gives a valid point, in this order: the centre of a
// start_box of four numbers, a <point x='…' y='…'> tag, a start_box of two numbers, a reply that is
// nothing but a position. None when no form yields coordinates inside 0…1000 (and a box whose
// corners are inverted).
[[nodiscard]] std::optional<UITARSPoint> parseUITARSClick(std::string_view reply);

}  // namespace tavix
