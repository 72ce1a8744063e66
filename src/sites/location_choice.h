// The applicant's home city, county and US state as one reviewed answer ("Fairfax, Fairfax County,
// VA"). Application forms ask for the city and the county separately, and some list every city with
// its county and state in one option; one saved choice answers all of them the same way.
//
// The rules are pure: they parse the answer, recognise city, county and postal-code labels, find the
// saved choice in the applicant context (only while the profile still places the applicant in that
// city and state in the US), decide whether a planned location field is already answered, expand a
// reviewed city answer into the answers the context keeps, and move a plan's unanswered city and
// county fields into its planned answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/plan.h"
#include "model/wire_context.h"

namespace tavix {

struct ApplicationLocationChoice {
  std::string city;    // trimmed, as the answer gives it
  std::string county;  // trimmed, as the answer gives it ("Fairfax County")
  std::string state;   // the two-letter code of a state or of the District of Columbia

  // The question under which the context keeps the choice.
  static constexpr const char* kContextQuestion = "City and county of residence";
  // The reasons of a manual field that no approved stored answer fits; only such fields are
  // rewritten from the saved choice.
  static constexpr const char* kNoStoredAnswer = "No approved answer is stored.";
  static constexpr const char* kNoMatchingOption = "Stored answer does not exactly match an available option.";

  // "city, county, state": exactly three comma-separated pieces, city and county not empty, each
  // at most 100 characters without control or format characters, and a state the table knows.
  [[nodiscard]] static std::optional<ApplicationLocationChoice> parse(std::string_view answer);
  // "Fairfax, Fairfax County, VA".
  [[nodiscard]] std::string label() const;

  // The code of a state name or code (ignoring letter case, trimmed); none for anything else.
  [[nodiscard]] static std::optional<std::string> stateCode(std::string_view nameOrCode);
  // Strips spaces, '*', ':', '✱', '?', line feeds and tabs from both ends, then lower-cases.
  [[nodiscard]] static std::string clean(std::string_view label);
  [[nodiscard]] static bool isCity(std::string_view label);
  [[nodiscard]] static bool isCounty(std::string_view label);
  // A city field (outside a history section) whose options read as at least two choices naming
  // one city of one state in more than one county.
  [[nodiscard]] static bool isAmbiguousCity(const PlannedField& field);

  // The choice the context keeps under kContextQuestion, while the profile's city, state and
  // country still agree with it.
  [[nodiscard]] static std::optional<ApplicationLocationChoice> saved(const std::optional<ApplicantContext>& context);
  // The field's shown answer already is the saved city, county or postal code.
  [[nodiscard]] static bool alreadyAnswered(const PlannedField& field, const std::optional<ApplicantContext>& context);
  // The choice a reviewed city field names through its one matching option.
  [[nodiscard]] static std::optional<ApplicationLocationChoice> reviewedChoice(const PlannedField& field);
  // Each reviewed city field becomes three: the city itself, the choice under kContextQuestion,
  // and the county ("<id>-residence", "<id>-county"); other fields are copied.
  [[nodiscard]] static std::vector<PlannedField> reviewedFields(const std::vector<PlannedField>& fields);

  // The applicant's city to search an Oracle site's city picker for before its choices are read:
  // the profile's city, trimmed, for a city combobox outside history sections on such a site
  // (`oracleSite`); none when any of that is missing.
  [[nodiscard]] static std::optional<std::string> cityQuery(const PlannedField& field, bool oracleSite,
                                                            const std::optional<ApplicantContext>& context);
  // The questions to ask: only the first ambiguous city question while the context keeps no
  // saved choice (the answer to it settles the other location questions), else all of them.
  [[nodiscard]] static std::vector<PlannedField> askingAmbiguousCityFirst(std::vector<PlannedField> fields,
                                                                         const std::optional<ApplicantContext>& context);

  // The plan with its unanswered city and county fields answered from this choice. On an Oracle
  // page (`oracleSearch`) a city combobox without a matching option is answered with the city,
  // which the site's picker searches for.
  [[nodiscard]] FieldPlan applying(const FieldPlan& plan, bool oracleSearch) const;

  bool operator==(const ApplicationLocationChoice&) const = default;
};

}  // namespace tavix
