// ApplicationReview: what the review check of a prepared form found, decoded from the review page
// script's result and shown on the review result card.
#pragma once

#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct ApplicationReview {
  std::vector<std::string> missing;  // what still blocks submission, for the user, in order
  bool canSubmit = false;
  bool submitted = false;

  // The three keys are required; other keys are ignored.
  static ApplicationReview fromJson(const json::Json& value);
  // The three keys in this order.
  [[nodiscard]] json::OrderedJson toJson() const;
  bool operator==(const ApplicationReview&) const = default;
};

// What a review verified of the résumé on the page: nothing (the review did not ask for it), the
// résumé the fill attached, or that résumé when it is the one tailored for the job.
enum class ReviewedResume { notChecked, attached, tailored };

}  // namespace tavix
