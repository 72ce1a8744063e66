#pragma once
// The probe of a job page that is still loading: is its application frame already in place?
#include <string>

namespace tavix::scripts {

// expectedURL → true when the page is at expectedURL, parsed, and shows an application frame on a
// job page of its own host. The DOM library followed by the body; built once, at first use.
const std::string& loadingApplicationFrameScript();

}  // namespace tavix::scripts
