// Calls of the site rules' page scripts into a frame of the view.
#pragma once

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix::site_pages {

// Runs `script` as an async function body with `arguments` in the frame (the main frame's current
// document when none) and answers what it returned. A script error is a PageScriptError with the
// script's own message; frame, time-out and cancellation errors pass through.
Task<nlohmann::json> call(WebFrames& frames, std::optional<FrameInfo> frame, const std::string& script,
                          nlohmann::json arguments);

}  // namespace tavix::site_pages
