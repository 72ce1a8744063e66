/*
 * Turns one "city, county, state" answer into a value that can fill, recognise and expand location
 * fields. Labels and answers are compared through clean() or without regard to letter case, and
 * states are reduced to their two-letter code first. The path runs from reviewedFields(), which
 * splits a reviewed city answer and labels one part with kContextQuestion, to saved(), which looks
 * that question up in the context and checks it against the profile. applying() then uses a choice
 * to move manual fields of a plan into its planned ones. Apart from compiled patterns and an empty
 * list, no state outlives a call.
 */
#include "sites/location_choice.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

// The 50 states and the District of Columbia; no name equals another entry's code.
constexpr std::array<std::pair<const char*, const char*>, 51> kStates = {{
    {"Alabama", "AL"},        {"Alaska", "AK"},         {"Arizona", "AZ"},
    {"Arkansas", "AR"},       {"California", "CA"},     {"Colorado", "CO"},
    {"Connecticut", "CT"},    {"Delaware", "DE"},       {"District of Columbia", "DC"},
    {"Florida", "FL"},        {"Georgia", "GA"},        {"Hawaii", "HI"},
    {"Idaho", "ID"},          {"Illinois", "IL"},       {"Indiana", "IN"},
    {"Iowa", "IA"},           {"Kansas", "KS"},         {"Kentucky", "KY"},
    {"Louisiana", "LA"},      {"Maine", "ME"},          {"Maryland", "MD"},
    {"Massachusetts", "MA"},  {"Michigan", "MI"},       {"Minnesota", "MN"},
    {"Mississippi", "MS"},    {"Missouri", "MO"},       {"Montana", "MT"},
    {"Nebraska", "NE"},       {"Nevada", "NV"},         {"New Hampshire", "NH"},
    {"New Jersey", "NJ"},     {"New Mexico", "NM"},     {"New York", "NY"},
    {"North Carolina", "NC"}, {"North Dakota", "ND"},   {"Ohio", "OH"},
    {"Oklahoma", "OK"},       {"Oregon", "OR"},         {"Pennsylvania", "PA"},
    {"Rhode Island", "RI"},   {"South Carolina", "SC"}, {"South Dakota", "SD"},
    {"Tennessee", "TN"},      {"Texas", "TX"},          {"Utah", "UT"},
    {"Vermont", "VT"},        {"Virginia", "VA"},       {"Washington", "WA"},
    {"West Virginia", "WV"},  {"Wisconsin", "WI"},      {"Wyoming", "WY"},
}};

// The limit for one piece of an answer, counted in graphemes and not in bytes, so accented letters
// do not shorten it.
constexpr std::size_t kLongestPiece = 100;

// Covers format characters (Cf) as well as controls (Cc), so invisible marks such as a zero-width
// joiner also count.
bool hasControlCharacter(std::string_view piece) {
  static const text::Regex control("[\\p{Cc}\\p{Cf}]");
  return control.search(piece);
}

bool isPostal(std::string_view label) {
  const std::string cleaned = ApplicationLocationChoice::clean(label);
  return cleaned == "postal code" || cleaned == "zip" || cleaned == "zip code";
}

// The value of the first profile entry with exactly this key; empty without one.
std::string profileValue(const ApplicantContext& context, std::string_view key) {
  for (const auto& field : context.profileFields) {
    if (field.key == key) return field.value;
  }
  return {};
}

