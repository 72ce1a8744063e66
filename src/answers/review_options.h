#pragma once

// The options of a planned choice as the review shows them: trimmed, without blank labels or the
// rows a list shows of itself (a loading or empty-result notice), with the label standing in for a
// blank value or for a value several options share (ignoring case), and without repeats, in the
// given order.

#include <string_view>
#include <vector>

#include "model/form_field.h"

namespace tavix {

// Whether an option's caption is a list speaking of itself rather than a choice: a loading row
// ("Loading…", "Searching...", "Please wait") or an empty-result row ("No results found", "No
// matches", "Nothing found"), whatever value the site gave it.
[[nodiscard]] bool isListNotice(std::string_view caption);

[[nodiscard]] std::vector<FormOption> normalizedReviewOptions(const std::vector<FormOption>& options);

}  // namespace tavix
