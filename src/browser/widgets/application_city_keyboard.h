// The city keyboard: fills a city, location or state autocomplete of the SmartRecruiters job host
// the way a person does, because its geocoder keeps only what real keys typed: a native click into
// the input, a native Delete, the short query typed key by key, a native click on the suggestion
// that matches the planned value, and the page's word that the site committed it.
#pragma once

#include <optional>
#include <string>

#include "browser/widgets/widget_page.h"

namespace tavix {

namespace ApplicationCityKeyboard {

// True when the site shows a committed choice matching `value` ("Portland, OR": the part before
// the first comma is typed; a state by name or code). False, touching nothing, for a child frame, a
// view outside a window, a value that is empty, over 150 characters or holds a control character,
// or a view that cannot take the focus; false too for a field that is not a usable city or state
// input, a step the page does not acknowledge within 2 s, no clickable suggestion within 10 s of
// typing and no commit within 3 s of the click. Throws what `check`, the page script, a key press
// or the native click throw.
Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check);

// The key code the keyboard types a character with (its lower-case form looked up in the
// 30-key table of letters, space, "-", "." and "'"); 0 for any other character.
[[nodiscard]] std::uint16_t keyCode(const std::string& character);

}  // namespace ApplicationCityKeyboard

}  // namespace tavix
