// The page messages the browser asks for, each with its own bound. A message of another type, or
// larger than its type's bound, never reaches the browser (platform_ui/web/web_frames.h).
#pragma once

#include "platform_ui/web/web_frames.h"

namespace tavix::browser {

// "linkedin-selected-job" from a LinkedIn page's main frame, for as long as the tab lives: the job's
// texts, its description the longest (a few kilobytes).
inline PageQuestion selectedJobQuestion() {
  return {"linkedin-selected-job", 256u << 10, webmsg::PageMessageSource::kMainFrame, false, "linkedin.com"};
}

// "frame-scan-result" for scan request `requestID` from an embedded frame asked to scan itself: the
// fields of a long form with their options stay well under a tenth of this. A late answer to an
// earlier request takes no frame's turn.
inline PageQuestion frameScanQuestion(const std::string& requestID) {
  return {"frame-scan-result", 2u << 20, webmsg::PageMessageSource::kSubframes, true, "", requestID};
}

// "frame-scan-error" for scan request `requestID` from an embedded frame asked to scan itself: its
// request and a short message, which the browser does not show.
inline PageQuestion frameScanErrorQuestion(const std::string& requestID) {
  return {"frame-scan-error", 4u << 10, webmsg::PageMessageSource::kSubframes, true, "", requestID};
}

// "frame-upload-target" from an embedded frame asked for its upload control: {type, found}.
inline PageQuestion uploadTargetQuestion() {
  return {"frame-upload-target", 1u << 10, webmsg::PageMessageSource::kSubframes, true, ""};
}

}  // namespace tavix::browser
