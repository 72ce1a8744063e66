#pragma once
// The applicant context that the services keep for the account (saved profile facts and answers),
// and the replies that carry it: the context saves and the onboarding endpoint.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/form_field.h"
#include "platform/json/json.h"

namespace tavix {

// One saved profile fact, named by a dotted key such as "personal.email".
struct ContextProfileField {
  std::string id;  // its identity within the context
  std::string key;
  std::string label;
  std::string value;
  std::string kind;  // free text: "text", "boolean", "number", "list", …

  static ContextProfileField fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const ContextProfileField&) const = default;
};

// One saved answer to an application question.
struct ContextAnswer {
  std::int64_t id = 0;
  std::string question;
  std::string answer;
  std::string source;
  std::string outcome;
  std::string fieldType;  // "field_type"; "catalog-…" for a reviewed choice of an option list
  std::optional<std::vector<FormOption>> options;

  [[nodiscard]] bool isReviewedChoice() const { return fieldType.rfind("catalog-", 0) == 0; }

  static ContextAnswer fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const ContextAnswer&) const = default;
};

// Counts reported with the context, shown as received.
struct ContextSummary {
  std::int64_t profileFields = 0;
  std::int64_t savedAnswers = 0;

  static ContextSummary fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const ContextSummary&) const = default;
};

struct ApplicantContext {
  std::vector<ContextProfileField> profileFields;
  std::vector<ContextAnswer> answers;
  ContextSummary summary;
  bool resumeReady = false;

  static ApplicantContext fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const ApplicantContext&) const = default;
};

// Reply of the context-change saves (answers/save, reviewed-choices/save): the counts and the whole
// context after the save.
struct ContextSaveResponse {
  std::int64_t profileSaved = 0;
  std::int64_t profileSkipped = 0;
  std::int64_t saved = 0;
  std::int64_t skipped = 0;
  ApplicantContext context;

  static ContextSaveResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

// Reply of GET and POST v1/onboarding.
struct OnboardingResponse {
  bool completed = false;
  ApplicantContext context;
  bool resumeSourceReady = false;
  std::optional<std::string> resumeSourceFilename;
  std::optional<std::int64_t> profileSaved;
  std::optional<std::int64_t> profileSkipped;

  static OnboardingResponse fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
};

}  // namespace tavix

template <>
struct std::hash<tavix::ContextProfileField> {
  std::size_t operator()(const tavix::ContextProfileField& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::ContextAnswer> {
  std::size_t operator()(const tavix::ContextAnswer& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::ContextSummary> {
  std::size_t operator()(const tavix::ContextSummary& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::ApplicantContext> {
  std::size_t operator()(const tavix::ApplicantContext& v) const { return v.hashValue(); }
};
