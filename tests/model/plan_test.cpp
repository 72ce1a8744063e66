// Tests of the form-field and plan records: key names, strictness, and the planned-field operations.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/form_field.h"
#include "model/plan.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using json::DecodingError;
using json::Json;
using Kind = DecodingError::Kind;

// Tests which labels carry a required field's mark at their end.
TEST(FormFieldRequiredMark, ReadsTheMarkAtTheLabelsEnd) {
  // Each row pairs a label with whether a required mark is expected at its end.
  struct Case {
    const char* label;
    bool marked;
  };
  const Case cases[] = {
      {"Are you legally authorized to work in the United States?*", true},
      {"Veteran Status *", true},
      {"Notice period\u2731\n", true},
      {"What is 2*3?", false},
      {"*Optional: notes", false},
      {"Salary", false},
      {"   ", false},
  };
  // The label is streamed because the rows share one test; without it a failure would not say
  // which row broke.
  for (const Case& c : cases) EXPECT_EQ(FormField::labelMarksRequired(c.label), c.marked) << c.label;
}

// Tests that a form field writes its keys letter for letter and reads them back equal.
TEST(FormFieldJson, KeysAndRoundTrip) {
  // The tag and type differ on purpose ("select" and "combobox"), so swapping the two keys would
  // show in the comparison below. The closing nullopt leaves the last member unset, and the
  // expected document has no key for it.
  const FormField field{"f1", "Start month", "start", "select", "combobox", true,
                        {FormOption{"January", "01"}}, "work", 2, std::nullopt};
  const Json written = field.toJson();
  EXPECT_EQ(written, json::parse(R"({"id":"f1","label":"Start month","name":"start","tag":"select",
    "type":"combobox","required":true,"options":[{"label":"January","value":"01"}],
    "historySection":"work","historyIndex":2})"));
  EXPECT_EQ(FormField::fromJson(written), field);
}

// One JSON document and its expected outcome. An empty error means the document must decode, and
// the path is then not looked at; otherwise both the error's kind and its path must match.
struct FieldDocumentCase {
  const char* label;
  const char* document;
  std::optional<Kind> error;
  const char* path;
};

class FormFieldDocumentTest : public ::testing::TestWithParam<FieldDocumentCase> {};

// Tests required keys without defaults, optional history keys, and wrong types.
TEST_P(FormFieldDocumentTest, DecodesOrFails) {
  const FieldDocumentCase& c = GetParam();
  // Returning here keeps the dereference of c.error below valid, since the code past this point
  // runs only for cases that expect an error.
  if (!c.error) {
    EXPECT_NO_THROW((void)json::decodeText<FormField>(c.document));
    return;
  }
  try {
    (void)json::decodeText<FormField>(c.document);
    // Reached only when decoding returned normally, which is itself a failure for a case that
    // expects an error.
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), *c.error) << error.what();
    EXPECT_EQ(error.pathString(), c.path);
  }
}

// The five leading keys without braces, joined to their neighbours as adjacent string literals. It
// ends without a comma, so each continuation has to start with one, and each case supplies its own
// opening and closing brace.
#define FIELD_BASE R"("id":"f","label":"L","name":"","tag":"input","type":"text")"
// An optional key may be null but not of the wrong type: "historyIndex":null decodes, while "1" as
// a string is a mismatch and is not converted. "history_index":"x" passes because an unknown key's
// value is never checked. The last argument supplies the test names, which GoogleTest needs to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Documents, FormFieldDocumentTest,
    ::testing::Values(
        FieldDocumentCase{"options empty", "{" FIELD_BASE R"(,"required":false,"options":[]})", std::nullopt, ""},
        FieldDocumentCase{"options missing", "{" FIELD_BASE R"(,"required":false})", Kind::keyNotFound, "options"},
        FieldDocumentCase{"required missing", "{" FIELD_BASE R"(,"options":[]})", Kind::keyNotFound, "required"},
        FieldDocumentCase{"required as string", "{" FIELD_BASE R"(,"required":"true","options":[]})",
                          Kind::typeMismatch, "required"},
        FieldDocumentCase{"historyIndex null", "{" FIELD_BASE R"(,"required":false,"options":[],"historyIndex":null})",
                          std::nullopt, ""},
        FieldDocumentCase{"historyIndex as string",
                          "{" FIELD_BASE R"(,"required":false,"options":[],"historyIndex":"1"})", Kind::typeMismatch,
                          "historyIndex"},
        FieldDocumentCase{"option without value", "{" FIELD_BASE R"(,"required":false,"options":[{"label":"a"}]})",
                          Kind::keyNotFound, "options[0].value"},
        FieldDocumentCase{"snake case key is unknown",
                          "{" FIELD_BASE R"(,"required":false,"options":[],"history_index":"x"})", std::nullopt, ""}),
    testing::caseName<FieldDocumentCase>);
