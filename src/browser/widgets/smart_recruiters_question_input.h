// The SmartRecruiters screening question: a combobox inside the site's autocomplete or select
// component whose list opens only on a real Down Arrow. The driver opens it natively, clicks the
// one option that answers at its point, and reads back that the site committed it.
#pragma once

#include <optional>
#include <string>

#include "browser/widgets/widget_page.h"

namespace tavix::SmartRecruitersQuestionInput {

// True when the question shows `value` committed (trimmed, lower-cased, white space collapsed; the
// list closed, the input not invalid), marked on the input. False for a blank value, a control that
// is not unique, current, enabled, visible or harmless, a list that does not open, no clickable
// single option, or no commit within the polls. Throws what `check`, the page script or the native
// click throw.
Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                widgets::Check check);

// Opens the question's list with a native Down Arrow so that its choices can be read; true once
// the list shows. False for a child frame, a view outside a window or under a sheet, a view that
// cannot take the focus, a control the page does not serve or that loses the focus, and a list
// still closed after the polls.
Task<bool> open(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, widgets::Check check);

}  // namespace tavix::SmartRecruitersQuestionInput
