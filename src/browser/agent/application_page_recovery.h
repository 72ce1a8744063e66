// The small page repairs a preparation makes when something on the page blocks a step: a cookie
// notice over the form, a Workday picker left open, a posting whose form is on another page of its
// site, a résumé file kept from an earlier draft. Each
// runs its page script once in the frame given (the main frame when none) and answers true only
// when the script answered the boolean true: it acted and the page shows the repair done. Errors
// of the page call pass through: PageScriptError with the script's message, FrameCallError,
// TimeoutError, CancellationError.
#pragma once

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix::ApplicationPageRecovery {

Task<bool> dismissCookieNotice(WebFrames& frames, std::optional<FrameInfo> frame);
Task<bool> closeWorkdayPicker(WebFrames& frames, std::optional<FrameInfo> frame);
// On a page without an application form: clicks the posting's Apply link or Application tab when all
// of them lead to one place of the same site.
Task<bool> followApplicationEntry(WebFrames& frames, std::optional<FrameInfo> frame);
// Removes the draft résumé on the page at `expectedURL` unless the confirmed receipt of the
// prepared résumé (`name`, `hash`) already names the attached file.
Task<bool> replaceDraftResume(WebFrames& frames, std::string expectedURL, std::string name, std::string hash,
                              std::optional<FrameInfo> frame);

}  // namespace tavix::ApplicationPageRecovery
