#pragma once

// The options of a planned choice as the review shows them: trimmed, without blank labels, with
// the label standing in for a blank value or for a value several options share (ignoring case), and
// without repeats, in the given order.

#include <vector>

#include "model/form_field.h"

namespace tavix {

[[nodiscard]] std::vector<FormOption> normalizedReviewOptions(const std::vector<FormOption>& options);

}  // namespace tavix
