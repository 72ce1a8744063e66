// The step's work on the application tab after approved filling (approved_fill_work.h).
#include "browser/preparation/approved_fill_work.h"

#include <algorithm>

#include "answers/application_preparation.h"
#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/preparation/scan_and_attach_work.h"
#include "browser/widgets/oracle_country_picker.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "sites/page_state_rules.h"
#include "sites/site_urls.h"

namespace tavix::ApprovedFillWork {

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kScanTimeout = 45s;
constexpr std::chrono::milliseconds kOpenEntryScanTimeout = 20s;

std::optional<std::string> hostOf(const std::string& url) {
  const site_urls::UriPtr parsed = site_urls::parse(url);
  const char* host = parsed ? g_uri_get_host(parsed.get()) : nullptr;
  if (!host || !*host) return std::nullopt;
  return std::string(host);
}

// "kind" and "index" as the answer gave them: a text, a number, or absent.
json::Json entryPart(const json::Json& answer, const char* key, bool number) {
  if (!answer.is_object()) return nullptr;
  const auto found = answer.find(key);
  if (found == answer.end()) return nullptr;
  if (number ? found->is_number_integer() : found->is_string()) return *found;
  return nullptr;
}

}  // namespace

void throwWhenFillFailed(const BrowserModel& tab) {
  const auto& state = tab.form().assistState.get();
  if (state.kind == ApplicationForm::AssistState::Case::failed) throw DesktopServiceError::server(state.message);
}

json::Json fillRecord(const BrowserModel& tab, std::chrono::system_clock::time_point start) {
  const FormFiller::FillCounts& counts = tab.fill().fieldFillCounts;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - start);
  json::Json record = json::Json::object();
  record["succeeded"] = counts.failed == 0;
  record["field_count"] = counts.filled;
  record["attempted"] = counts.attempted;
  record["failed_count"] = counts.failed;
  record["retry_limit_count"] = tab.fill().fieldRetryLimitCount;
  record["elapsed_ms"] = static_cast<std::int64_t>(elapsed.count());
  return record;
}

std::set<std::string> staleFields(const EmbeddedBrowserSnapshot& step) {
  if (!step.staleFieldIDs) return {};
  return {step.staleFieldIDs->begin(), step.staleFieldIDs->end()};
}

Task<void> refillAfterOracleRescans(BrowserModel& tab, EmbeddedBrowserSnapshot step,
                                    std::function<void()> check) {
  const std::optional<std::string> host = hostOf(step.url);
  if (!OracleCountryPicker::supports(host ? std::optional<std::string_view>(*host) : std::nullopt)) co_return;
  auto self = tab.shared_from_this();
  std::set<std::vector<std::string>> seen{tab.form().semanticScannedFieldSignature()};
  std::set<std::string> stale = staleFields(step);
  for (int pass = 0; pass < kMostOracleRescans; ++pass) {
    co_await sleepFor(700ms);
    check();
    // A picker the scan read while it waited on another choice, which the last fill's choices have
    // made ready since (a region's cities once the region is chosen), is refilled even when the
    // form's shape has not changed.
    const std::set<std::string> ready = staleFields(co_await tab.agent().embeddedObservation());
    check();
    stale.insert(ready.begin(), ready.end());
    const std::vector<FormField> previous = tab.form().scannedFields;
    const bool scanned = co_await tab.agent().scanEmbeddedForm(kScanTimeout, false, check);
    if (!scanned) co_return;
    if (!seen.insert(tab.form().semanticScannedFieldSignature()).second && ready.empty()) co_return;
    std::set<std::string> refill =
        ApplicationPreparation::fieldsToFillAfterRescan(previous, tab.form().scannedFields, stale);
    if (!refill.empty()) co_await tab.fill().fillCurrentPlan(true, std::move(refill));
    check();
  }
}

