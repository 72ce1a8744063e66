// Tests of the saved city, county and state choice: parsing, the label kinds, the ambiguous city
// question, the saved choice in the applicant context, the already-answered rule, the expansion of
// a reviewed city answer and the rewrite of a plan's unanswered location fields.
#include "sites/location_choice.h"

#include <gtest/gtest.h>

namespace tavix::testing {
namespace {

using Choice = ApplicationLocationChoice;

const Choice kFairfax{"Fairfax", "Fairfax County", "VA"};

std::vector<FormOption> optionsLabelled(const std::vector<std::string>& labels) {
  std::vector<FormOption> options;
  for (const auto& label : labels) options.push_back({label, label});
  return options;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// ---- Parsing ----

struct ParseCase {
  const char* name;
  std::string text;
  std::optional<Choice> expected;
};

class LocationChoiceParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LocationChoiceParse, ReadsCityCountyAndState) { EXPECT_EQ(Choice::parse(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Answers, LocationChoiceParse,
    ::testing::Values(
        ParseCase{"full_state_name", "Fairfax, Fairfax County, Virginia", kFairfax},
        ParseCase{"spaced_lower_code", " Austin ,Travis County, tx ", Choice{"Austin", "Travis County", "TX"}},
        ParseCase{"two_pieces", "Fairfax, Virginia", std::nullopt},
        ParseCase{"empty_county", "Fairfax, , VA", std::nullopt},
        ParseCase{"empty_city", " , Fairfax County, VA", std::nullopt},
        ParseCase{"four_pieces", "Fairfax, Fairfax County, VA, USA", std::nullopt},
        ParseCase{"trailing_comma", "Fairfax, Fairfax County, VA,", std::nullopt},
        ParseCase{"province", "Fairfax, Fairfax County, Ontario", std::nullopt},
        ParseCase{"city_of_101", std::string(101, 'a') + ", Fairfax County, VA", std::nullopt},
        ParseCase{"city_of_100", std::string(100, 'a') + ", Fairfax County, VA",
                  Choice{std::string(100, 'a'), "Fairfax County", "VA"}},
        // 100 user-perceived characters of two bytes each.
        ParseCase{"accented_city_of_100", repeated("\u00e9", 100) + ", Fairfax County, VA",
                  Choice{repeated("\u00e9", 100), "Fairfax County", "VA"}},
        ParseCase{"accented_city_of_101", repeated("\u00e9", 101) + ", Fairfax County, VA", std::nullopt},
        ParseCase{"county_with_tab", "Fairfax, Fairfax\tCounty, VA", std::nullopt},
        ParseCase{"county_with_zero_width_joiner", "Fairfax, Fairfax\u200dCounty, VA", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationChoice, LabelParsesBackToTheSameChoice) {
  EXPECT_EQ(kFairfax.label(), "Fairfax, Fairfax County, VA");
  EXPECT_EQ(Choice::parse(kFairfax.label()), kFairfax);
  // Letter case counts in equality.
  EXPECT_NE(Choice::parse("fairfax, Fairfax County, VA"), kFairfax);
}

TEST(LocationChoice, StateCodesAndLabelKinds) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> states = {
      {"virginia", "VA"}, {" VA ", "VA"}, {"va", "VA"}, {"district of columbia", "DC"}, {"Wyoming", "WY"},
      {"Va.", std::nullopt}, {"Virginia State", std::nullopt}, {"PR", std::nullopt}, {"Puerto Rico", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [input, code] : states) EXPECT_EQ(Choice::stateCode(input), code) << input;

  EXPECT_EQ(Choice::clean("County *"), "county");
  EXPECT_EQ(Choice::clean("City:"), "city");
  // Only the listed characters go; a no-break space stays.
  EXPECT_EQ(Choice::clean("\u00a0City"), "\u00a0city");
  for (const char* city : {"City *", "city:", " City? ", "\u2731 City"}) EXPECT_TRUE(Choice::isCity(city)) << city;
  for (const char* other : {"City of residence", "Town", "Current city"}) EXPECT_FALSE(Choice::isCity(other)) << other;
  for (const char* county : {"County/Parish", "county / parish", "County of residence", "County:"}) {
    EXPECT_TRUE(Choice::isCounty(county)) << county;
  }
  for (const char* other : {"Parish", "County name", "County of Residence (required)"}) {
    EXPECT_FALSE(Choice::isCounty(other)) << other;
  }
}

// ---- The ambiguous city question ----

struct CityCase {
  const char* name;
  std::string label;
  std::vector<std::string> optionLabels;
  bool inHistory;
  bool ambiguous;
};

class AmbiguousCityTest : public ::testing::TestWithParam<CityCase> {};

TEST_P(AmbiguousCityTest, OneCityInSeveralCounties) {
  PlannedField field{.id = "city", .label = GetParam().label, .type = "select"};
  field.options = optionsLabelled(GetParam().optionLabels);
  if (GetParam().inHistory) field.historySection = "work";
  EXPECT_EQ(Choice::isAmbiguousCity(field), GetParam().ambiguous);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AmbiguousCityTest,
    ::testing::Values(
        CityCase{"two_counties", "City *", {"Springfield, Greene County, MO", "Springfield, Christian County, MO"},
                 false, true},
        CityCase{"mixed_case", "City", {"Fairfax, Fairfax County, Virginia", "fairfax, Loudoun County, VA"}, false,
                 true},
        CityCase{"one_county", "City", {"Fairfax, Fairfax County, VA", "Fairfax, Fairfax County, va"}, false, false},
        CityCase{"two_states", "City", {"Springfield, Greene County, MO", "Springfield, Sangamon County, IL"}, false,
                 false},
        CityCase{"single_option", "City", {"Springfield, Greene County, MO"}, false, false},
        CityCase{"work_history", "City", {"Springfield, Greene County, MO", "Springfield, Christian County, MO"}, true,
                 false},
        CityCase{"other_label", "Current city", {"Fairfax, Fairfax County, VA", "Fairfax, Loudoun County, VA"}, false,
                 false},
        CityCase{"unknown_state", "City", {"Fairfax, Fairfax County, Va.", "Fairfax, Loudoun County, VA"}, false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The saved choice ----

ApplicantContext contextWith(const std::string& answer, const std::vector<std::pair<std::string, std::string>>& profile) {
  ApplicantContext context;
  context.answers.push_back(ContextAnswer{.id = 1, .question = "Why us?", .answer = "Fairfax, Loudoun County, VA"});
  context.answers.push_back(ContextAnswer{.id = 2, .question = "City and county of residence:", .answer = answer});
  for (const auto& [key, value] : profile) context.profileFields.push_back(ContextProfileField{.key = key, .value = value});
  return context;
}

const std::vector<std::pair<std::string, std::string>> kFairfaxProfile = {
    {"personal.city", "fairfax"}, {"personal.province_state", "virginia"}, {"personal.country", "United States"},
    {"personal.postal_code", "22030"}};

struct SavedCase {
  const char* name;
  std::string answer;
  std::vector<std::pair<std::string, std::string>> profile;
  bool found;
};

class SavedLocationChoice : public ::testing::TestWithParam<SavedCase> {};

TEST_P(SavedLocationChoice, CountsWhileTheProfileAgrees) {
  const auto saved = Choice::saved(contextWith(GetParam().answer, GetParam().profile));
  if (GetParam().found) {
    EXPECT_EQ(saved, kFairfax);
  } else {
    EXPECT_EQ(saved, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Context, SavedLocationChoice,
    ::testing::Values(
        SavedCase{"profile_agrees", "Fairfax, Fairfax County, VA", kFairfaxProfile, true},
        SavedCase{"usa_and_code", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Fairfax"}, {"personal.province_state", "VA"}, {"personal.country", "USA"}}, true},
        SavedCase{"answer_does_not_parse", "Fairfax, Virginia", kFairfaxProfile, false},
        SavedCase{"other_city", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Reston"}, {"personal.province_state", "VA"}, {"personal.country", "US"}}, false},
        SavedCase{"other_state", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Fairfax"}, {"personal.province_state", "MD"}, {"personal.country", "US"}}, false},
        SavedCase{"no_state", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Fairfax"}, {"personal.country", "US"}}, false},
        SavedCase{"canada", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Fairfax"}, {"personal.province_state", "VA"}, {"personal.country", "Canada"}},
                  false},
        SavedCase{"empty_country", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Fairfax"}, {"personal.province_state", "VA"}, {"personal.country", ""}}, false},
        SavedCase{"no_country", "Fairfax, Fairfax County, VA",
                  {{"personal.city", "Fairfax"}, {"personal.province_state", "VA"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationChoice, OnlyTheFirstKeptAnswerCountsAndNoContextHasNone) {
  EXPECT_EQ(Choice::saved(std::nullopt), std::nullopt);
  auto context = contextWith("not a place", kFairfaxProfile);
  context.answers.push_back(ContextAnswer{.id = 3, .question = "City and county of residence", .answer = kFairfax.label()});
  EXPECT_EQ(Choice::saved(context), std::nullopt);
  // The first profile entry of a key is the one read.
  auto shadowed = contextWith(kFairfax.label(), kFairfaxProfile);
  shadowed.profileFields.insert(shadowed.profileFields.begin(), ContextProfileField{.key = "personal.city", .value = "Reston"});
  EXPECT_EQ(Choice::saved(shadowed), std::nullopt);
}

// ---- Reading a question's choices ----

// Tests which city fields an Oracle site's picker is searched for, and with what.
TEST(LocationChoice, TheProfileCityIsSearchedInOracleCityComboboxesOnly) {
  const auto profile = [](const std::string& city) {
    return std::optional<ApplicantContext>(contextWith(kFairfax.label(), {{"personal.city", city}}));
  };
  const PlannedField city{.id = "c", .label = "City *", .type = "combobox"};
  EXPECT_EQ(Choice::cityQuery(city, true, profile("  Fairfax \n")), "Fairfax");
  PlannedField withOptions = city;
  withOptions.options = optionsLabelled({"Dallas"});
  EXPECT_EQ(Choice::cityQuery(withOptions, true, profile("Fairfax")), "Fairfax") << "own options are searched too";
  PlannedField inHistory = city;
  inHistory.historySection = "work";
  PlannedField select = city;
  select.type = "select";
  PlannedField town = city;
  town.label = "Town";
  EXPECT_EQ(Choice::cityQuery(city, false, profile("Fairfax")), std::nullopt);
  EXPECT_EQ(Choice::cityQuery(inHistory, true, profile("Fairfax")), std::nullopt);
  EXPECT_EQ(Choice::cityQuery(select, true, profile("Fairfax")), std::nullopt);
  EXPECT_EQ(Choice::cityQuery(town, true, profile("Fairfax")), std::nullopt);
  EXPECT_EQ(Choice::cityQuery(city, true, profile(" \t")), std::nullopt);
  EXPECT_EQ(Choice::cityQuery(city, true, std::nullopt), std::nullopt);
  EXPECT_EQ(Choice::cityQuery(city, true, contextWith(kFairfax.label(), {{"personal.country", "US"}})), std::nullopt);
}

// Tests that an ambiguous city question is asked alone until a location choice is saved.
TEST(LocationChoice, AnAmbiguousCityIsAskedAloneWithoutASavedChoice) {
  PlannedField notice{.id = "n", .label = "Notice period", .type = "text"};
  PlannedField plainCity{.id = "c1", .label = "City", .type = "select"};
  plainCity.options = optionsLabelled({"Fairfax, Fairfax County, VA"});
  PlannedField ambiguous{.id = "c2", .label = "City", .type = "select"};
  ambiguous.options = optionsLabelled({"Fairfax, Fairfax County, VA", "Fairfax, Loudoun County, VA"});
  PlannedField second = ambiguous;
  second.id = "c3";
  const std::vector<PlannedField> fields = {notice, plainCity, ambiguous, second};
  const auto ids = [](const std::vector<PlannedField>& asked) {
    std::vector<std::string> list;
    for (const auto& field : asked) list.push_back(field.id);
    return list;
  };
  EXPECT_EQ(ids(Choice::askingAmbiguousCityFirst(fields, std::nullopt)), std::vector<std::string>{"c2"});
  EXPECT_EQ(ids(Choice::askingAmbiguousCityFirst(fields, contextWith("not a place", kFairfaxProfile))),
            std::vector<std::string>{"c2"});
  EXPECT_EQ(ids(Choice::askingAmbiguousCityFirst(fields, contextWith(kFairfax.label(), kFairfaxProfile))),
            (std::vector<std::string>{"n", "c1", "c2", "c3"}));
  EXPECT_EQ(ids(Choice::askingAmbiguousCityFirst({notice, plainCity}, std::nullopt)),
            (std::vector<std::string>{"n", "c1"}));
}

// ---- Already answered ----

struct AnsweredCase {
  const char* name;
  std::string label;
  std::optional<std::string> value;
  std::vector<FormOption> options;
  bool withPostalCode;
  bool answered;
};

class LocationAlreadyAnswered : public ::testing::TestWithParam<AnsweredCase> {};

TEST_P(LocationAlreadyAnswered, ComparesTheShownAnswer) {
  PlannedField field{.id = "f", .label = GetParam().label, .type = "select"};
  field.value = GetParam().value;
  if (!GetParam().options.empty()) field.options = GetParam().options;
  auto profile = kFairfaxProfile;
  if (!GetParam().withPostalCode) profile.pop_back();
  EXPECT_EQ(Choice::alreadyAnswered(field, contextWith(kFairfax.label(), profile)), GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LocationAlreadyAnswered,
    ::testing::Values(
        AnsweredCase{"city_by_option_value", "City", "FFX-01", {{"Fairfax, Fairfax County, VA", "FFX-01"}}, true, true},
        AnsweredCase{"city_plain", "City *", "fairfax", {}, true, true},
        AnsweredCase{"city_other", "City", "Reston", {}, true, false},
        AnsweredCase{"county_with_state", "County", "fairfax county, va", {}, true, true},
        AnsweredCase{"county_plain", "County/Parish", "Fairfax County", {}, true, true},
        AnsweredCase{"county_other", "County", "Loudoun County", {}, true, false},
        AnsweredCase{"zip_code", "ZIP code", "22030", {}, true, true},
        AnsweredCase{"zip_with_label", "Postal code", "22030, Fairfax, Fairfax County, VA", {}, true, true},
        AnsweredCase{"zip_without_profile_code", "ZIP code", "22030", {}, false, false},
        AnsweredCase{"no_value", "City", std::nullopt, {}, true, false},
        AnsweredCase{"other_label", "State", "VA", {}, true, false},
        // Two options name the value: the value itself is the shown answer.
        AnsweredCase{"two_matching_options", "City", "FFX",
                     {{"Fairfax, Fairfax County, VA", "FFX"}, {"Fairfax, Fairfax County, VA (2)", "FFX"}}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationChoice, HistoryFieldsAndMissingChoicesAreNeverAnswered) {
  PlannedField city{.id = "c", .label = "City", .type = "text", .value = "Fairfax"};
  EXPECT_TRUE(Choice::alreadyAnswered(city, contextWith(kFairfax.label(), kFairfaxProfile)));
  EXPECT_FALSE(Choice::alreadyAnswered(city, std::nullopt));
  city.historySection = "work";
  EXPECT_FALSE(Choice::alreadyAnswered(city, contextWith(kFairfax.label(), kFairfaxProfile)));
}

// ---- Reviewed answers ----

TEST(LocationChoice, AReviewedCityBecomesTheCityTheChoiceAndTheCounty) {
  PlannedField city{.id = "q7", .label = "City *", .type = "select", .value = "Fairfax, Fairfax County, VA",
                    .source = "human popup", .required = true};
  city.options = optionsLabelled({"Fairfax, Fairfax County, VA", "Fairfax, Loudoun County, VA"});
  city.questionGroup = "location";
  PlannedField email{.id = "e", .label = "Email", .type = "text", .value = "a@b.example"};

  const auto fields = Choice::reviewedFields({email, city});
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], email);
  EXPECT_EQ(fields[1], city.replacingValue("Fairfax"));
  EXPECT_EQ(fields[2].id, "q7-residence");
  EXPECT_EQ(fields[2].label, "City and county of residence");
  EXPECT_EQ(fields[2].value, "Fairfax, Fairfax County, VA");
  EXPECT_EQ(fields[3].id, "q7-county");
  EXPECT_EQ(fields[3].label, "County for Fairfax, VA");
  EXPECT_EQ(fields[3].value, "Fairfax County");
  for (const auto& added : {fields[2], fields[3]}) {
    EXPECT_EQ(added.type, "text");
    EXPECT_EQ(added.source, "human popup");
    EXPECT_EQ(added.required, false);
    EXPECT_FALSE(added.reason || added.options || added.historySection || added.questionGroup);
  }
  // What the context keeps reads back as the saved choice.
  EXPECT_EQ(Choice::parse(*fields[2].value), kFairfax);
}

TEST(LocationChoice, CityFieldsWithoutOneMatchingOptionAreCopied) {
  PlannedField plain{.id = "c", .label = "City", .type = "text", .value = "Fairfax, Fairfax County, VA"};
  PlannedField twice = plain;
  twice.options = optionsLabelled({"Fairfax, Fairfax County, VA", "fairfax, fairfax county, va"});
  PlannedField history = plain;
  history.options = optionsLabelled({"Fairfax, Fairfax County, VA"});
  history.historySection = "education";
  const std::vector<PlannedField> fields = {plain, twice, history};
  EXPECT_EQ(Choice::reviewedFields(fields), fields);
}

// ---- Rewriting a plan ----

PlannedField manualField(const std::string& id, const std::string& label, const std::string& type,
                         const std::string& reason = Choice::kNoStoredAnswer) {
  PlannedField field{.id = id, .label = label, .type = type};
  field.reason = reason;
  field.required = true;
  return field;
}

TEST(LocationChoice, ApplyingMovesUnansweredCountyAndCityFieldsToThePlan) {
  FieldPlan plan;
  plan.planned.push_back(PlannedField{.id = "name", .label = "Name", .type = "text", .value = "Ada"});
  plan.manual.push_back(manualField("county", "County *", "text"));
  auto select = manualField("city", "City", "select", Choice::kNoMatchingOption);
  select.options = std::vector<FormOption>{{"Fairfax, Fairfax County, VA", "FFX-01"}, {"Reston, Fairfax County, VA", "R"}};
  plan.manual.push_back(select);
  plan.ignored.push_back(PlannedField{.id = "x", .label = "Hidden", .type = "hidden"});
  plan.summary.work_history_count = 2;

  const FieldPlan applied = kFairfax.applying(plan, false);
  ASSERT_EQ(applied.planned.size(), 3u);
  EXPECT_TRUE(applied.manual.empty());
  EXPECT_EQ(applied.planned[1].id, "county");
  EXPECT_EQ(applied.planned[1].value, "Fairfax County");
  EXPECT_EQ(applied.planned[1].source, "saved city/county \u00b7 Fairfax, VA");
  EXPECT_EQ(applied.planned[1].required, true);
  EXPECT_EQ(applied.planned[1].reason, std::nullopt);
  EXPECT_EQ(applied.planned[2].id, "city");
  EXPECT_EQ(applied.planned[2].value, "FFX-01");
  EXPECT_EQ(applied.planned[2].options, select.options);
  EXPECT_EQ(applied.summary.safe, 3);
  EXPECT_EQ(applied.summary.manual, 0);
  EXPECT_EQ(applied.summary.ignored, 1);
  EXPECT_EQ(applied.summary.work_history_count, 2);
}

struct RewriteCase {
  const char* name;
  PlannedField field;
  bool alsoPlanned;
  bool oracleSearch;
  std::optional<std::string> value;  // none: the field stays manual
};

class LocationPlanRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(LocationPlanRewrite, RewritesOnlyOpenLocationFields) {
  FieldPlan plan;
  plan.manual.push_back(GetParam().field);
  if (GetParam().alsoPlanned) plan.planned.push_back(PlannedField{.id = GetParam().field.id, .label = "x", .type = "text"});
  const FieldPlan applied = kFairfax.applying(plan, GetParam().oracleSearch);
  EXPECT_EQ(applied.summary.safe, static_cast<std::int64_t>(applied.planned.size()));
  EXPECT_EQ(applied.summary.manual, static_cast<std::int64_t>(applied.manual.size()));
  if (!GetParam().value) {
    EXPECT_EQ(applied.manual, plan.manual);
    EXPECT_EQ(applied.planned, plan.planned);
    return;
  }
  ASSERT_TRUE(applied.manual.empty());
  ASSERT_FALSE(applied.planned.empty());
  EXPECT_EQ(applied.planned.back().value, GetParam().value);
}

PlannedField withOptions(PlannedField field, const std::vector<std::string>& labels) {
  field.options = optionsLabelled(labels);
  return field;
}

PlannedField inHistory(PlannedField field) {
  field.historySection = "work";
  return field;
}

INSTANTIATE_TEST_SUITE_P(
    Plans, LocationPlanRewrite,
    ::testing::Values(
        RewriteCase{"city_text", manualField("c", "City", "text"), false, false, "Fairfax"},
        RewriteCase{"city_empty_options", withOptions(manualField("c", "City", "select"), {}), false, false, "Fairfax"},
        RewriteCase{"city_select_without_match", withOptions(manualField("c", "City", "select"), {"Reston, Fairfax County, VA"}),
                    false, true, std::nullopt},
        RewriteCase{"oracle_combobox_without_match",
                    withOptions(manualField("c", "City", "combobox"), {"Reston, Fairfax County, VA"}), false, true,
                    "Fairfax"},
        RewriteCase{"combobox_off_oracle", withOptions(manualField("c", "City", "combobox"), {"Reston, Fairfax County, VA"}),
                    false, false, std::nullopt},
        RewriteCase{"two_matching_options",
                    withOptions(manualField("c", "City", "combobox"), {"Fairfax, Fairfax County, VA", "fairfax, fairfax county, va"}),
                    false, true, std::nullopt},
        RewriteCase{"also_planned", manualField("c", "City", "text"), true, false, std::nullopt},
        RewriteCase{"other_reason", manualField("c", "City", "text", "Needs review."), false, false, std::nullopt},
        RewriteCase{"history_county", inHistory(manualField("c", "County", "text")), false, false, std::nullopt},
        RewriteCase{"other_label", manualField("c", "Current city", "text"), false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix::testing