#undef FIELD_BASE

// Tests that absent history values write no keys and unknown keys do not come back.
TEST(FormFieldJson, AbsentOptionalsAndUnknownKeysStayOut) {
  // Covers two ways of being absent: historyIndex is given as null, and historyKey is not given at
  // all. Neither may reappear as a null when written.
  const FormField field = json::decodeText<FormField>(
      R"({"id":"f","label":"L","name":"n","tag":"input","type":"text","required":false,"options":[],
          "historySection":"education","historyIndex":null,"value":"ignored"})");
  EXPECT_EQ(field.historyIndex, std::nullopt);
  const Json written = field.toJson();
  EXPECT_FALSE(written.contains("historyIndex"));
  EXPECT_FALSE(written.contains("historyKey"));
  EXPECT_FALSE(written.contains("value"));
  EXPECT_EQ(written["historySection"], "education");
  // An empty list is still written, because decoding fails when "options" is missing.
  EXPECT_EQ(written["options"], Json::array());
}

// Tests equality: option order and letter case count, identity is not equality.
TEST(FormFieldEquality, OrderAndCaseCount) {
  FormField a{"f", "L", "n", "select", "select", false, {{"A", "a"}, {"B", "b"}}, std::nullopt, std::nullopt,
              std::nullopt};
  // Each copy differs from the original in one respect, so a failed inequality points at the
  // member that was ignored.
  FormField reordered = a;
  reordered.options = {{"B", "b"}, {"A", "a"}};
  FormField relabelled = a;
  relabelled.label = "Other";
  EXPECT_NE(a, reordered);
  EXPECT_NE(a, relabelled);
  EXPECT_NE((FormOption{"Yes", "y"}), (FormOption{"yes", "y"}));
  // The fourth element repeats the first, so a size of 3 needs equal fields to hash alike and the
  // three variants to stay unequal.
  const std::unordered_set<FormField> set{a, reordered, relabelled, a};
  EXPECT_EQ(set.size(), 3u);
}

// Tests that a planned field with only its three required keys keeps the rest absent, both ways.
TEST(PlannedFieldJson, MinimalKeepsEverythingElseAbsent) {
  const Json document = json::parse(R"({"id":"q1","label":"Why us?","type":"textarea"})");
  const PlannedField field = PlannedField::fromJson(document);
  EXPECT_EQ(field.required, std::nullopt);
  EXPECT_EQ(field.options, std::nullopt);
  // Comparing whole documents also rules out extra keys, such as an absent option list written as
  // null or [].
  EXPECT_EQ(field.toJson(), document);
}

// Tests the planned field's key names letter for letter, and an empty option list written as [].
TEST(PlannedFieldJson, KeyNamesAndEmptyOptions) {
  PlannedField field{"q", "L", "select", "v", "answer memory", "r", false, std::vector<FormOption>{}};
  field.historySection = "work";
  // Zero is a real index and must be written, not taken for an absent one.
  field.historyIndex = 0;
  field.historyKey = "title";
  field.referralSources = std::vector<std::string>{"LinkedIn"};
  field.questionGroup = "Background";
  const Json written = field.toJson();
  EXPECT_EQ(written, json::parse(R"({"id":"q","label":"L","type":"select","value":"v","source":"answer memory",
    "reason":"r","required":false,"options":[],"historySection":"work","historyIndex":0,"historyKey":"title",
    "referralSources":["LinkedIn"],"questionGroup":"Background"})"));
  EXPECT_EQ(PlannedField::fromJson(written), field);
  // Although "required" may be left out, a value of the wrong type throws and is not treated as
  // absent.
  EXPECT_THROW((void)PlannedField::fromJson(json::parse(R"({"id":"q","label":"L","type":"t","required":"yes"})")),
               DecodingError);
}