std::optional<std::vector<std::string>> pendingFields(const json::Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto found = answer.find("pendingFields");
  if (found == answer.end() || !found->is_array() || found->empty()) return std::nullopt;
  std::vector<std::string> fields;
  for (const auto& item : *found) {
    if (!item.is_string()) return std::nullopt;
    fields.push_back(item.get<std::string>());
  }
  return fields;
}

bool sameOpenEntry(const json::Json& first, const json::Json& second) {
  return entryPart(first, "kind", false) == entryPart(second, "kind", false) &&
         entryPart(first, "index", true) == entryPart(second, "index", true);
}

Task<OpenEntryOutcome> recheckOpenEntry(BrowserModel& tab, json::Json firstAnswer, bool autofill,
                                        std::function<void()> check) {
  auto self = tab.shared_from_this();
  json::Json latest = std::move(firstAnswer);
  check();
  if (autofill && pendingFields(latest)) {
    const json::Json first = latest;
    tab.preparation().preparationMessage.set(kRecheckingOpenEntryMessage);
    const bool scanned = co_await tab.agent().scanEmbeddedForm(kOpenEntryScanTimeout, false, check);
    if (!scanned) co_return OpenEntryOutcome{OpenEntryOutcome::Kind::finish, kOpenEntryNotRechecked, {}};
    latest = co_await tab.preparation().smartRecruitersHistoryStep(true, true);
    check();
    if (const auto pending = pendingFields(latest)) {
      if (!sameOpenEntry(first, latest)) {
        co_return OpenEntryOutcome{OpenEntryOutcome::Kind::finish, kOpenEntryChanged, {}};
      }
      co_await tab.fill().fillCurrentPlan(true, std::set<std::string>(pending->begin(), pending->end()));
      check();
      latest = co_await tab.preparation().smartRecruitersHistoryStep(true, false);
    }
  }
  check();
  const ScanAndAttachWork::HistoryInspection read = ScanAndAttachWork::readHistoryInspection(latest);
  if (read.blocked) co_return OpenEntryOutcome{OpenEntryOutcome::Kind::finish, *read.blocked, {}};
  if (latest.is_object() && latest.contains("saved") && latest["saved"].is_boolean() && latest["saved"].get<bool>()) {
    const auto left = latest.find("left");
    co_return OpenEntryOutcome{OpenEntryOutcome::Kind::saved,
                               left != latest.end() && left->is_string() ? left->get<std::string>() : "", {}};
  }
  OpenEntryOutcome handOver;
  if (const auto pending = pendingFields(latest)) handOver.pendingFields = {pending->begin(), pending->end()};
  co_return handOver;
}

Task<std::vector<PlannedField>> readRevealedQuestions(BrowserModel& tab, EmbeddedBrowserSnapshot& step,
                                                      bool& formReadable, bool autofill,
                                                      std::function<void()> check) {
  auto self = tab.shared_from_this();
  std::set<std::vector<std::string>> read;
  for (int pass = 0; pass < kMostRevealedReads; ++pass) {
    std::vector<std::string> unscanned = unscannedQuestions(step, tab.form().scannedFields);
    if (!formReadable || unscanned.empty() || !read.insert(std::move(unscanned)).second) break;
    tab.preparation().preparationMessage.set(ScanAndAttachWork::kReadingRevealedMessage);
    const std::vector<FormField> previous = tab.form().scannedFields;
    formReadable = co_await tab.agent().scanEmbeddedForm(kScanTimeout, false, check);
    if (!formReadable) break;
    std::set<std::string> changed =
        ApplicationPreparation::fieldsToFillAfterRescan(previous, tab.form().scannedFields, staleFields(step));
    if (autofill && !changed.empty()) co_await tab.fill().fillCurrentPlan(true, std::move(changed));
    check();
    throwWhenFillFailed(tab);
    co_await sleepFor(400ms);
    step = co_await tab.agent().embeddedObservation();
  }
  if (!formReadable) co_return std::vector<PlannedField>{};
  co_return co_await tab.form().missingAutoApplyQuestions();
}

}  // namespace tavix::ApprovedFillWork
