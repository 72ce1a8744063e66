// The SmartRecruiters history input: one field of a résumé-history entry (work or education) on the
// SmartRecruiters job host, filled the way a person fills it: real clicks at page points, real keys
// into the focused field, the site's own suggestion menu for titles, companies, schools, degrees,
// fields of study, locations and countries, the month picker's year and month cell, the "current"
// box; each step read through the page script in between.
#pragma once

#include <optional>
#include <string>

#include "browser/widgets/widget_page.h"

namespace tavix::SmartRecruitersHistoryNativeInput {

// True when the page shows `value` committed in the field ("YYYY-MM" for a month; yes, true or 1 in
// any case ticks the "current" box, anything else clears it) and, for a plain location input of the
// site's location component, its country committed too. False, touching nothing, for a child frame,
// a view outside a window, a value that is empty or over 16,000 characters, or a view that cannot
// take the focus; false too for an unusable field, a missing point or focus, a year that does not
// clear, no matching suggestion (a location then tries the site's manual entry), a choice that does
// not settle and a value or country that does not commit within 2 s. Throws what `check`, the page
// script, a key press or a native click throw.
Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check);

// The key code a history value's character is typed with: letters, digits, space and - . ' , /
// by the native key table (compared lower-cased); 0 for any other character.
[[nodiscard]] std::uint16_t keyCode(const std::string& character);

}  // namespace tavix::SmartRecruitersHistoryNativeInput
