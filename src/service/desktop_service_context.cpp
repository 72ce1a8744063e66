// The applicant context: one shared load, the drafts the context panel edits, the saves of those
// edits and of a quick-added answer, and the import of this computer's older reviewed answers.
#include <algorithm>
#include <map>
#include <set>

#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"
#include "platform/crypto/random.h"
#include "platform/json/foundation_writer.h"
#include "platform/text/text.h"
#include "service/context_draft_merger.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

std::map<std::string, std::string> profileTexts(const std::optional<ApplicantContext>& context) {
  std::map<std::string, std::string> texts;
  if (context) {
    for (const auto& field : context->profileFields) texts[field.id] = field.value;
  }
  return texts;
}

std::map<std::int64_t, std::string> answerTexts(const std::optional<ApplicantContext>& context) {
  std::map<std::int64_t, std::string> texts;
  if (context) {
    for (const auto& answer : context->answers) texts[answer.id] = answer.answer;
  }
  return texts;
}

template <class Key>
std::string draftOr(const std::map<Key, std::string>& drafts, const Key& key, const std::string& stored) {
  const auto found = drafts.find(key);
  return found == drafts.end() ? stored : found->second;
}

// The keys of sent items whose stored text is not what was sent: the service did not save them.
template <class Key>
std::set<Key> unsavedKeys(const std::map<Key, std::string>& sent, const std::map<Key, std::string>& stored) {
  std::set<Key> keys;
  for (const auto& [key, text] : sent) {
    const auto found = stored.find(key);
    if (found != stored.end() && found->second != text) keys.insert(key);
  }
  return keys;
}

std::string pluralised(std::int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

struct LegacyExport {
  bool ownerMatches = false;
  std::vector<json::Json> answers;
  static LegacyExport fromJson(const json::Json& object) {
    LegacyExport legacy;
    legacy.ownerMatches = json::required<bool>(object, "owner_matches");
    for (const auto& answer : json::required<std::vector<json::Json>>(object, "answers")) {
      // label, value, type and options, each required; written again with all four members.
      json::Json written = json::Json::object();
      written["label"] = json::required<std::string>(answer, "label");
      written["value"] = json::required<std::string>(answer, "value");
      written["type"] = json::required<std::string>(answer, "type");
      written["options"] = json::encode(json::required<std::vector<FormOption>>(answer, "options"));
      legacy.answers.push_back(std::move(written));
    }
    return legacy;
  }
};

}  // namespace

// ---- loading and drafts ----

