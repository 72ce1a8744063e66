// The Phenom text input: types a planned answer into a name, city, e-mail or phone input of a
// Phenom-hosted careers site (known by its markup on any host and path, and on any path the
// employer's site whose host is the bundle's TavixPhenomCareersHost), whose form validates a model
// that only real keys feed: a native click into the input, its text
// selected by the page, a native Delete, the whole value as one native key press, a native Tab,
// then the page's word that the value stayed and is not flagged invalid.
#pragma once

#include <optional>
#include <string>

#include "browser/widgets/widget_page.h"

namespace tavix::PhenomTextInput {

// True when the input holds `value` (digits compared for a phone input, trimmed and case-blind
// otherwise), carries the driver's mark and is not invalid. False, touching nothing, for a child
// frame, a view outside a window, a value that is empty, over 500 characters or holds a control
// character, or a view that cannot take the focus; false too off a Phenom careers site, for
// an input that is not allowed, and for a step the page does not acknowledge within 2 s. Throws
// what `check`, the page script, a key press or the native click throw.
Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check);

}  // namespace tavix::PhenomTextInput
