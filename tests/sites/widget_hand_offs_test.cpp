// The rules by which the fill run hands native-list items to other sites' widget drivers.
#include <gtest/gtest.h>

#include "sites/location_choice.h"
#include "sites/widget_hand_offs.h"

namespace tavix {
namespace {

PlannedField sentAs(std::string id, std::string type, std::optional<std::string> value, std::string label = "Q") {
  PlannedField field;
  field.id = std::move(id);
  field.type = std::move(type);
  field.value = std::move(value);
  field.label = std::move(label);
  return field;
}

// Tests the labels the city keyboard takes: city and location with spaces and asterisks around
// them, and the short state prompts; other wordings are passed over.
TEST(WidgetHandOffs, CityKeyboardLabels) {
  const std::pair<const char*, bool> cases[] = {
      {"City", true},
      {"city *", true},
      {"Location*", true},
      {"* LOCATION *", true},
      {"Current city", false},
      {"City of residence", false},
      {"City\t*", false},
      {"State", true},
      {"State/Province", true},
      {"State or province *", true},
      {"What is your current state?", true},
      {"Enter your home province:", true},
      {"select state \u2731", true},
      {"Which state do you currently reside in?", false},
      {"Statement", false},
  };
  for (const auto& [label, taken] : cases) {
    EXPECT_EQ(WidgetHandOffs::cityKeyboardLabel(label), taken) << label;
  }
}

// Tests the text a choice widget is given: the caption of the one option named by its value or by
// its caption in any letter case; the answer unchanged with no match or several.
TEST(WidgetHandOffs, HandOverText) {
  PlannedField field = sentAs("q", "combobox", "1");
  field.options = std::vector<FormOption>{{"Yes", "1"}, {"No", "2"}};
  const std::pair<const char*, const char*> cases[] = {
      {"1", "Yes"}, {"yes", "Yes"}, {" Yes", " Yes"}, {"Maybe", "Maybe"},
  };
  for (const auto& [answer, given] : cases) {
    EXPECT_EQ(WidgetHandOffs::handOverText(field, answer), given) << answer;
  }
  field.options = std::vector<FormOption>{{"Yes", "1"}, {"Yes", "2"}};
  EXPECT_EQ(WidgetHandOffs::handOverText(field, "Yes"), "Yes");
  field.options = std::vector<FormOption>{{"Yes", "No"}, {"No", "2"}};
  EXPECT_EQ(WidgetHandOffs::handOverText(field, "No"), "No") << "a value of one option and a caption of another";
  field.options = std::vector<FormOption>{{"Oui", "Yes"}, {"No", "2"}};
  EXPECT_EQ(WidgetHandOffs::handOverText(field, "Yes"), "Oui");
  field.options.reset();
  EXPECT_EQ(WidgetHandOffs::handOverText(field, "1"), "1");
}

// Tests which sent field an item names: the first with its id and exactly its value, of an allowed
// type and, when asked, outside any history section; items without text id and value name none.
TEST(WidgetHandOffs, SentFieldOfAnItem) {
  PlannedField history = sentAs("q", "combobox", "Yes", "History");
  history.historySection = "work";
  const std::vector<PlannedField> sent = {
      sentAs("q", "select", "Yes", "Select"), history, sentAs("q", "combobox", "Yes", "First"),
      sentAs("q", "combobox", "Yes", "Second"), sentAs("blank", "text", std::nullopt),
  };
  const auto item = WidgetHandOffs::item(json::Json{{"id", "q"}, {"value", "Yes"}, {"label", 3}});
  ASSERT_TRUE(item);
  const PlannedField* found = WidgetHandOffs::sentField(sent, *item, {"combobox"}, /*outsideHistory=*/true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->label, "First");
  EXPECT_EQ(WidgetHandOffs::sentField(sent, *item, {"combobox"})->label, "History");
  EXPECT_EQ(WidgetHandOffs::sentField(sent, {"q", "yes"}, {"combobox"}), nullptr) << "values compare exactly";
  EXPECT_EQ(WidgetHandOffs::sentField(sent, {"blank", ""}, {"text"}), nullptr) << "a field without a value";
  EXPECT_EQ(WidgetHandOffs::sentField(sent, *item, {"text", "email"}), nullptr);
  for (const json::Json& bad : {json::Json{{"id", "q"}}, json::Json{{"id", 1}, {"value", "Yes"}},
                                json::Json{{"id", "q"}, {"value", nullptr}}, json::Json::array()}) {
    EXPECT_FALSE(WidgetHandOffs::item(bad)) << bad.dump();
  }
}

// Tests the order of the location pickers by label: country, state, city, county, then the rest.
TEST(WidgetHandOffs, PickerRanks) {
  const std::pair<const char*, int> cases[] = {
      {"Country of Residence *", 0}, {"State/Province", 1}, {"State", 1}, {"Province", 4}, {"Home State", 4},
      {" City: ", 2}, {"City of residence", 4}, {"County", 3}, {"ZIP Code", 4}, {"Postal Code", 4}, {"", 4},
  };
  for (const auto& [label, rank] : cases) {
    EXPECT_EQ(WidgetHandOffs::pickerRank(label), rank) << label;
  }
}

// Tests which entries of the résumé history the history input drives: a work or education field
// whose answer came from the résumé.
TEST(WidgetHandOffs, ResumeHistoryEntries) {
  PlannedField field = sentAs("w0-title", "text", "Data Analyst");
  field.historySection = "work";
  field.source = "résumé history";
  EXPECT_TRUE(WidgetHandOffs::resumeHistoryEntry(field));
  field.historySection = "education";
  EXPECT_TRUE(WidgetHandOffs::resumeHistoryEntry(field));
  field.source = "resume history";
  EXPECT_FALSE(WidgetHandOffs::resumeHistoryEntry(field)) << "the source names the résumé with its accents";
  field.source = "résumé";
  field.historySection = "projects";
  EXPECT_FALSE(WidgetHandOffs::resumeHistoryEntry(field));
  field.historySection.reset();
  EXPECT_FALSE(WidgetHandOffs::resumeHistoryEntry(field));
}

ApplicantContext residenceContext(const std::string& answer, const std::string& city, const std::string& state,
                                  const std::string& country) {
  ApplicantContext context;
  ContextAnswer saved;
  saved.question = "City and county of residence *";
  saved.answer = answer;
  context.answers.push_back(saved);
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"personal.city", city}, {"personal.province_state", state}, {"personal.country", country}}) {
    ContextProfileField field;
    field.key = key;
    field.value = value;
    context.profileFields.push_back(field);
  }
  return context;
}

