#pragma once
// The frame bridge and the main-frame requests that talk to it, plus the search for an
// application address linked from a posting page.
#include <string>

namespace tavix::scripts {

// User script of every frame (document start); posts "frame-scan-result", "frame-scan-error" and
// "frame-upload-target" to the vornApply handler.
const std::string& frameScannerBridgeScript();

// Main frame, run as "return " + text; arguments requestID, eagerOptionDiscovery (optional);
// → whether any frame was asked.
const std::string& requestFrameScanScript();

// Main frame, evaluated as an expression; → whether the page has an iframe with a window.
const std::string& requestFrameUploadScript();

// Inside the bridge: whether an iCIMS job frame shows its "apply online" control.
const std::string& applicationFrameNavigationScript();

// Main frame, run as "return " + text; → the application's address or null.
const std::string& embeddedApplicationURLScript();

}  // namespace tavix::scripts
