/*
 * Optional driver steps default to coroutines that do nothing; finishing a batch then yields no
 * reviews.
 */
#include "queue/auto_apply_driving.h"

namespace tavix {

Task<void> AutoApplyDriving::submitForAutoApply() { co_return; }

Task<void> AutoApplyDriving::saveAutoApplyReview(Job job, std::string message) { co_return; }

Task<std::vector<AutoApplyBatchReview>> AutoApplyDriving::finishAutoApplyBatch() {
  co_return std::vector<AutoApplyBatchReview>{};
}

}  // namespace tavix
