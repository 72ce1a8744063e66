/*
 * Turns begin() and end() into at most one held cookie of the injected inhibitor, given back on
 * destruction too. The default constructor copies whatever the process slot holds at that moment,
 * so setProcessInhibitor() has to run before the object is made.
 */
#include "queue/auto_apply_background_activity.h"

namespace tavix {
namespace {

std::shared_ptr<ActivityInhibitor>& processInhibitorSlot() {
  static std::shared_ptr<ActivityInhibitor> inhibitor;
  return inhibitor;
}

}  // namespace

AutoApplyBackgroundActivity::AutoApplyBackgroundActivity() : inhibitor_(processInhibitor()) {}

AutoApplyBackgroundActivity::AutoApplyBackgroundActivity(std::shared_ptr<ActivityInhibitor> inhibitor)
    : inhibitor_(std::move(inhibitor)) {}

AutoApplyBackgroundActivity::~AutoApplyBackgroundActivity() { end(); }

void AutoApplyBackgroundActivity::begin() {
  if (cookie_ || !inhibitor_) return;
  const std::uint32_t cookie = inhibitor_->inhibit(kReason);
  // Cookie 0 is a refusal: nothing is held, so a later begin() asks again.
  if (cookie != 0) cookie_ = cookie;
}

void AutoApplyBackgroundActivity::end() {
  if (cookie_ && inhibitor_) inhibitor_->uninhibit(*cookie_);
  cookie_.reset();
}

void AutoApplyBackgroundActivity::setProcessInhibitor(std::shared_ptr<ActivityInhibitor> inhibitor) {
  processInhibitorSlot() = std::move(inhibitor);
}

std::shared_ptr<ActivityInhibitor> AutoApplyBackgroundActivity::processInhibitor() { return processInhibitorSlot(); }

}  // namespace tavix
