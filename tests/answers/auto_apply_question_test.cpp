// Tests of the end-of-batch question rules: which answers a question accepts and in what form, the
// options it offers, when it can be drafted and what it saves to Context.
#include "answers/auto_apply_question.h"

#include <gtest/gtest.h>


namespace tavix::testing {
namespace {

// With no options given, the field's options stay unset instead of becoming an empty list. Every
// question gets the id "q", so tests that tell questions apart must set their own ids.
AutoApplyQuestion question(std::string type, std::vector<FormOption> options = {}, std::string label = "Question") {
  AutoApplyQuestion result;
  result.id = "q";
  result.field.id = "f";
  result.field.label = std::move(label);
  result.field.type = std::move(type);
  if (!options.empty()) result.field.options = std::move(options);
  return result;
}

// Label comes first, then value. The two differ, so a result shows which form was returned: "Yes"
// is the label and "Y" the value.
const std::vector<FormOption> kYesNo = {{"Yes", "Y"}, {"No", "N"}};
const std::vector<FormOption> kColours = {{"Red", "r"}, {"Green", "g"}, {"Blue", "b"}};

// An unset accepted means the raw answer is refused.
struct AcceptCase {
  const char* name;
  AutoApplyQuestion question;
  std::string raw;
  std::optional<std::string> accepted;
};

class AcceptedValueTest : public ::testing::TestWithParam<AcceptCase> {};

// Checks both whether an answer is taken and how it is rewritten, since the accepted text is what
// goes into the form.
TEST_P(AcceptedValueTest, AcceptsOnlyValidAnswersInTheirFilledForm) {
  EXPECT_EQ(GetParam().question.acceptedValue(GetParam().raw), GetParam().accepted);
}

// A single choice matches by label or value in any case and returns the value, so " YES " gives
// "Y". A checkbox group returns labels instead: "g, red" gives "Green, Red". The whole text has to
// be tried as a label before it is split at commas, or "yes, with sponsorship" would break into
// unknown pieces. One unknown piece refuses the whole answer, while empty pieces are skipped. The
// length limit of 20,000 is inclusive.
INSTANTIATE_TEST_SUITE_P(
    Rules, AcceptedValueTest,
    ::testing::Values(
        AcceptCase{"text_trimmed", question("text"), "  Ada Lovelace \n", "Ada Lovelace"},
        AcceptCase{"blank", question("text"), " \n\t ", std::nullopt},
        AcceptCase{"at_limit", question("text"), std::string(20'000, 'a'), std::string(20'000, 'a')},
        AcceptCase{"over_limit", question("text"), std::string(20'001, 'a'), std::nullopt},
        AcceptCase{"select_by_label_any_case", question("select", kYesNo), " YES ", "Y"},
        AcceptCase{"select_by_value", question("select", kYesNo), "n", "N"},
        AcceptCase{"select_no_match", question("select", kYesNo), "Maybe", std::nullopt},
        // A list the site left without choices is answered as typed text.
        AcceptCase{"choice_without_options_is_typed", question("combobox"), " 87501 ", "87501"},
        AcceptCase{"list_notices_are_no_choices",
                   question("combobox", {{"Loading\u2026", "loading"}, {"No results found", "0"}}), "87501", "87501"},
        AcceptCase{"list_notice_is_no_answer",
                   question("combobox", {{"Searching...", "s"}, {"87501", "87501"}}), "Searching...", std::nullopt},
        AcceptCase{"placeholder_only_options", question("select", {{"Select...", ""}}), "Select...", std::nullopt},
        AcceptCase{"bare_checkbox_yes", question("checkbox"), "yes", "Yes"},
        AcceptCase{"bare_checkbox_other", question("checkbox"), "sure", std::nullopt},
        AcceptCase{"group_pieces_as_labels_in_answer_order", question("checkbox-group", kColours), "g, red", "Green, Red"},
        AcceptCase{"group_unknown_piece", question("checkbox-group", kColours), "green, purple", std::nullopt},
        AcceptCase{"group_empty_pieces_dropped", question("checkbox-group", kColours), "b,, ,r", "Blue, Red"},
        AcceptCase{"group_label_with_comma", question("checkbox-group", {{"Yes, with sponsorship", "s"}, {"No", "n"}}),
                   "yes, with sponsorship", "Yes, with sponsorship"},
        // An answer of several choices, one a line, as the fill takes it.
        AcceptCase{"several_lines_as_values", question("select-multiple", kColours), "green\n r \n", "g\nr"},
        AcceptCase{"several_lines_unknown_line", question("select-multiple", kColours), "Green\nPurple", std::nullopt},
        AcceptCase{"group_lines_as_labels", question("checkbox-group", {{"Yes, with sponsorship", "s"}, {"No", "n"}}),
                   "s\nno", "Yes, with sponsorship\nNo"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers what is offered for a question, when its answer may be drafted, and the form in which a
// choice is kept beyond one site.
TEST(AutoApplyQuestionRules, OptionsDraftingAndPortableValues) {
  // Labels and values are trimmed before repeats are looked for, so " No " with "N " equals the
  // earlier "No" with "N" and is dropped. The first option goes because its caption is a
  // placeholder and its value is empty.
  const auto select = question("select", {{"Select an option", ""}, {" Yes ", "Y"}, {"No", "N"}, {" No ", "N "}});
  EXPECT_EQ(select.options(), (std::vector<FormOption>{{"Yes", "Y"}, {"No", "N"}})) << "placeholder and repeat dropped";
  EXPECT_EQ(select.portableValue("Y"), "Yes") << "a choice is kept by its label";
  // A checkbox without options of its own still offers two answers, the same two words that an
  // accepted answer is written in.
  EXPECT_EQ(question("checkbox").options(), (std::vector<FormOption>{{"Yes", "Yes"}, {"No", "No"}}));
  EXPECT_EQ(question("select", {{"Select one", "1"}}).options().size(), 1u) << "an option with a value stays";
  // The captions sites give the empty first option of a list: none is offered as an answer.
  for (const char* caption : {"Select One", "Select\u2026", "Please choose", "-- Select an answer --",
                              "\u2014 Make a Selection \u2014", "--", "", "(Please Select)", "No Selection",
                              "[Select]", "Select a value", "Please make a selection", "Nothing selected"}) {
    // The second option is a real one, so a result holding just that option shows that the caption
    // was dropped and nothing else.
    EXPECT_EQ(question("select", {{caption, ""}, {"2 weeks", "2 weeks"}}).options(),
              (std::vector<FormOption>{{"2 weeks", "2 weeks"}}))
        << caption;
  }
  // Beginning with "Select" is not enough to be a placeholder, even when the value is empty.
  EXPECT_EQ(question("select", {{"Selected by a recruiter", ""}}).options().size(), 1u) << "a caption that answers stays";
  // A list named in its empty first option by its own label's words.
  for (const char* label : {"From Month", "Month", "To  Month*"}) {
    // The label is compared without regard to its asterisk or double space, and one of its words
    // is enough: "Month" is dropped under "From Month".
    EXPECT_EQ(question("select", {{"Month", ""}, {"January", "01"}}, label).options(),
              (std::vector<FormOption>{{"January", "01"}}))
        << label;
  }
  // Whole words count here: "Months" does not contain the word "Month", so the empty option stays
  // and both are offered.
  EXPECT_EQ(question("select", {{"Month", ""}, {"January", "01"}}, "Months of notice").options().size(), 2u);
  EXPECT_EQ(question("select", {{"Month", "m"}, {"Year", "y"}}, "Pay period month").options().size(), 2u)
      << "an option with a value stays";

  // The two answers are independent: a list can lack choices and still be drafted, because it is
  // then answered as text.
  const auto missing = question("radio-group");
  EXPECT_TRUE(missing.needsChoiceOptions());
  EXPECT_TRUE(missing.canDraft()) << "a list without choices is a typed question";
  EXPECT_TRUE(question("combobox", {{"No results found", "x"}}).needsChoiceOptions()) << "a notice is no choice";
  // The review reason marks a required choice that the applicant has to confirm. It has options,
  // so none need to be fetched, but it must not be drafted, and the answer given is saved as a
  // reviewed choice.
  auto reviewed = question("select", kYesNo, "Are you 18 or older?");
  reviewed.field.reason = AutoApplyQuestion::requiredChoiceReview;
  EXPECT_FALSE(reviewed.needsChoiceOptions());
  EXPECT_FALSE(reviewed.canDraft());
  EXPECT_TRUE(reviewed.savesReviewedChoice());
  // The kept answer holds the label "Yes", not the site's value "Y", and its type and source
  // record that a person chose it from a list.
  const auto saved = reviewed.contextAnswer("Yes");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->type, "catalog-select");
  EXPECT_EQ(saved->source, "human popup");
  EXPECT_EQ(saved->value, "Yes");
  // The same wording without the review reason can be drafted as a text question, so the label
  // alone does not prevent it.
  EXPECT_TRUE(question("text", {}, "Are you 18 or older?").canDraft());
}

// What is saved depends on how far an answer can serve: a general answer is reusable, a cover
// letter is not saved at all, and an answer about one employer is saved under a label that names
// the employer.
TEST(AutoApplyQuestionRules, ContextAnswerFollowsReuse) {
  EXPECT_TRUE(AutoApplyQuestion::reusable(question("text", {}, "Are you authorized to work in the US?").field));
  EXPECT_FALSE(AutoApplyQuestion::reusable(question("textarea", {}, "Why do you want to join our team?").field));
  EXPECT_FALSE(AutoApplyQuestion::answerable(question("text", {}, "Enter the verification code").field));
  EXPECT_FALSE(question("textarea", {}, "Cover letter").contextAnswer("Because.")) << "used for one application only";

  // "This company" means something different for each job, so the saved label needs the job's
  // company name. The name contains "$1", which a regular expression replacement would read as a
  // group reference; it must come out unchanged.
  auto employer = question("select", kYesNo, "Have you ever worked for this company?");
  Job job;
  job.url = "https://jobs.example/1";
  job.company = "Acme $1";
  employer.jobs = {job};
  const auto scoped = employer.contextAnswer("Yes");
  ASSERT_TRUE(scoped);
  EXPECT_EQ(scoped->label, "Have you ever worked for Acme $1?") << "the employer's name is taken literally";
}

// An answer counts once the question accepts it; merely having an entry for the id is not enough.
TEST(AutoApplyQuestionRules, UnansweredKeepsRequestOrder) {
  AutoApplyQuestionRequest request{"r", {question("text"), question("select", kYesNo), question("text")}};
  // Answers are looked up by id, so the shared "q" from the helper has to be replaced.
  request.questions[0].id = "a";
  request.questions[1].id = "b";
  request.questions[2].id = "c";
  const auto ids = [](const std::vector<AutoApplyQuestion>& list) {
    std::vector<std::string> result;
    for (const auto& item : list) result.push_back(item.id);
    return result;
  };
  EXPECT_EQ(ids(request.unanswered({})), (std::vector<std::string>{"a", "b", "c"}));
  // "x" is valid text for a, "maybe" matches neither option of b, and c has no entry, so b and c
  // remain in their request order.
  EXPECT_EQ(ids(request.unanswered({{"a", "x"}, {"b", "maybe"}})), (std::vector<std::string>{"b", "c"}));
}

// Options stay unset when none are given, and so does required unless a test sets it.
PlannedField planned(std::string label, std::string type = "select", std::vector<FormOption> options = {}) {
  PlannedField field{.id = "f", .label = std::move(label), .type = std::move(type)};
  if (!options.empty()) field.options = std::move(options);
  return field;
}

// Tests the normalised label and the override key of plain and history-row fields.
TEST(AutoApplyQuestionKeys, NormalisedLabelsAndOverrideKeys) {
  // Case, outer spaces, asterisks and runs of whitespace, line breaks included, make no difference
  // to a label.
  EXPECT_EQ(AutoApplyQuestion::normalized("  Are you  *authorized*\n to work? * "), "are you authorized to work?");
  // A label of asterisks alone normalises to an empty string, so callers must be ready for one.
  EXPECT_EQ(AutoApplyQuestion::normalized("***"), "");
  EXPECT_EQ(AutoApplyQuestion::normalized("**Required**"), "required");
  // The key joins section, index and part name. Without a history key the normalised label is the
  // part name; with one, that key is used exactly as written, so "School Name" keeps its capitals.
  PlannedField row = planned("Job Title *", "text");
  row.historySection = "work";
  row.historyIndex = 2;
  EXPECT_EQ(AutoApplyQuestion::overrideKey(row), "history:work:2:job title");
  row.historyKey = "School Name";
  EXPECT_EQ(AutoApplyQuestion::overrideKey(row), "history:work:2:School Name");
  // Without an index the row cannot be told from its neighbours, so the key falls back to the
  // plain label although section and history key are still set.
  row.historyIndex.reset();
  EXPECT_EQ(AutoApplyQuestion::overrideKey(row), "job title");
}

// Tests that a control of a résumé entry's row is shown with the entry it asks about, the site's own
// row label ("Month") saying nothing of it, and that every other question is shown as labelled.
TEST(AutoApplyQuestionKeys, AnEntrysControlIsShownWithItsEntry) {
  struct Case {
    const char* label;
    std::optional<std::string> section;
    std::optional<std::int64_t> index;
    std::optional<std::string> key;
    const char* shown;
  };
  // The index counts from zero and is shown from one, so index 1 reads "Work experience 2". The
  // history key, with underscores turned into spaces, replaces the site's label; without a key the
  // label is used. A missing index or a section such as "references" leaves the label untouched,
  // asterisk included.
  const Case cases[] = {
      {"Month", "work", 1, "start_month", "Work experience 2: start month"},
      {"To Month", "work", 0, "end_month", "Work experience 1: end month"},
      {"End Date month", "work", 3, std::nullopt, "Work experience 4: End Date month"},
      {"Degree*", "education", 0, "degree", "Education 1: degree"},
      {"Notice period*", std::nullopt, std::nullopt, std::nullopt, "Notice period*"},
      {"Month", "work", std::nullopt, "start_month", "Month"},
      {"Month", "references", 0, std::nullopt, "Month"},
  };
  for (const Case& c : cases) {
    PlannedField field = planned(c.label, "text");
    field.historySection = c.section;
    field.historyIndex = c.index;
    field.historyKey = c.key;
    EXPECT_EQ(AutoApplyQuestion::shownText(field), c.shown) << c.label;
  }
}

// Tests when two fields count as one question: reusable questions share a key across jobs whatever
// the option order or values; other questions, and work authorisation in the job's country, are
// keyed per job; referral questions are grouped per job and grouped questions by their group.
TEST(AutoApplyQuestionKeys, QuestionAndGroupingKeys) {
  // The first two fields differ in option order and in the case of their values; the third has one
  // more choice, which makes it a different question.
  const auto gender = planned("Gender", "select", {{"Male", "m"}, {"Female", "f"}});
  const auto reordered = planned("Gender", "select", {{"Female", "F"}, {"Male", "M"}});
  const auto third = planned("Gender", "select", {{"Male", "m"}, {"Female", "f"}, {"Other", "o"}});
  EXPECT_EQ(AutoApplyQuestion::key(gender, "a"), AutoApplyQuestion::key(reordered, "b"));
  EXPECT_NE(AutoApplyQuestion::key(gender, "a"), AutoApplyQuestion::key(third, "a"));
  // The key holds the normalised label, the word "choice" and the sorted lower-case option labels.
  // The literals are split because a hex escape takes in as many hex digits as follow, so "\x1F"
  // directly before "choice" or "female" would swallow letters.
  EXPECT_EQ(AutoApplyQuestion::key(gender, "a"), "gender\x1F" "choice\x1F" "female\x1F" "male\x1F");
  // Answers that cannot be shared end in the job, here "a", so the same label at another job gives
  // another key.
  EXPECT_EQ(AutoApplyQuestion::key(planned("Cover letter", "textarea"), "a"), "cover letter\x1Ftextarea\x1F" "a");
  // No country is named, so the right answer depends on where the job is and the key includes it.
  EXPECT_EQ(AutoApplyQuestion::key(planned("Are you authorized to work?", "text"), "a"),
            "are you authorized to work?\x1Ftext\x1F" "a");
  // The placeholder is no real choice, so the key carries the type "select" in place of the option
  // labels.
  EXPECT_EQ(AutoApplyQuestion::key(planned("Select one", "select", {{"Select...", ""}}), "a"),
            "select one\x1Fselect\x1F" "a");
  EXPECT_EQ(AutoApplyQuestion::key(planned("Subscribe", "checkbox"), "a"), "subscribe\x1F" "checkbox\x1F");

  // A group replaces both label and job in the key, so differently worded fields of the group are
  // asked together.
  auto grouped = planned("City", "text");
  grouped.questionGroup = "address";
  EXPECT_EQ(AutoApplyQuestion::groupedKey(grouped, "a"), "context\x1F" "address");
  // The job is appended to whatever the plain key is, which keeps referral questions of two jobs
  // apart.
  const auto referral = planned("How did you hear about this company?", "text");
  EXPECT_EQ(AutoApplyQuestion::groupedKey(referral, "a"), AutoApplyQuestion::key(referral, "a") + "\x1F" "a");
  EXPECT_EQ(AutoApplyQuestion::groupedKey(gender, "a"), AutoApplyQuestion::key(gender, "a"));
}

// Tests that a question gathers each job once and every copy of its field.
TEST(AutoApplyQuestionKeys, AddingJobsKeepsEveryCopy) {
  AutoApplyQuestion merged{.id = "q", .field = planned("Gender")};
  Job first;
  first.url = "https://a";
  Job second;
  second.url = "https://b";
  // The first job is added twice with differently written labels: it is listed once, but both
  // copies of the field are kept, so an answer can reach both controls.
  merged.add(planned("Gender"), first);
  merged.add(planned("Gender *"), first);
  merged.add(planned("gender"), second);
  EXPECT_EQ(merged.jobs.size(), 2u);
  EXPECT_EQ(merged.fields(first).size(), 2u);
  Job never;
  never.url = "https://c";
  // A job that was never added gets the question's own field, not an empty list.
  EXPECT_EQ(merged.fields(never), std::vector<PlannedField>{merged.field});
}

// Tests the review copy of an unconfirmed choice and when the applicant must still answer.
TEST(AutoApplyQuestionRules, UnconfirmedChoicesAndApplicantAnswers) {
  auto required = planned("Country", "select", {{"France", "fr"}, {"Spain", "es"}});
  required.required = true;
  required.value = "fr";
  const auto review = AutoApplyQuestion::reviewingUnconfirmedChoice(required);
  // The copy loses its value "fr" and gains the review reason, so the unconfirmed value cannot
  // pass for an answer.
  ASSERT_TRUE(review);
  EXPECT_EQ(review->reason, std::string(AutoApplyQuestion::requiredChoiceReview));
  EXPECT_FALSE(review->value);
  // An optional text field yields no review copy.
  EXPECT_FALSE(AutoApplyQuestion::reviewingUnconfirmedChoice(planned("Country", "text")));

  // A choice the site did not confirm is asked, also when its approved value is one of the choices
  // (the site did not take it) and when the site showed no choices (it is answered typed).
  AutoApplyQuestion underReview{.field = *review};
  EXPECT_TRUE(underReview.needsApplicantAnswer("Spain"));
  EXPECT_TRUE(underReview.needsApplicantAnswer(std::nullopt));
  EXPECT_TRUE(underReview.needsApplicantAnswer("Italy"));
  AutoApplyQuestion noChoices{.field = planned("Country", "select")};
  noChoices.field.required = true;
  noChoices.field.reason = std::string(AutoApplyQuestion::requiredChoiceReview);
  EXPECT_TRUE(noChoices.needsApplicantAnswer(std::nullopt));
  // This field carries no review reason. Being required, it still needs the applicant although
  // "fr" is one of its option values; once it is optional, a missing answer is acceptable.
  AutoApplyQuestion plain{.field = required};
  EXPECT_TRUE(plain.needsApplicantAnswer("fr"));
  plain.field.required = false;
  EXPECT_FALSE(plain.needsApplicantAnswer(std::nullopt));
}

// Tests which fields may be asked and which answers may serve other applications.
TEST(AutoApplyQuestionRules, AnswerableAndReusable) {
  // Answerable says whether the question may be put to the applicant, and reusable whether the
  // answer may serve other jobs. In these cases a question that may not be asked is never
  // reusable. Wording decides most of them, but "Password" is refused by type whatever its case,
  // and the current date by type is asked again for each application. "Select your country" shows
  // that a label which merely resembles a placeholder is still a question.
  struct Case {
    const char* name;
    PlannedField field;
    bool answerable;
    bool reusable;
  } cases[] = {
      {"blank_label", planned("_", "text"), false, false},
      {"placeholder", planned("Choose an option... Required", "text"), false, false},
      {"placeholder_like", planned("Select your country", "text"), true, true},
      {"password", planned("Secret", "Password"), false, false},
      {"consent", planned("I agree to the terms", "text"), false, false},
      {"human_test", planned("If you are a human, leave this blank", "text"), false, false},
      {"authorized_us", planned("Are you authorized to work in the US?", "text"), true, true},
      {"motivation", planned("Why do you want to join our team?", "text"), true, false},
      {"adult", planned("Are you 18 or older?", "text"), true, true},
      {"earlier_employment", planned("Have you ever worked for this company?", "text"), true, false},
      {"listed_citizenship",
       planned("Do you hold citizenship or permanent residency in any of the following countries?", "text"), true,
       false},
      {"current_date", planned("Day", "workday-current-date-day"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AutoApplyQuestion::answerable(c.field), c.answerable);
    EXPECT_EQ(AutoApplyQuestion::reusable(c.field), c.reusable);
  }
}

// The questions a run names as its own although they keep nothing from being ready: optional
// questions the applicant's data leaves open (a salary, "why us"), and a required consent box the
// plan left unticked; never an optional detail, a sensitive question, a history part or an answer.
TEST(AutoApplyQuestionRules, TheRunNamesTheOptionalQuestionsAndTheConsentItLeaves) {
  // Leaving out the value clears it, so the field counts as unanswered. An unset required flag
  // means the site did not say, and the "why us" case shows that this is treated as optional.
  const auto with = [](PlannedField field, std::optional<bool> required, std::optional<std::string> value = std::nullopt) {
    field.required = required;
    field.value = std::move(value);
    return field;
  };
  // The wording is that of an open optional question, so it is the history section that keeps it
  // out.
  PlannedField history = with(planned("Why did you leave?", "text"), false);
  history.historySection = "work";
  PlannedField sensitive = with(planned("Are you a protected veteran?", "select"), false);
  sensitive.reason = "This question asks for sensitive personal information. Answer it on the site.";
  // Consent is a narrower case of left: the one row with consent set has both. Questions are left
  // when optional, consent boxes when required, so a required salary and an optional job-alert box
  // are both false. The flag counts, not the asterisk in the label, as "Anything else we should
  // know? *" shows. A value, such as "Yes" or "$120,000", takes a field out.
  const struct {
    const char* name;
    PlannedField field;
    bool left;
    bool consent;
  } cases[] = {
      {"optional salary", with(planned("Desired Salary", "text"), false), true, false},
      {"optional why us", with(planned("Why do you want to join Saltmarsh?", "textarea"), std::nullopt), true, false},
      {"optional question mark", with(planned("Anything else we should know? *", "textarea"), false), true, false},
      {"required consent", with(planned("I certify that the information above is true", "checkbox"), true), true, true},
      {"optional consent", with(planned("I agree to receive job alerts", "checkbox"), false), false, false},
      {"ticked consent", with(planned("I agree to the terms", "checkbox"), true, "Yes"), false, false},
      {"optional detail", with(planned("Middle Name", "text"), false), false, false},
      {"optional link", with(planned("LinkedIn Profile", "url"), false), false, false},
      {"answered salary", with(planned("Desired Salary", "text"), false, "$120,000"), false, false},
      {"required salary", with(planned("Desired Salary", "text"), true), false, false},
      {"history part", history, false, false},
      {"sensitive", sensitive, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AutoApplyQuestion::leftToTheApplicant(c.field), c.left);
    EXPECT_EQ(AutoApplyQuestion::asksConsent(c.field), c.consent);
  }
}

// Tests the scanned comboboxes whose choices are read before planning.
TEST(AutoApplyQuestionRules, ReviewedChoiceCatalogNeedsAnOptionlessCombobox) {
  // The set holds normalised labels; "Preferred  Location *" is found in it after its case, double
  // space and asterisk are evened out.
  const std::set<std::string> questions = {"preferred location"};
  FormField combobox{.id = "c", .label = "Preferred  Location *", .type = "combobox"};
  EXPECT_TRUE(AutoApplyQuestion::needsReviewedChoiceCatalog(combobox, questions));
  FormField withOptions = combobox;
  // One option is enough for the choices to count as known, so there is nothing left to read.
  withOptions.options = {{"Paris", "paris"}};
  EXPECT_FALSE(AutoApplyQuestion::needsReviewedChoiceCatalog(withOptions, questions));
  // The label still matches and there are no options, so the type alone makes the difference.
  FormField select = combobox;
  select.type = "select";
  EXPECT_FALSE(AutoApplyQuestion::needsReviewedChoiceCatalog(select, questions));
}

}  // namespace
}  // namespace tavix::testing