// Tests the saved residence choice: read from its context answer and kept only while the profile
// agrees with it; its label is what location pickers take as the qualified city.
TEST(WidgetHandOffs, SavedResidenceChoice) {
  const auto choice =
      ApplicationLocationChoice::saved(residenceContext(" Seattle , King , Washington", "seattle", "WA", "USA"));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->label(), "Seattle, King, WA");
  struct Case {
    const char* name;
    ApplicantContext context;
  };
  const Case refused[] = {
      {"another city in the profile", residenceContext("Seattle, King, WA", "Tacoma", "WA", "United States")},
      {"another state", residenceContext("Seattle, King, WA", "Seattle", "Oregon", "United States")},
      {"outside the United States", residenceContext("Seattle, King, WA", "Seattle", "WA", "Canada")},
      {"two parts", residenceContext("Seattle, WA", "Seattle", "WA", "US")},
      {"no state", residenceContext("Seattle, King, Ontario", "Seattle", "WA", "US")},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(ApplicationLocationChoice::saved(c.context)) << c.name;
  }
  EXPECT_FALSE(ApplicationLocationChoice::saved(std::nullopt));
  EXPECT_EQ(ApplicationLocationChoice::stateCode(" district of COLUMBIA "), "DC");
  EXPECT_FALSE(ApplicationLocationChoice::stateCode("pr")) << "no territory is in the table";
  EXPECT_FALSE(ApplicationLocationChoice::stateCode("Ontario"));
  EXPECT_EQ(ApplicationLocationChoice::clean("\t* City: \u2731?\n"), "city");
}

}  // namespace
}  // namespace tavix
