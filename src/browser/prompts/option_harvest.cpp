// Option harvesting for the questions popup: the option-less comboboxes of the fields about to be
// asked are opened one after the other in the live page and their choices read by the field
// scanner, each within 8 seconds; the choices read are laid over the fields.
#include <glib.h>

#include "answers/option_harvest.h"
#include "browser/browser_model.h"
#include "browser/preparation/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "scripts/scan_fields.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

constexpr std::chrono::milliseconds kHarvestWait{8'000};
constexpr std::chrono::milliseconds kHarvestPoll{50};

// The choices the scanner reads for one field; empty when the call fails or answers no record.
Task<std::vector<FormOption>> readChoices(std::shared_ptr<BrowserModel> model, std::string fieldID) {
  json::Json arguments = json::Json::object();
  arguments["optionFieldIDs"] = json::Json::array({fieldID});
  json::Json result;
  try {
    result = co_await model->callInApplicationFrame("return await " + scripts::scanFieldsScript(), std::move(arguments));
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return std::vector<FormOption>{};
  }
  if (!result.is_array()) co_return std::vector<FormOption>{};
  for (const auto& record : result) {
    if (!record.is_object()) co_return std::vector<FormOption>{};
  }
  for (const auto& record : result) {
    const auto id = record.find("id");
    if (id == record.end() || !id->is_string() || *id != fieldID) continue;
    const auto options = record.find("options");
    if (options == record.end()) co_return std::vector<FormOption>{};
    try {
      co_return json::decode<std::vector<FormOption>>(*options);
    } catch (...) {
      co_return std::vector<FormOption>{};
    }
  }
  co_return std::vector<FormOption>{};
}

}  // namespace

Task<std::vector<PlannedField>> BrowserPrompts::popupQuestionsWithChoices(std::vector<PlannedField> fields,
                                                                           std::function<void()> check) {
  auto self = browser().shared_from_this();
  std::vector<const PlannedField*> candidates;
  for (const auto& field : fields) {
    if (OptionHarvest::isCandidate(field)) candidates.push_back(&field);
  }
  if (candidates.empty()) co_return OptionHarvest::withHarvestedChoices(fields, {});

  preparation().preparationMessage = std::string("Loading choices for your unanswered questions…");
  const std::int64_t started = g_get_monotonic_time();
  const std::string revision = browser().pageRevision;
  OptionHarvest::Table table;
  const auto pageIsCurrent = [&] {
    if (browser().pageRevision != revision) throw CancellationError();
  };
  for (const PlannedField* candidate : candidates) {
    check();
    pageIsCurrent();
    TaskHandle<std::vector<FormOption>> harvest = spawn(readChoices(self, candidate->id));
    const std::int64_t deadline = g_get_monotonic_time() + std::chrono::microseconds(kHarvestWait).count();
    try {
      while (!harvest.isDone() && g_get_monotonic_time() < deadline) {
        check();
        pageIsCurrent();
        co_await sleepFor(kHarvestPoll);
      }
      check();
    } catch (...) {
      harvest.cancel();
      browser().abortFieldScan();
      throw;
    }
    harvest.cancel();
    if (harvest.isDone()) {
      std::vector<FormOption> choices;
      try {
        choices = co_await harvest.value();
      } catch (...) {
      }
      table[candidate->id] = std::move(choices);
    } else {
      browser().abortFieldScan();  // stops the scanner still running in the page
    }
  }

  const std::shared_ptr<DesktopService> service = browser().service();
  if (preparation().embeddedRunID && service) {
    const std::int64_t elapsed = (g_get_monotonic_time() - started) / 1000;
    co_await service->recordEmbeddedEvent(*preparation().embeddedRunID, "scan-application-fields",
                                          OptionHarvest::eventRecord(fields.size(), candidates.size(), table, elapsed),
                                          std::nullopt);
  }
  co_return OptionHarvest::withHarvestedChoices(fields, table);
}

}  // namespace tavix