// Tests the plan records: snake_case summary keys, a missing summary, and a bad planned field.
TEST(PlanResponseJson, SummaryKeysAndFailures) {
  const char* text = R"({"policy":{"mode":"guided","reason":"r"},"plan":{
      "planned":[{"id":"a","label":"A","type":"text","value":"x"}],"manual":[],"ignored":[],
      "summary":{"safe":1,"manual":0,"ignored":0,"work_history_count":1,"education_history_count":0,
        "resume_history":{"work":[{"title":"Engineer","company":"Acme","dates":"2020 - 2024"}],"education":[]}}}})";
  const PlanResponse response = json::decodeText<PlanResponse>(text);
  EXPECT_EQ(response.plan.planned.size(), 1u);
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(response.plan.summary.resume_history.has_value());
  EXPECT_EQ(response.plan.summary.resume_history->at("work").at(0).company, std::optional<std::string>("Acme"));
  EXPECT_EQ(response.toJson(), json::parse(text));

  // Each variation starts from a fresh parse of the text, so a document carries one change at a
  // time.
  Json noSummary = json::parse(text);
  noSummary["plan"].erase("summary");
  try {
    (void)PlanResponse::fromJson(noSummary);
    FAIL() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.pathString(), "plan.summary");
  }

  // Unlike the summary itself, its resume_history may be missing; it then reads as nullopt and is
  // left out again when written.
  Json noHistory = json::parse(text);
  noHistory["plan"]["summary"].erase("resume_history");
  EXPECT_EQ(PlanResponse::fromJson(noHistory).plan.summary.resume_history, std::nullopt);
  EXPECT_FALSE(PlanResponse::fromJson(noHistory).toJson()["plan"]["summary"].contains("resume_history"));

  Json badField = json::parse(text);
  // The entry has an id and a label, so the missing type is what fails, and the path gives the
  // list, the index and the key.
  badField["plan"]["manual"] = json::parse(R"([{"id":"b","label":"B"}])");
  try {
    (void)PlanResponse::fromJson(badField);
    FAIL() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.pathString(), "plan.manual[0].type");
  }
}

// Tests that replacing the value drops the question group and leaves the original alone.
TEST(PlannedFieldOps, ReplacingValue) {
  PlannedField field{"q", "L", "text", "old", "s", "r", true, std::nullopt};
  field.questionGroup = "G";
  field.referralSources = std::vector<std::string>{"x"};
  // Passing the value the field already holds shows that the group is dropped even when the value
  // does not change; that is why the two fields compare unequal below.
  const PlannedField replaced = field.replacingValue("old");
  EXPECT_EQ(replaced.value, std::optional<std::string>("old"));
  EXPECT_EQ(replaced.questionGroup, std::nullopt);
  EXPECT_EQ(replaced.referralSources, field.referralSources);
  EXPECT_NE(replaced, field);
  EXPECT_EQ(field.questionGroup, std::optional<std::string>("G"));
  // An empty string is kept as a value and does not become nullopt.
  EXPECT_EQ(field.replacingValue("").value, std::optional<std::string>(""));
}

// A source text and whether it should count as a draft; the label does not enter the check.
struct DraftCase {
  const char* label;
  std::optional<std::string> source;
  bool draft;
};

class DraftTest : public ::testing::TestWithParam<DraftCase> {};

// Tests the drafted-answer test: the whole word draft, in any letter case, in the source only.
TEST_P(DraftTest, Recognises) {
  // The reason is the same in all cases, so differing results can come only from the source.
  PlannedField field{"q", "L", "text", "v", GetParam().source, "drafted by a model", std::nullopt, std::nullopt};
  EXPECT_EQ(field.isGeminiDraft(), GetParam().draft);
}

// A hyphen ends the word but an underscore does not: "draft-answer" matches and "draft_answer"
// fails. "drafted" and "redraft" fail because letters adjoin the word, and an absent source is no
// draft.
INSTANTIATE_TEST_SUITE_P(Sources, DraftTest,
                         ::testing::Values(DraftCase{"Gemini draft", "Gemini draft", true},
                                           DraftCase{"DRAFT answer", "DRAFT answer", true},
                                           DraftCase{"hyphenated draft", "draft-answer", true},
                                           DraftCase{"drafted", "drafted", false},
                                           DraftCase{"redraft", "redraft", false},
                                           DraftCase{"underscored draft", "draft_answer", false},
                                           DraftCase{"absent", std::nullopt, false}),
                         testing::caseName<DraftCase>);