// Unlike profileValue(), this tells a missing entry from one with an empty value. The pointer
// refers into the context and lasts only as long as its profileFields are left unchanged.
const ContextProfileField* profileEntry(const ApplicantContext& context, std::string_view key) {
  for (const auto& field : context.profileFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

// An empty or missing country is not the United States, so saved() needs the profile to name it.
bool isUnitedStates(std::string_view country) {
  const std::string cleaned = ApplicationLocationChoice::clean(country);
  return cleaned == "us" || cleaned == "usa" || cleaned == "united states" || cleaned == "united states of america";
}

// Gives a shared empty list when the field has no options, so callers can loop without a check.
// The reference otherwise belongs to the field.
const std::vector<FormOption>& optionsOf(const PlannedField& field) {
  static const std::vector<FormOption> none;
  return field.options ? *field.options : none;
}

// The option label the field's value stands for when exactly one option names it, else the value.
std::string shownAnswer(const PlannedField& field) {
  // The field must have a value here; alreadyAnswered() checks that before calling.
  const std::string& value = *field.value;
  const FormOption* found = nullptr;
  int count = 0;
  for (const auto& option : optionsOf(field)) {
    if (option.value == value || text::caseInsensitiveEquals(option.label, value)) {
      found = &option;
      ++count;
    }
  }
  // With two or more matching options the value is ambiguous, so it is shown as it stands.
  return count == 1 ? found->label : value;
}

// A field the context keeps beside the reviewed city: a plain text answer from the popup.
PlannedField residenceField(std::string id, std::string label, std::string value) {
  PlannedField field;
  field.id = std::move(id);
  field.label = std::move(label);
  field.type = "text";
  field.value = std::move(value);
  field.source = "human popup";
  field.required = false;
  return field;
}

}  // namespace

// Splits at every comma and trims each piece, keeping empty ones so that the count stays exact.
// "Fairfax, Fairfax County, Virginia" gives Fairfax, Fairfax County and VA; "Fairfax, VA" has two
// pieces and gives none, and so does a trailing comma after the state.
std::optional<ApplicationLocationChoice> ApplicationLocationChoice::parse(std::string_view answer) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = answer.find(',', start);
    const auto length = comma == std::string_view::npos ? std::string_view::npos : comma - start;
    pieces.push_back(text::trimWhitespaceAndNewlines(answer.substr(start, length)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (pieces.size() != 3 || pieces[0].empty() || pieces[1].empty()) return std::nullopt;
  for (const auto& piece : pieces) {
    if (text::graphemeCount(piece) > kLongestPiece || hasControlCharacter(piece)) return std::nullopt;
  }
  // An empty third piece passes the checks above and is turned down here, because stateCode()
  // gives none for empty text.
  auto state = stateCode(pieces[2]);
  if (!state) return std::nullopt;
  return ApplicationLocationChoice{std::move(pieces[0]), std::move(pieces[1]), std::move(*state)};
}

std::string ApplicationLocationChoice::label() const { return city + ", " + county + ", " + state; }

std::optional<std::string> ApplicationLocationChoice::stateCode(std::string_view nameOrCode) {
  const std::string input = text::trimWhitespaceAndNewlines(nameOrCode);
  if (input.empty()) return std::nullopt;
  // Each entry is tried by name and by code, so "virginia" and "va" both give "VA". The result is
  // the table's own spelling, which lets states be compared exactly elsewhere.
  for (const auto& [name, code] : kStates) {
    if (text::caseInsensitiveEquals(input, name) || text::caseInsensitiveEquals(input, code)) return std::string(code);
  }
  return std::nullopt;
}

// Only the ends are stripped: "City *" becomes "city", while the inner spaces and slash of "County
// / Parish:" remain. That is why isCounty() lists the spellings with and without spaces.
std::string ApplicationLocationChoice::clean(std::string_view label) {
  static const text::Regex edges("^[ *:\\x{2731}?\\n\\t]+|[ *:\\x{2731}?\\n\\t]+$");
  return text::lowercased(edges.replacingMatches(label, ""));
}

bool ApplicationLocationChoice::isCity(std::string_view label) { return clean(label) == "city"; }

bool ApplicationLocationChoice::isCounty(std::string_view label) {
  const std::string cleaned = clean(label);
  return cleaned == "county" || cleaned == "county / parish" || cleaned == "county/parish" ||
         cleaned == "county of residence";
}

bool ApplicationLocationChoice::isAmbiguousCity(const PlannedField& field) {
  if (!isCity(field.label) || field.historySection) return false;
  std::vector<ApplicationLocationChoice> choices;
  for (const auto& option : optionsOf(field)) {
    // Options that do not parse, such as a placeholder, are skipped and do not spoil the
    // comparison.
    if (auto choice = parse(option.label)) choices.push_back(std::move(*choice));
  }
  if (choices.size() < 2) return false;
  std::set<std::string> places;
  std::set<std::string> counties;
  for (const auto& choice : choices) {
    // City and state together form one place. "Fairfax, Fairfax County, VA" and "Fairfax, Fairfax
    // City, VA" give one place and two counties, so the field is ambiguous; adding a city in
    // another state makes two places and the result false.
    places.insert(text::lowercased(choice.city) + "|" + choice.state);
    counties.insert(text::lowercased(choice.county));
  }
  return places.size() == 1 && counties.size() >= 2;
}

std::optional<ApplicationLocationChoice> ApplicationLocationChoice::saved(
    const std::optional<ApplicantContext>& context) {
  if (!context) return std::nullopt;
  const std::string question = clean(kContextQuestion);
  const ContextAnswer* kept = nullptr;
  for (const auto& answer : context->answers) {
    // The first answer to the question decides; when it does not parse or no longer fits the
    // profile, later ones are not tried.
    if (clean(answer.question) == question) {
      kept = &answer;
      break;
    }
  }
  if (kept == nullptr) return std::nullopt;
  auto choice = parse(kept->answer);
  if (!choice) return std::nullopt;
  if (clean(profileValue(*context, "personal.city")) != clean(choice->city)) return std::nullopt;
  // The profile may hold the state's name or its code. An unknown or missing state gives an empty
  // optional, which never equals the choice's state.
  if (stateCode(profileValue(*context, "personal.province_state")) != choice->state) return std::nullopt;
  if (!isUnitedStates(profileValue(*context, "personal.country"))) return std::nullopt;
  return choice;
}

std::optional<std::string> ApplicationLocationChoice::cityQuery(const PlannedField& field, bool oracleSite,
                                                                const std::optional<ApplicantContext>& context) {
  if (!oracleSite || field.type != "combobox" || field.historySection || !isCity(field.label) || !context) {
    return std::nullopt;
  }
  const ContextProfileField* city = profileEntry(*context, "personal.city");
  if (city == nullptr) return std::nullopt;
  // A profile city that is blank gives no query, the same as a missing one.
  return text::trimmedNonEmpty(city->value);
}

std::vector<PlannedField> ApplicationLocationChoice::askingAmbiguousCityFirst(
    std::vector<PlannedField> fields, const std::optional<ApplicantContext>& context) {
  const auto ambiguous = std::find_if(fields.begin(), fields.end(), isAmbiguousCity);
  // A usable saved choice lets all questions through unchanged, as does a list without an
  // ambiguous city.
  if (ambiguous == fields.end() || saved(context)) return fields;
  return {*ambiguous};
}

bool ApplicationLocationChoice::alreadyAnswered(const PlannedField& field,
                                                const std::optional<ApplicantContext>& context) {
  if (field.historySection) return false;
  const auto choice = saved(context);
  if (!choice || !field.value) return false;
  // Compares the option's label where one can be found, since a field may hold an internal option
  // value that says nothing about the place.
  const std::string shown = clean(shownAnswer(field));
  if (isCity(field.label)) return shown == clean(choice->city) || shown == clean(choice->label());
  // Accepts the county alone or with its state: "Fairfax County" and "Fairfax County, VA" both
  // match.
  if (isCounty(field.label)) return shown == clean(choice->county) || shown == clean(choice->county + ", " + choice->state);
  if (isPostal(field.label)) {
    const ContextProfileField* postal = profileEntry(*context, "personal.postal_code");
    // A blank postal code in the profile must not match a blank answer in the field.
    if (postal == nullptr || text::trimWhitespaceAndNewlines(postal->value).empty()) return false;
    // The longer form carries the whole choice, as in "22030, Fairfax, Fairfax County, VA".
    return shown == clean(postal->value) || shown == clean(postal->value + ", " + choice->label());
  }
  return false;
}

// Reads the choice from the matching option's label, not from the field's value, so an answer
// stored as an option's internal value still yields a city, county and state. No match, or more
// than one, gives none.
std::optional<ApplicationLocationChoice> ApplicationLocationChoice::reviewedChoice(const PlannedField& field) {
  if (!isCity(field.label) || field.historySection || !field.value) return std::nullopt;
  const std::string& value = *field.value;
  const FormOption* found = nullptr;
  int count = 0;
  for (const auto& option : optionsOf(field)) {
    if (text::caseInsensitiveEquals(option.label, value) || text::caseInsensitiveEquals(option.value, value)) {
      found = &option;
      ++count;
    }
  }
  if (count != 1) return std::nullopt;
  return parse(found->label);
}

std::vector<PlannedField> ApplicationLocationChoice::reviewedFields(const std::vector<PlannedField>& fields) {
  std::vector<PlannedField> expanded;
  expanded.reserve(fields.size());
  for (const auto& field : fields) {
    const auto choice = reviewedChoice(field);
    if (!choice) {
      expanded.push_back(field);
      continue;
    }
    // A field q1 answered "Fairfax, Fairfax County, VA" becomes q1 with "Fairfax", q1-residence
    // with the full label and q1-county with "Fairfax County". The residence entry's label is the
    // question saved() searches for.
    expanded.push_back(field.replacingValue(choice->city));
    expanded.push_back(residenceField(field.id + "-residence", kContextQuestion, choice->label()));
    expanded.push_back(residenceField(field.id + "-county", "County for " + choice->city + ", " + choice->state,
                                      choice->county));
  }
  return expanded;
}

// Works on a copy and leaves the given plan untouched. Fields that cannot be answered from the
// choice stay manual.
FieldPlan ApplicationLocationChoice::applying(const FieldPlan& plan, bool oracleSearch) const {
  std::set<std::string> plannedIDs;
  for (const auto& field : plan.planned) plannedIDs.insert(field.id);
  std::vector<PlannedField> rewritten;
  std::set<std::string> rewrittenIDs;
  for (const auto& field : plan.manual) {
    const bool county = isCounty(field.label);
    // A field whose id is already planned is passed over, so an existing answer is neither
    // replaced nor doubled.
    if (plannedIDs.contains(field.id) || !(county || isCity(field.label)) || field.historySection) continue;
    // Any other reason, or none, means the field is manual for a cause the saved choice does not
    // settle.
    if (field.reason != std::optional<std::string>(kNoStoredAnswer) &&
        field.reason != std::optional<std::string>(kNoMatchingOption)) {
      continue;
    }
    std::optional<std::string> value;
    if (county) {
      // The local flag hides the member of the same name, so this-> is required.
      value = this->county;
    } else if (optionsOf(field).empty()) {
      value = city;
    } else {
      const FormOption* match = nullptr;
      int count = 0;
      for (const auto& option : optionsOf(field)) {
        // The option must show the full "city, county, state" label; a city name alone could stand
        // for several counties.
        if (text::caseInsensitiveEquals(option.label, label())) {
          match = &option;
          ++count;
        }
      }
      if (count == 1) {
        // The plan takes the option's value, not the label it was matched by.
        value = match->value;
      } else if (count == 0 && oracleSearch && field.type == "combobox") {
        // Only a complete lack of matches leads to the city search; two or more matches leave the
        // field manual.
        value = city;
      }
    }
    if (!value) continue;
    // Built afresh from chosen members, so the manual field's reason is not carried into the
    // planned answer.
    PlannedField answer;
    answer.id = field.id;
    answer.label = field.label;
    answer.type = field.type;
    answer.required = field.required;
    answer.options = field.options;
    answer.value = std::move(value);
    answer.source = "saved city/county \u00b7 " + city + ", " + state;
    rewrittenIDs.insert(field.id);
    rewritten.push_back(std::move(answer));
  }
  FieldPlan result = plan;
  result.planned.insert(result.planned.end(), rewritten.begin(), rewritten.end());
  // Removal goes by id and happens after the loop, which reads the original plan, so nothing is
  // erased while being walked.
  std::erase_if(result.manual, [&](const PlannedField& field) { return rewrittenIDs.contains(field.id); });
  // The counts are taken again from the final lists, because both planned and manual may have
  // changed size.
  result.summary.safe = static_cast<std::int64_t>(result.planned.size());
  result.summary.manual = static_cast<std::int64_t>(result.manual.size());
  result.summary.ignored = static_cast<std::int64_t>(result.ignored.size());
  return result;
}

}  // namespace tavix