Task<void> DesktopService::refreshContext() {
  if (contextRefresh_) {
    auto running = contextRefresh_->second;
    co_await running.value();
    co_return;
  }
  if (isSavingContext.get()) co_return;
  const std::string id = crypto::randomUuid();
  isContextLoading = true;
  auto load = spawn([](std::shared_ptr<DesktopService> self) -> Task<void> {
    const std::string lifecycle = self->lifecycleID_;
    const std::string scope = self->documentCacheScope();
    std::optional<ApplicantContext> loaded;
    std::optional<std::string> failure;
    bool cancelled = false;
    try {
      loaded = co_await self->request<ApplicantContext>("/api/context");
      co_await checkCancellation();
    } catch (const CancellationError&) {
      cancelled = true;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (!cancelled) {
      try {
        co_await checkCancellation();
      } catch (const CancellationError&) {
        cancelled = true;
      }
    }
    if (cancelled || self->lifecycleID_ != lifecycle || self->documentCacheScope() != scope) {
      co_return;
    }
    if (loaded) {
      self->applyContext(*loaded, true);
      self->contextMessage = std::nullopt;
    } else {
      self->contextMessage = failure;
    }
  }(shared_from_this()));
  contextRefresh_.emplace(id, load);
  try {
    co_await load.value();
  } catch (...) {
  }
  if (contextRefresh_ && contextRefresh_->first == id) {
    contextRefresh_.reset();
    isContextLoading = false;
  }
}

void DesktopService::applyContext(const ApplicantContext& newContext, bool preserveDrafts) {
  const std::optional<ApplicantContext> incoming = newContext;
  auto profiles = profileTexts(incoming);
  auto answers = answerTexts(incoming);
  if (preserveDrafts && contextScope == documentCacheScope() && context.get()) {
    profiles = ContextDraftMerger::merge(profileTexts(context.get()), contextProfileDrafts.get(), profiles);
    answers = ContextDraftMerger::merge(answerTexts(context.get()), contextAnswerDrafts.get(), answers);
  }
  contextProfileDrafts = std::move(profiles);
  contextAnswerDrafts = std::move(answers);
  context = newContext;
  contextScope = documentCacheScope();
}

void DesktopService::discardContextChanges() {
  if (!context.get()) return;
  applyContext(*context.get(), false);
  contextMessage = std::nullopt;
}

bool DesktopService::contextHasChanges() const {
  if (!context.get()) return false;
  const auto& loaded = *context.get();
  return std::any_of(loaded.answers.begin(), loaded.answers.end(),
                     [&](const ContextAnswer& answer) { return contextAnswerWasEdited(answer); }) ||
         std::any_of(loaded.profileFields.begin(), loaded.profileFields.end(),
                     [&](const ContextProfileField& field) { return contextProfileWasEdited(field); });
}

std::string DesktopService::profileDraft(const ContextProfileField& field) const {
  return draftOr(contextProfileDrafts.get(), field.id, field.value);
}

void DesktopService::updateProfileDraft(std::string text, const ContextProfileField& field) {
  auto drafts = contextProfileDrafts.get();
  drafts[field.id] = std::move(text);
  contextProfileDrafts = std::move(drafts);
  contextMessage = std::nullopt;
}

void DesktopService::resetProfileDraft(const ContextProfileField& field) { updateProfileDraft(field.value, field); }

bool DesktopService::contextProfileWasEdited(const ContextProfileField& field) const {
  return profileDraft(field) != field.value;
}

std::string DesktopService::contextDraft(const ContextAnswer& answer) const {
  return draftOr(contextAnswerDrafts.get(), answer.id, answer.answer);
}

void DesktopService::updateContextDraft(std::string text, const ContextAnswer& answer) {
  auto drafts = contextAnswerDrafts.get();
  drafts[answer.id] = std::move(text);
  contextAnswerDrafts = std::move(drafts);
  contextMessage = std::nullopt;
}

void DesktopService::resetContextDraft(const ContextAnswer& answer) { updateContextDraft(answer.answer, answer); }

bool DesktopService::contextAnswerWasEdited(const ContextAnswer& answer) const {
  return contextDraft(answer) != answer.answer;
}

// ---- saving ----

Task<void> DesktopService::saveContextChanges() {
  if (!context.get() || isSavingContext.get()) co_return;
  auto self = shared_from_this();
  const auto profileSnapshot = contextProfileDrafts.get();
  const auto answerSnapshot = contextAnswerDrafts.get();
  const ApplicantContext loaded = *context.get();

  json::Json answers = json::Json::array();
  json::Json profileFields = json::Json::array();
  std::map<std::int64_t, std::string> sentAnswers;
  std::map<std::string, std::string> sentProfile;
  bool reviewedChoice = false;
  for (const auto& answer : loaded.answers) {
    if (!contextAnswerWasEdited(answer)) continue;
    const std::string text = contextDraft(answer);
    sentAnswers[answer.id] = text;
    reviewedChoice = reviewedChoice || answer.isReviewedChoice();
    json::Json object = json::Json::object();
    object["label"] = answer.question;
    object["value"] = text;
    object["type"] = answer.fieldType;
    object["options"] = answer.isReviewedChoice() ? json::encode(answer.options.value_or(std::vector<FormOption>{}))
                                                  : json::Json::array();
    answers.push_back(std::move(object));
  }
  for (const auto& field : loaded.profileFields) {
    if (!contextProfileWasEdited(field)) continue;
    const std::string text = profileDraft(field);
    sentProfile[field.id] = text;
    profileFields.push_back({{"id", field.id}, {"key", field.key}, {"value", text}, {"kind", field.kind}});
  }
  if (answers.empty() && profileFields.empty()) {
    contextMessage = "No context changes to save.";
    co_return;
  }
  isSavingContext = true;
  json::Json body = json::Json::object();
  body["answers"] = std::move(answers);
  body["profile_fields"] = std::move(profileFields);
  const std::string path = reviewedChoice ? "/api/context/reviewed-choices/save" : "/api/context/answers/save";
  std::optional<ContextSaveResponse> reply;
  std::optional<std::string> failure;
  try {
    reply = co_await request<ContextSaveResponse>(path, "POST", std::move(body));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!reply) {
    contextMessage = failure;
    isSavingContext = false;
    co_return;
  }
  const auto typedProfile = contextProfileDrafts.get();
  const auto typedAnswers = contextAnswerDrafts.get();
  applyContext(reply->context, false);
  // An item the service did not store keeps its draft: it counts as edited against the snapshot,
  // so the merge keeps the text still in the editor instead of the stored value.
  const auto unsavedProfile = unsavedKeys(sentProfile, contextProfileDrafts.get());
  const auto unsavedAnswers = unsavedKeys(sentAnswers, contextAnswerDrafts.get());
  auto profileBefore = profileSnapshot;
  auto answersBefore = answerSnapshot;
  for (const auto& key : unsavedProfile) profileBefore.erase(key);
  for (const auto& key : unsavedAnswers) answersBefore.erase(key);
  contextProfileDrafts = ContextDraftMerger::merge(profileBefore, typedProfile, contextProfileDrafts.get());
  contextAnswerDrafts = ContextDraftMerger::merge(answersBefore, typedAnswers, contextAnswerDrafts.get());

  const std::int64_t saved = reply->profileSaved + reply->saved;
  const auto sent = static_cast<std::int64_t>(sentProfile.size() + sentAnswers.size());
  const bool partial = reply->skipped > 0 || reply->profileSkipped > 0 || !unsavedProfile.empty() ||
                       !unsavedAnswers.empty() || saved < sent;
  if (partial) {
    contextMessage = std::to_string(std::max<std::int64_t>(saved, 0)) + " of " + pluralised(sent, "Context change") +
                     " saved. The others are still in the editor; review them and save again.";
  } else {
    contextMessage = "Saved " + pluralised(saved, "Context change") + ".";
  }
  isSavingContext = false;
}

Task<bool> DesktopService::addContextAnswer(std::string question, std::string answer) {
  if (isSavingContext.get()) co_return false;
  auto self = shared_from_this();
  const std::string trimmedQuestion = text::trimWhitespaceAndNewlines(question);
  const std::string trimmedAnswer = text::trimWhitespaceAndNewlines(answer);
  if (trimmedQuestion.empty() || trimmedAnswer.empty()) {
    contextMessage = "Enter both a question and an answer.";
    co_return false;
  }
  isSavingContext = true;
  json::Json entry = {{"label", trimmedQuestion}, {"value", trimmedAnswer}, {"type", "text"},
                      {"options", json::Json::array()}};
  json::Json body = json::Json::object();
  body["answers"] = json::Json::array({entry});
  body["profile_fields"] = json::Json::array();
  bool stored = false;
  try {
    const ContextSaveResponse reply =
        co_await request<ContextSaveResponse>("/api/context/answers/save", "POST", std::move(body));
    applyContext(reply.context, true);
    stored = reply.saved >= 1;
    contextMessage = stored ? "Saved 1 answer to Context."
                            : "That answer was not saved. Review the question and answer, then try again.";
  } catch (const std::exception& error) {
    contextMessage = std::string(error.what());
  }
  isSavingContext = false;
  co_return stored;
}

// ---- import of older reviewed answers ----

Task<void> DesktopService::importLegacyReviewedAnswers() {
  if (isSavingContext.get() || !cloud_->connected()) co_return;
  auto self = shared_from_this();
  const std::shared_ptr<CloudAccount> account = cloud_;
  const std::string revision = account->sessionRevision();
  isSavingContext = true;
  struct Clear {
    DesktopService* service;
    ~Clear() { service->isSavingContext = false; }
  } clear{this};

  if (contextRefresh_) {
    auto running = contextRefresh_->second;
    try {
      co_await running.value();
    } catch (...) {
    }
  }
  if (account->sessionRevision() != revision) co_return;

  constexpr std::size_t kBatchAnswers = 100;
  constexpr std::size_t kBatchBytes = 150'000;
  std::optional<std::string> failure;
  try {
    const json::Json me = co_await account->request("v1/me", "GET", std::nullopt, {});
    const std::string email = json::required<std::string>(me, "email");
    json::Json exportBody = json::Json::object();
    exportBody["account_email"] = email;
    const LegacyExport legacy = co_await request<LegacyExport>("/api/context/legacy-reviewed", "POST",
                                                                std::move(exportBody));
    if (!legacy.ownerMatches) {
      contextMessage = "Sign in with the email on this computer\u2019s original profile to import its saved answers.";
      co_return;
    }
    // Batches of at most 100 answers and 150,000 bytes of their own compact encodings; an answer
    // longer than that on its own is left out.
    std::vector<json::Json> batches;
    std::size_t batchBytes = 0;
    for (const auto& answer : legacy.answers) {
      const std::size_t bytes = json::dumpFoundation(answer, {.escapeSlashes = false}).size();
      if (bytes > kBatchBytes) continue;
      if (batches.empty() || batchBytes + bytes > kBatchBytes || batches.back().size() >= kBatchAnswers) {
        batches.push_back(json::Json::array());
        batchBytes = 0;
      }
      batches.back().push_back(answer);
      batchBytes += bytes;
    }
    std::int64_t imported = 0;
    for (auto& batch : batches) {
      if (account->sessionRevision() != revision) throw CancellationError();
      json::Json body = json::Json::object();
      body["answers"] = std::move(batch);
      const json::Json reply = co_await account->request("v1/context/answers/import", "POST", std::move(body), {});
      imported += json::decode<SavedAnswersResponse>(reply).saved;
    }
    if (account->sessionRevision() != revision) co_return;
    const ApplicantContext loaded = json::decode<ApplicantContext>(co_await account->request("v1/context", "GET", std::nullopt, {}));
    if (account->sessionRevision() != revision) co_return;
    applyContext(loaded, true);
    contextMessage = imported != 0 ? "Saved " + std::to_string(imported) + " answers from this computer to your account."
                                   : std::string("No additional answers to import.");
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure && account->sessionRevision() == revision) contextMessage = failure;
}

}  // namespace tavix
