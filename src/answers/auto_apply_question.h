// The questions asked at the end of a batch: one `AutoApplyQuestion` per question merged across the
// jobs that ask it, the request that opens the questions popup, and the answer the waiting batch gets.
// Pure values and rules; the tab's prompts hold the open request (browser/prompts/prompts_questions.cpp).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/form_field.h"
#include "model/job.h"
#include "model/plan.h"

namespace tavix {

struct AutoApplyQuestion {
  // The `reason` of a required choice whose selection the site did not confirm: the user chooses it
  // for this application; it is never reused or drafted.
  static constexpr const char* requiredChoiceReview =
      "The website did not confirm a selection. Choose an option for this application.";
  // Put before the field type of a Context answer that saves a reviewed choice.
  static constexpr const char* reviewedChoicePrefix = "catalog-";
  // Answers longer than this (grapheme clusters, trimmed) are never accepted.
  static constexpr std::size_t kAnswerLimit = 20'000;

  std::string id;  // the question's identity in its request
  PlannedField field;  // the first job's copy; every rule reads it
  std::vector<Job> jobs;  // the jobs that ask it, no two with the same url
  std::map<std::string, std::vector<PlannedField>> relatedFields;  // job url -> that job's copies

  // Lower case, runs of white space and '*' as one space, trimmed.
  [[nodiscard]] static std::string normalized(std::string_view text);
  // "history:<section>:<index>:<history key or normalised label>" for a history-entry control,
  // else the normalised label.
  [[nodiscard]] static std::string overrideKey(const PlannedField& field);
  // One question of one application, or of every application when reusable; parts joined by U+001F.
  [[nodiscard]] static std::string key(const PlannedField& field, const std::string& jobURL);
  // The key under which the end-of-batch popup merges questions: "context" and the question group
  // for a reusable grouped question, else the question key, with the job url once more for a
  // referral-source question ("How did you hear about us?" is asked once per job).
  [[nodiscard]] static std::string groupedKey(const PlannedField& field, const std::string& jobURL);
  // The question as the popup shows it: the label, and for a control of a résumé entry's row the
  // entry it belongs to ("Work experience 2: start month"), since a site's row labels ("Month",
  // "From") do not say which entry they ask about.
  [[nodiscard]] static std::string shownText(const PlannedField& field);
  // The label asks about work authorisation in the job's own country.
  [[nodiscard]] static bool asksAboutJobJurisdiction(std::string_view label);
  // The field may be asked in the questions popup at all (no placeholder, secret or consent label).
  [[nodiscard]] static bool answerable(const PlannedField& field);
  // A question the plan left to the applicant that the run names as its own when the page still
  // shows it unanswered, though it keeps no step from being ready: an optional question the
  // applicant's data cannot answer (a salary, "why us"; not a detail such as a middle name, not a
  // sensitive one, not a part of a résumé entry). `asksConsent` says the field is a required
  // consent box left unticked because consent is not given automatically; those are named too.
  [[nodiscard]] static bool leftToTheApplicant(const PlannedField& field);
  [[nodiscard]] static bool asksConsent(const PlannedField& field);
  // An answer to it may serve other applications.
  [[nodiscard]] static bool reusable(const PlannedField& field);
  // The label asks about earlier employment at this employer.
  [[nodiscard]] static bool employerRelativeHistory(const PlannedField& field);
  // The label asks about citizenship of the countries the form lists.
  [[nodiscard]] static bool catalogRelativeCitizenship(const PlannedField& field);
  // A required, answerable choice outside any history section, as a copy whose selection the user
  // reviews (reason `requiredChoiceReview`, no value); nothing for any other field.
  [[nodiscard]] static std::optional<PlannedField> reviewingUnconfirmedChoice(const PlannedField& field);
  // A scanned option-less combobox outside history sections whose normalised label is among the
  // reviewed-choice questions: its choices are read from the page before planning.
  [[nodiscard]] static bool needsReviewedChoiceCatalog(const FormField& field, const std::set<std::string>& questions);

  // Adds a job's copy of the question: the job once, the copy always.
  void add(const PlannedField& copy, const Job& job);

  // The answer options offered: placeholders dropped, cleaned; a bare checkbox offers "Yes" and "No".
  [[nodiscard]] std::vector<FormOption> options() const;
  // A choice question whose site showed no choices: it is answered as typed text.
  [[nodiscard]] bool needsChoiceOptions() const;
  [[nodiscard]] bool canDraft() const;
  // The answer is saved to Context as a reviewed choice.
  [[nodiscard]] bool savesReviewedChoice() const;
  // The value to fill for a raw answer, or none when the answer is not acceptable: one of the
  // options, or without options the trimmed text.
  [[nodiscard]] std::optional<std::string> acceptedValue(std::string_view raw) const;
  // The value to store for reuse: a choice by its visible label.
  [[nodiscard]] std::string portableValue(const std::string& value) const;
  // The Context answer a popup answer becomes, or none.
  [[nodiscard]] std::optional<PlannedField> contextAnswer(const std::string& value) const;
  // The answer of an earlier-employment question for the first job's employer, named in the label.
  [[nodiscard]] std::optional<PlannedField> employerScopedAnswer(const std::string& value) const;
  // The applicant must still answer the field: every required one, whatever value was approved
  // for it (the page did not take it, or the question would not be open).
  [[nodiscard]] bool needsApplicantAnswer(const std::optional<std::string>& approvedValue) const;
  // That job's copies of the field (the question's own field when the job has none).
  [[nodiscard]] std::vector<PlannedField> fields(const Job& job) const;

  bool operator==(const AutoApplyQuestion&) const = default;
};

struct AutoApplyQuestionRequest {
  std::string id;  // a random UUID: one open popup
  std::vector<AutoApplyQuestion> questions;  // in display order

  // The questions, in order, whose answer (missing counts as "") is not accepted.
  [[nodiscard]] std::vector<AutoApplyQuestion> unanswered(const std::map<std::string, std::string>& answers) const;
  bool operator==(const AutoApplyQuestionRequest&) const = default;
};

// How a questions popup ended: with the accepted answers (question id -> portable value), kept in
// Review (skip), or withdrawn without the user (cancelled).
struct AutoApplyQuestionResponse {
  enum class Case { answers, skip, cancelled };
  Case kind = Case::cancelled;
  std::map<std::string, std::string> answers;
  static AutoApplyQuestionResponse skip() { return {Case::skip, {}}; }
  static AutoApplyQuestionResponse cancelled() { return {Case::cancelled, {}}; }
  bool operator==(const AutoApplyQuestionResponse&) const = default;
};

}  // namespace tavix
