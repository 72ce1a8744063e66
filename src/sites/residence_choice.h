// The applicant's saved residence as a location choice (city, county and state), which location
// pickers take as the qualified row of an ambiguous city, county or postal code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/wire_context.h"

namespace tavix::ApplicationLocationChoice {

struct Choice {
  std::string city;
  std::string county;
  std::string state;  // a two-letter United States code, upper case
  // "Seattle, King, WA".
  [[nodiscard]] std::string label() const { return city + ", " + county + ", " + state; }
  bool operator==(const Choice&) const = default;
};

// The context question whose answer holds the choice.
inline constexpr std::string_view kContextQuestion = "City and county of residence";

// The text with spaces, "*", ":", "✱", "?", line feeds and tabs trimmed from both ends, lower-cased.
[[nodiscard]] std::string clean(std::string_view text);
// The upper-case two-letter code of a United States state, district or territory named by its name
// or its code in any letter case (trimmed); none otherwise.
[[nodiscard]] std::optional<std::string> stateCode(std::string_view text);
// The saved choice: the first context answer to the residence question, read as exactly three
// trimmed parts city, county, state, kept only when the profile agrees with it (its city, the state
// code of its province or state, and a United States country). None otherwise.
[[nodiscard]] std::optional<Choice> saved(const std::optional<ApplicantContext>& context);

}  // namespace tavix::ApplicationLocationChoice
