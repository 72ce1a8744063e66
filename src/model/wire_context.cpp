/*
 * Converts saved applicant data, and the replies that carry it, between JSON and plain structs.
 * Decoding runs from the outside in: a reply reads its "context" as an ApplicantContext, which
 * reads its lists and summary through the smaller records; encoding walks the same tree back. Key
 * names are spelled out once in fromJson and again in toJson, so a key changed in one must change
 * in the other. The four context records also hash by value, while the two replies only convert.
 */
#include "model/wire_context.h"

#include "model/hashing.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

ContextProfileField ContextProfileField::fromJson(const Json& object) {
  ContextProfileField field;
  field.id = required<std::string>(object, "id");
  field.key = required<std::string>(object, "key");
  field.label = required<std::string>(object, "label");
  field.value = required<std::string>(object, "value");
  field.kind = required<std::string>(object, "kind");
  return field;
}

Json ContextProfileField::toJson() const {
  Json object = Json::object();
  put(object, "id", id);
  put(object, "key", key);
  put(object, "label", label);
  put(object, "value", value);
  put(object, "kind", kind);
  return object;
}

// Hashes the same five members that the defaulted operator== compares, so equal fields get equal
// hashes. A member added to the struct joins the comparison by itself but has to be added here by
// hand.
std::size_t ContextProfileField::hashValue() const { return hashing::of(id, key, label, value, kind); }

ContextAnswer ContextAnswer::fromJson(const Json& object) {
  ContextAnswer answer;
  answer.id = required<std::int64_t>(object, "id");
  answer.question = required<std::string>(object, "question");
  answer.answer = required<std::string>(object, "answer");
  answer.source = required<std::string>(object, "source");
  answer.outcome = required<std::string>(object, "outcome");
  // Kept exactly as received, because isReviewedChoice() tests this text for the prefix
  // "catalog-": "catalog-select" passes, "select" and "Catalog-select" do not.
  answer.fieldType = required<std::string>(object, "field_type");
  // The one key of an answer that may be absent. No value means that the answer came without an
  // option list, which compares unequal to an empty list.
  answer.options = optional<std::vector<FormOption>>(object, "options");
  return answer;
}

Json ContextAnswer::toJson() const {
  Json object = Json::object();
  put(object, "id", id);
  put(object, "question", question);
  put(object, "answer", answer);
  put(object, "source", source);
  put(object, "outcome", outcome);
  put(object, "field_type", fieldType);
  put(object, "options", options);
  return object;
}

std::size_t ContextAnswer::hashValue() const {
  return hashing::of(id, question, answer, source, outcome, fieldType, options);
}

ContextSummary ContextSummary::fromJson(const Json& object) {
  // The braces fill the members by position, so this order must follow the declaration. Both are
  // 64-bit integers: swapping the two members in the struct would still compile and silently
  // exchange the counts.
  return {required<std::int64_t>(object, "profile_fields"), required<std::int64_t>(object, "saved_answers")};
}

Json ContextSummary::toJson() const {
  Json object = Json::object();
  put(object, "profile_fields", profileFields);
  put(object, "saved_answers", savedAnswers);
  return object;
}

std::size_t ContextSummary::hashValue() const { return hashing::of(profileFields, savedAnswers); }

ApplicantContext ApplicantContext::fromJson(const Json& object) {
  ApplicantContext context;
  context.profileFields = required<std::vector<ContextProfileField>>(object, "profile_fields");
  context.answers = required<std::vector<ContextAnswer>>(object, "answers");
  // "profile_fields" occurs at two levels: a list of facts in this object, a number inside
  // "summary". The counts are taken from the reply and not checked against the list sizes.
  context.summary = required<ContextSummary>(object, "summary");
  context.resumeReady = required<bool>(object, "resume_ready");
  return context;
}

Json ApplicantContext::toJson() const {
  Json object = Json::object();
  put(object, "profile_fields", profileFields);
  put(object, "answers", answers);
  put(object, "summary", summary);
  put(object, "resume_ready", resumeReady);
  return object;
}

std::size_t ApplicantContext::hashValue() const { return hashing::of(profileFields, answers, summary, resumeReady); }

ContextSaveResponse ContextSaveResponse::fromJson(const Json& object) {
  ContextSaveResponse response;
  response.saved = required<std::int64_t>(object, "saved");
  response.skipped = required<std::int64_t>(object, "skipped");
  response.context = required<ApplicantContext>(object, "context");
  // Required here, whereas OnboardingResponse reads the same two keys as optional.
  response.profileSaved = required<std::int64_t>(object, "profile_saved");
  response.profileSkipped = required<std::int64_t>(object, "profile_skipped");
  return response;
}

Json ContextSaveResponse::toJson() const {
  Json object = Json::object();
  put(object, "saved", saved);
  put(object, "skipped", skipped);
  put(object, "context", context);
  put(object, "profile_saved", profileSaved);
  put(object, "profile_skipped", profileSkipped);
  return object;
}

OnboardingResponse OnboardingResponse::fromJson(const Json& object) {
  OnboardingResponse response;
  response.completed = required<bool>(object, "completed");
  response.context = required<ApplicantContext>(object, "context");
  response.resumeSourceReady = required<bool>(object, "resume_source_ready");
  response.resumeSourceFilename = optional<std::string>(object, "resume_source_filename");
  // No value means that the reply gave no count, which differs from a reported 0. Code that shows
  // these figures has to keep the two cases apart.
  response.profileSaved = optional<std::int64_t>(object, "profile_saved");
  response.profileSkipped = optional<std::int64_t>(object, "profile_skipped");
  return response;
}

Json OnboardingResponse::toJson() const {
  Json object = Json::object();
  put(object, "completed", completed);
  put(object, "context", context);
  put(object, "resume_source_ready", resumeSourceReady);
  put(object, "resume_source_filename", resumeSourceFilename);
  put(object, "profile_saved", profileSaved);
  put(object, "profile_skipped", profileSkipped);
  return object;
}

}  // namespace tavix
