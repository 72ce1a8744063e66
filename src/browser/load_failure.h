// The words a failed top-level load is shown with. A pure function of text, usable on any thread.
#pragma once

#include <string>
#include <string_view>

namespace tavix::browser {

// What the user reads when a top-level load of `failingURI` failed with an error of the GLib error
// domain named `domain` and the message `message`: a site whose name does not resolve and a site
// whose certificate is not trusted are said in plain words with their host; any other failure keeps
// WebKit's own description.
[[nodiscard]] std::string loadFailureMessage(std::string_view domain, std::string_view message,
                                             std::string_view failingURI);

}  // namespace tavix::browser
