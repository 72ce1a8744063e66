#include "browser/prompts/answer_keeping.h"

#include "answers/application_answer_store.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/cancellation.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

// Saves a kept answer to Context, unless the browser went away or its account scope changed since
// the answer was given.
Task<SavedAnswersResponse> saveKeptAnswer(std::weak_ptr<BrowserModel> model, std::weak_ptr<DesktopService> service,
                                          std::string scope, std::string url, std::vector<PlannedField> answers) {
  const auto browser = model.lock();
  auto owner = service.lock();
  if (!browser || !owner || browser->workdayCredentialScope() != scope) throw CancellationError();
  co_return co_await owner->saveReviewedAnswers(std::move(url), std::move(answers));
}

}  // namespace

void keepAcceptedAnswer(BrowserModel& browser, const AutoApplyQuestion& question, const std::string& accepted) {
  BrowserModel& root = browser.tabOwner() ? *browser.tabOwner() : browser;
  const std::shared_ptr<DesktopService> service = root.service();
  if (!service) return;
  // The account the answer was given under: a save that runs after a switch of account is dropped.
  const std::string scope = root.workdayCredentialScope();
  const std::string value = question.portableValue(accepted);
  const auto answer = question.contextAnswer(value);
  if (!answer) {
    // An answer for these applications alone: the next plan of each takes it in this session (as a
    // submitted popup's answers are taken), and its answer file keeps it for later sessions.
    BrowserPrompts& prompts = root.prompts();
    prompts.ensurePopupAnswerScope();
    for (const auto& job : question.jobs) {
      for (const auto& field : question.fields(job)) {
        prompts.popupAnswerOverrides[job.url][AutoApplyQuestion::overrideKey(field)] = value;
      }
    }
    const auto& store = root.dependencies().answerStore;
    if (!store) return;
    for (const auto& job : question.jobs) (void)store->remember(question.field, value, scope, job.url);
    return;
  }
  const std::string url = question.jobs.empty() ? std::string() : question.jobs.front().url;
  root.form().answerAutosaver.enqueue(
      *answer, url,
      [model = root.weak_from_this(), owner = std::weak_ptr<DesktopService>(service), scope](
          std::string saveURL, std::vector<PlannedField> saved) {
        return saveKeptAnswer(model, owner, scope, std::move(saveURL), std::move(saved));
      });
}

bool holdsSeveralChoices(const PlannedField& field) {
  return field.type == "checkbox-group" || field.type == "select-multiple" || field.type == "workday-skills" ||
         (field.type == "combobox" && field.value && field.value->find('\n') != std::string::npos);
}

std::optional<std::string> shownAnswer(const PlannedField& field, const ShownAnswer& shown) {
  if (!holdsSeveralChoices(field)) return shown.text;
  std::string lines;
  for (const std::string& value : shown.values) {
    if (!text::trimWhitespaceAndNewlines(value).empty()) lines += (lines.empty() ? "" : "\n") + value;
  }
  if (lines.empty()) return std::nullopt;
  return lines;
}

int keepPageAnswers(BrowserModel& browser, const FieldPlan& plan, const std::map<std::string, ShownAnswer>& shown,
                    const Job& job) {
  std::vector<const PlannedField*> leftToUser;
  for (const auto& field : plan.manual) leftToUser.push_back(&field);
  for (const auto& field : plan.planned) {
    if (!field.value || text::trimWhitespaceAndNewlines(*field.value).empty()) leftToUser.push_back(&field);
  }
  int kept = 0;
  for (const PlannedField* field : leftToUser) {
    const auto onPage = shown.find(field->id);
    if (onPage == shown.end() || !AutoApplyQuestion::answerable(*field)) continue;
    AutoApplyQuestion question;
    question.field = *field;
    question.add(*field, job);
    const std::optional<std::string> answer = shownAnswer(*field, onPage->second);
    const auto accepted = answer ? question.acceptedValue(*answer) : std::nullopt;
    if (!accepted) continue;
    keepAcceptedAnswer(browser, question, *accepted);
    ++kept;
  }
  return kept;
}

}  // namespace tavix
