#include "scripts/frame_bridge.h"

#include "scripts/application_dom.h"
#include "scripts/resume_upload.h"
#include "scripts/scan_fields.h"
#include "scripts/script_literal.h"

namespace tavix::scripts {

const std::string& frameScannerBridgeScript() {
  static const std::string script = [] {
    // The scripts the bridge carries each begin a run with their own copy of the DOM library; here
    // they make it with the bridge's one copy instead.
    const auto sharingDom = [](const std::string& part) {
      return replacingAll(part, applicationDOMScript(), "const dom = applicationDom();\n");
    };
    std::string text = loadScriptLiteral("frame_scanner_bridge.js");
    text = replacingAll(std::move(text), "__SCAN_FIELDS__", sharingDom(scanFieldsScript()));
    text = replacingAll(std::move(text), "__FRAME_NAVIGATION__", sharingDom(applicationFrameNavigationScript()));
    text = replacingAll(std::move(text), "__RESUME_UPLOAD__", sharingDom(resumeUploadScript()));
    return replacingAll(std::move(text), "__APPLICATION_DOM__", applicationDOMScript());
  }();
  return script;
}

const std::string& requestFrameScanScript() {
  static const std::string script =
      replacingAll(loadScriptLiteral("request_frame_scan.js"), "__APPLICATION_DOM__", applicationDOMScript());
  return script;
}

const std::string& requestFrameUploadScript() {
  static const std::string script = loadScriptLiteral("request_frame_upload.js");
  return script;
}

const std::string& applicationFrameNavigationScript() {
  static const std::string script =
      replacingAll(loadScriptLiteral("application_frame_navigation.js"), "__APPLICATION_DOM__", applicationDOMScript());
  return script;
}

const std::string& embeddedApplicationURLScript() {
  static const std::string script = loadScriptLiteral("embedded_application_url.js");
  return script;
}

}  // namespace tavix::scripts
