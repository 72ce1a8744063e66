#include "answers/application_review.h"

namespace tavix {

ApplicationReview ApplicationReview::fromJson(const json::Json& value) {
  const auto& object = json::expectObject(value);
  ApplicationReview review;
  review.missing = json::required<std::vector<std::string>>(object, "missing");
  review.canSubmit = json::required<bool>(object, "canSubmit");
  review.submitted = json::required<bool>(object, "submitted");
  return review;
}

json::OrderedJson ApplicationReview::toJson() const {
  json::OrderedJson object = json::OrderedJson::object();
  object["missing"] = missing;
  object["canSubmit"] = canSubmit;
  object["submitted"] = submitted;
  return object;
}

}  // namespace tavix
