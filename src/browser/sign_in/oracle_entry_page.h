// The Oracle Candidate Experience identity step's page script (sites/oracle_application_entry.h)
// run in a frame of the view: the inspection, the advance, and the cookie notice over the entry's
// page.
#pragma once

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"
#include "sites/oracle_application_entry.h"

namespace tavix::OracleApplicationEntry {

// Runs the script's inspection in the frame (the main frame when none). Fails with
// DesktopServiceError::invalidResponse when the page answers nothing, with the decoding error for
// a malformed answer, and with the script's error.
Task<OracleEntryState> inspect(WebFrames& frames, std::optional<FrameInfo> frame);

// Enters `email` (ticking the terms checkbox when `allowTerms`) or, when `code` is given (even
// empty), the code, for the page of `state`, and clicks its Continue button. True when it clicked,
// or when the page moved on after a code; false when the script refused; the script's error when
// the page changed.
Task<bool> advance(WebFrames& frames, OracleEntryState state, std::string email, bool allowTerms,
                   std::optional<std::string> code, std::optional<FrameInfo> frame);

// The page recovery's cookie notice, for the entry's page.
Task<bool> dismissCookieNotice(WebFrames& frames, std::optional<FrameInfo> frame);

}  // namespace tavix::OracleApplicationEntry