// Builds options with distinct labels and values, from "Option 0" with "o0" up to count - 1, so a
// looked-up value matches at most one of them until a test overwrites entries.
std::vector<FormOption> manyOptions(std::size_t count) {
  std::vector<FormOption> options;
  for (std::size_t i = 0; i < count; ++i) options.push_back({"Option " + std::to_string(i), "o" + std::to_string(i)});
  return options;
}

// The source and question group are filled in so that the tests can see which of them survives
// compaction.
PlannedField choice(std::optional<std::string> value, std::vector<FormOption> options) {
  PlannedField field{"country", "Country", "select", std::move(value), "answer memory", std::nullopt, true,
                     std::move(options)};
  field.questionGroup = "Location";
  return field;
}

// Tests when a long choice is compacted and what it is compacted to.
TEST(PlannedFieldOps, CompactedContextChoice) {
  // At most 250 options, or no value: unchanged, question group included.
  const PlannedField small = choice("o3", manyOptions(250));
  // 250 is the largest size left alone, even though "o3" would match an option. The next case has
  // 251 options and is unchanged for want of a value.
  EXPECT_EQ(small.compactedContextChoice(), small);
  const PlannedField noValue = choice(std::nullopt, manyOptions(251));
  EXPECT_EQ(noValue.compactedContextChoice(), noValue);

  // By label, ignoring case, after trimming the value.
  auto options = manyOptions(300);
  options[10] = {"canada", "CA"};
  // " Canada " is trimmed and matches the label "canada". The result takes the option's spelling,
  // and the label also replaces "CA" as the option's value.
  PlannedField byLabel = choice(" Canada ", options).compactedContextChoice();
  EXPECT_EQ(byLabel.value, std::optional<std::string>("canada"));
  EXPECT_EQ(byLabel.options, (std::vector<FormOption>{{"canada", "canada"}}));
  EXPECT_EQ(byLabel.questionGroup, std::nullopt);
  EXPECT_EQ(byLabel.source, std::optional<std::string>("answer memory"));

  // By value, exactly.
  options[10] = {"Canada", "CA"};
  // "CA" equals no label, so the match comes from the option's value, yet the result again holds
  // the label.
  PlannedField byValue = choice("CA", options).compactedContextChoice();
  EXPECT_EQ(byValue.value, std::optional<std::string>("Canada"));
  EXPECT_EQ(byValue.options, (std::vector<FormOption>{{"Canada", "Canada"}}));
  EXPECT_EQ(choice("CA ", options).compactedContextChoice().value, std::optional<std::string>("Canada"));
  EXPECT_EQ(choice("ca", options).compactedContextChoice().options, std::vector<FormOption>{});  // values are exact

  // No match: the value stays untrimmed, the options become an empty list.
  PlannedField none = choice(" Atlantis ", options).compactedContextChoice();
  EXPECT_EQ(none.value, std::optional<std::string>(" Atlantis "));
  // The list is present but empty, which differs from an absent one.
  EXPECT_EQ(none.options, std::vector<FormOption>{});

  // Two labels that differ in case are two labels.
  options[20] = {"Yes", "y1"};
  options[21] = {"yes", "y2"};
  // "yes" fits both labels once case is ignored, and its exact spelling does not break the tie, so
  // the outcome is the same as for no match.
  PlannedField twoLabels = choice("yes", options).compactedContextChoice();
  EXPECT_EQ(twoLabels.value, std::optional<std::string>("yes"));
  EXPECT_EQ(twoLabels.options, std::vector<FormOption>{});

  // One label shared by two values is one label.
  options[30] = {"Other", "other-1"};
  options[31] = {" Other", "other-2"};
  // "other" fits options 30 and 31, whose labels are the same after trimming. Their differing
  // values don't make the choice ambiguous, so a single option remains.
  PlannedField shared = choice("other", options).compactedContextChoice();
  EXPECT_EQ(shared.value, std::optional<std::string>("Other"));
  EXPECT_EQ(shared.options, (std::vector<FormOption>{{"Other", "Other"}}));
}

}  // namespace
}  // namespace tavix
