#include "browser/page_calls.h"

#include <chrono>

#include "browser/page_script_error.h"

namespace tavix::site_pages {

namespace {
// The scripts settle within their own waits (at most a few seconds); this bounds a page that never
// answers.
constexpr std::chrono::milliseconds kCallLimit{30'000};
}  // namespace

Task<nlohmann::json> call(WebFrames& frames, std::optional<FrameInfo> frame, const std::string& script,
                          nlohmann::json arguments) {
  FrameInfo target;
  if (frame) {
    target = *frame;
  } else {
    target = frames.mainFrame().value_or(FrameInfo{});
    target.isMainFrame = true;
    target.documentGeneration = 0;
  }
  try {
    co_return co_await frames.call(target, script, std::move(arguments), kCallLimit);
  } catch (const FrameCallError& error) {
    if (error.kind() == FrameCallError::Kind::kScript) throw PageScriptError(error.what());
    throw;
  }
}

}  // namespace tavix::site_pages
