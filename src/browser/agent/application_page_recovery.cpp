/*
 * Runs one page script for each repair and reduces its answer to true or false. The public
 * functions pick the script and its arguments, then return the task of `repaired`, which awaits
 * the page call and reads the result. `frames` is passed by reference throughout, so the caller
 * must keep it alive until the task ends.
 */
#include "browser/agent/application_page_recovery.h"

#include "browser/page_calls.h"
#include "scripts/page_recovery.h"

namespace tavix::ApplicationPageRecovery {

namespace {

Task<bool> repaired(WebFrames& frames, std::optional<FrameInfo> frame, const std::string& script,
                    nlohmann::json arguments) {
  const nlohmann::json result = co_await site_pages::call(frames, std::move(frame), script, std::move(arguments));
  // The type is tested first because `get<bool>` throws on other JSON types; null, 1 or "true"
  // thus count as not repaired.
  co_return result.is_boolean() && result.get<bool>();
}

}  // namespace

Task<bool> dismissCookieNotice(WebFrames& frames, std::optional<FrameInfo> frame) {
  return repaired(frames, std::move(frame), scripts::cookieScript(), nlohmann::json::object());
}

Task<bool> closeWorkdayPicker(WebFrames& frames, std::optional<FrameInfo> frame) {
  return repaired(frames, std::move(frame), scripts::workdayPickerScript(), nlohmann::json::object());
}

Task<bool> followApplicationEntry(WebFrames& frames, std::optional<FrameInfo> frame) {
  return repaired(frames, std::move(frame), scripts::applicationEntryLinkScript(), nlohmann::json::object());
}

Task<bool> replaceDraftResume(WebFrames& frames, std::string expectedURL, std::string name, std::string hash,
                              std::optional<FrameInfo> frame) {
  return repaired(frames, std::move(frame), scripts::resumeReplacementScript(),
                  {{"expectedURL", std::move(expectedURL)}, {"resumeName", std::move(name)},
                   {"resumeHash", std::move(hash)}});
}

}  // namespace tavix::ApplicationPageRecovery
