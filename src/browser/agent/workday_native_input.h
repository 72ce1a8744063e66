// Native input and structure diagnostics for Workday pages, as the agent action layer needs them,
// over the platform's synthesized GDK events. The Workday widget-driver layer (src/sites) builds its
// drivers on the same calls; the catalog recovery there replaces the two catalog seams below.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "model/plan.h"
#include "model/wire_agent.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform_ui/web/frame_info.h"

namespace tavix {

namespace WorkdayNativeInput {
// Makes the view the focus of its window; false when it has no window or focus did not move.
bool focus(WebKitWebView* webView);
// Space on the focused element, when the frame is the main frame and the view holds the focus.
void activateFocusedButton(WebKitWebView* webView, const std::optional<FrameInfo>& frame,
                           const std::function<void()>& check);
// A left click at a page point {x, y} of the main frame, when it lies inside the view.
void click(WebKitWebView* webView, const std::optional<FrameInfo>& frame, const json::Json& point,
           const std::function<void()>& check);
// Structure diagnostics, written only when the Info key TavixWorkdayStructureDiagnostics is true.
void recordNavigation(const std::string& phase, const std::map<std::string, bool>& flags);
void recordObservation(const EmbeddedBrowserSnapshot& snapshot);
// Whether the structure diagnostics are on.
bool structureDiagnosticsEnabled();
}  // namespace WorkdayNativeInput

namespace WorkdayCatalogRecovery {
struct Result {
  int optionCount = 0;
  int matchingCount = 0;
  bool contentChanged = false;
  bool responseObserved = false;
  bool partialCatalog = false;
};
// Seam: the catalog capability of supported Workday pickers. Until the widget-driver layer lands,
// no control is offered a catalog search and the snapshot is returned unchanged.
Task<EmbeddedBrowserSnapshot> addingCapabilities(EmbeddedBrowserSnapshot snapshot, WebKitWebView* webView,
                                                 std::optional<FrameInfo> frame, std::vector<PlannedField> fields,
                                                 std::map<std::string, std::string> drafts, std::string attemptID);
// Seam: without the capability no search is authorised.
Task<Result> search(WebKitWebView* webView, std::optional<FrameInfo> frame, EmbeddedBrowserSnapshot snapshot,
                    EmbeddedBrowserAction action, std::string attemptID, std::function<void()> check);
}  // namespace WorkdayCatalogRecovery

}  // namespace tavix
