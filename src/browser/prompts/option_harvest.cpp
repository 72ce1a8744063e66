// Option harvesting for the questions popup: the option-less comboboxes of the fields about to be
// asked are opened one after the other in the live page and their choices read by the field
// scanner, each within 8 seconds; the choices read are laid over the fields. On an Oracle site a
// city picker is first searched for the applicant's city, so that it lists the site's matches; on
// SmartRecruiters a screening question is first opened natively (its list opens only on a real
// Down Arrow), and a question that still shows no choices leaves a discovery record. A Workday
// prompt whose rows open second lists is read a level at a time, each opened natively, whether or
// not the scan already read its first level.
#include <glib.h>
#include <webkit2/webkit2.h>

#include "answers/option_harvest.h"
#include "browser/agent/workday_native_input.h"
#include "browser/agent/workday_widget_drivers.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/widgets/oracle_country_picker.h"
#include "browser/widgets/smart_recruiters_question_input.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "scripts/scan_fields.h"
#include "scripts/smart_choice_probe.h"
#include "service/desktop_service.h"
#include "sites/location_choice.h"
#include "sites/site_urls.h"
#include "sites/workday_widget_rules.h"

namespace tavix {

namespace {

constexpr std::chrono::milliseconds kHarvestWait{8'000};
constexpr std::chrono::milliseconds kHarvestPoll{50};
constexpr const char* kSmartRecruitersJobHost = "jobs.smartrecruiters.com";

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

// Records what a SmartRecruiters question that showed no choices looked like, replacing the last
// record. Written whatever the diagnostics switch says; every failure is ignored.
Task<void> recordSmartChoiceDiscovery(std::shared_ptr<BrowserModel> model, std::string fieldID) {
  json::Json record;
  try {
    json::Json arguments = json::Json::object();
    arguments["fieldID"] = fieldID;
    record = co_await model->callInApplicationFrame(scripts::smartChoiceProbeScript(), std::move(arguments));
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    co_return;
  }
  if (!record.is_object()) co_return;
  try {
    const auto folder = folders::home() / ".corvane" / "diagnostics";
    files::createDirectories(folder);
    files::writeAtomically(folder / "smart-choice-discovery.json", record.dump(2));
  } catch (...) {
    // The record is a diagnostic: the harvest goes on without it.
  }
}

}  // namespace

Task<std::vector<PlannedField>> BrowserPrompts::popupQuestionsWithChoices(std::vector<PlannedField> fields,
                                                                           std::function<void()> check) {
  auto self = browser().shared_from_this();
  const std::shared_ptr<DesktopService> connected = browser().service();
  const std::optional<ApplicantContext> context = connected ? connected->context.get() : std::nullopt;
  const char* uri = webkit_web_view_get_uri(browser().webView());
  const std::optional<std::string> host = site_urls::host(uri ? uri : "");
  const bool oracleSite = OracleCountryPicker::supports(host);
  const bool smartRecruiters = host == std::optional<std::string>(kSmartRecruitersJobHost);
  const bool workdaySite = host && isWorkdayTenantHost(*host);

  struct Candidate {
    const PlannedField* field;
    std::optional<std::string> cityQuery;
    // A Workday combobox that has its choices already: only its prompt's levels are read.
    bool levelsOnly = false;
  };
  std::vector<Candidate> candidates;
  for (const auto& field : fields) {
    std::optional<std::string> query = ApplicationLocationChoice::cityQuery(field, oracleSite, context);
    if (query || OptionHarvest::isCandidate(field)) {
      candidates.push_back({&field, std::move(query)});
    } else if (workdaySite && field.type == "combobox" && !field.historySection) {
      candidates.push_back({&field, std::nullopt, /*levelsOnly=*/true});
    }
  }
  if (candidates.empty()) co_return ApplicationLocationChoice::askingAmbiguousCityFirst(std::move(fields), context);

  preparation().preparationMessage = std::string("Loading choices for your unanswered questions…");
  const std::int64_t started = g_get_monotonic_time();
  const std::string revision = browser().pageRevision;
  OptionHarvest::Table table;
  const auto pageIsCurrent = [&] {
    if (browser().pageRevision != revision) throw CancellationError();
  };
  const auto levelsOf = [&](const std::string& id) -> Task<std::vector<FormOption>> {
    pageIsCurrent();
    const WidgetPage page{&browser().webFrames(), browser().applicationFrame};
    co_return co_await WorkdayPromptLevels::choices(page, id, check);
  };
  for (const Candidate& candidate : candidates) {
    const std::string id = candidate.field->id;
    if (candidate.levelsOnly) {
      // The scan read the prompt's first level; a prompt whose rows open second lists offers those.
      check();
      std::vector<FormOption> leveled = co_await levelsOf(id);
      table[id] = leveled.empty() ? candidate.field->options.value_or(std::vector<FormOption>{}) : std::move(leveled);
      continue;
    }
    if (candidate.cityQuery) {
      // The picker lists the site's matches for the applicant's city; nothing is chosen.
      const std::string noDomID;
      const std::string noQualifiedCity;
      const bool searched =
          co_await OracleCountryPicker::fill(browser().webFrames(), browser().applicationFrame, id, *candidate.cityQuery,
                                             noDomID, noQualifiedCity, /*searchOnly=*/true, check);
      if (!searched) {
        table[id] = {};
        continue;
      }
    }
    (void)WorkdayNativeInput::focus(browser().webView());
    check();
    pageIsCurrent();
    if (smartRecruiters && !candidate.field->historySection) {
      (void)co_await SmartRecruitersQuestionInput::open(browser().webFrames(), browser().applicationFrame, id, check);
    }
    TaskHandle<std::vector<FormOption>> harvest = spawn(readChoices(self, id));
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
    std::vector<FormOption> choices;
    if (harvest.isDone()) {
      try {
        choices = co_await harvest.value();
      } catch (...) {
      }
      // A Workday prompt whose rows open further lists offers what the site takes: their rows.
      // The prompt is read so also when the scanner found none of its rows (a prompt in a layer of
      // its own that its search box does not name).
      if (workdaySite) {
        std::vector<FormOption> leveled = co_await levelsOf(id);
        if (!leveled.empty()) choices = std::move(leveled);
      }
      table[id] = choices;
    } else {
      browser().abortFieldScan();  // stops the scanner still running in the page
    }
    if (choices.empty() && smartRecruiters) co_await recordSmartChoiceDiscovery(self, id);
  }

  const std::shared_ptr<DesktopService> service = browser().service();
  if (preparation().embeddedRunID && service) {
    const std::int64_t elapsed = (g_get_monotonic_time() - started) / 1000;
    co_await service->recordEmbeddedEvent(*preparation().embeddedRunID, "scan-application-fields",
                                          OptionHarvest::eventRecord(fields.size(), candidates.size(), table, elapsed),
                                          std::nullopt);
  }
  co_return ApplicationLocationChoice::askingAmbiguousCityFirst(OptionHarvest::withHarvestedChoices(fields, table),
                                                                context);
}

}  // namespace tavix
