// The fill run's native phases for other sites' widgets: the Oracle location pickers, the Phenom
// text inputs, the SmartRecruiters screening questions and history entries, and the city
// autocompletes. Each walks its
// list of the fill result, hands every item that still names a sent field of the right kind to its
// driver, one at a time, and books the answer: filled, or the field's label among the failures.
// Items that name no such field are passed over without a trace; a driver's error ends the run.
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/preparation_state.h"
#include "browser/widgets/application_city_keyboard.h"
#include "browser/widgets/oracle_country_picker.h"
#include "browser/widgets/phenom_text_input.h"
#include "browser/widgets/smart_recruiters_history_input.h"
#include "browser/widgets/smart_recruiters_question_input.h"
#include "service/desktop_service.h"
#include "sites/location_choice.h"
#include "sites/widget_hand_offs.h"

namespace tavix {

namespace {

std::vector<json::Json> listOf(const json::Json& result, const std::string& key) {
  const auto found = result.find(key);
  if (found == result.end() || !found->is_array()) return {};
  for (const auto& item : *found) {
    if (!item.is_object()) return {};
  }
  return found->get<std::vector<json::Json>>();
}

// The preparation run the tab works for: its own, else its owner's.
std::optional<std::string> preparationRunID(BrowserModel& browser) {
  if (const auto& run = browser.preparation().browserAutomationResult.get()) return run->id;
  if (auto owner = browser.tabOwner()) {
    if (const auto& run = owner->preparation().browserAutomationResult.get()) return run->id;
  }
  return std::nullopt;
}

// The applicant's saved residence as "city, county, state", or empty.
std::string qualifiedCity(BrowserModel& browser) {
  auto service = browser.service();
  if (!service) return "";
  const auto choice = ApplicationLocationChoice::saved(service->context.get());
  return choice ? choice->label() : "";
}

std::string labelOf(const std::vector<PlannedField>& sent, const std::string& id) {
  for (const auto& field : sent) {
    if (field.id == id) return field.label;
  }
  return "";
}

}  // namespace

Task<void> FormFiller::runLocationPickers(FillRun& run, std::function<void()> pageCheck) {
  // Country first, then state, city and county, then the rest, each kind in the reported order.
  std::vector<json::Json> items = listOf(run.result, "nativeCountries");
  std::stable_sort(items.begin(), items.end(), [&](const json::Json& a, const json::Json& b) {
    const auto rank = [&](const json::Json& item) {
      const auto id = item.find("id");
      const bool named = id != item.end() && id->is_string();
      return WidgetHandOffs::pickerRank(named ? labelOf(run.sent, id->get<std::string>()) : "");
    };
    return rank(a) < rank(b);
  });
  std::vector<json::Json> committed;
  for (const auto& record : items) {
    const auto item = WidgetHandOffs::item(record);
    if (!item) continue;
    const PlannedField* field = WidgetHandOffs::sentField(run.sent, *item, {"combobox"});
    if (!field) continue;
    ++run.handedOff;
    const std::string chosen = WidgetHandOffs::handOverText(*field, item->value);
    const auto domID = record.find("domID");
    const std::string dom = domID != record.end() && domID->is_string() ? domID->get<std::string>() : "";
    if (co_await OracleCountryPicker::fill(browser().webFrames(), browser().applicationFrame, item->id, chosen, dom,
                                           qualifiedCity(browser()), false, pageCheck)) {
      ++run.filled;
      committed.push_back({{"id", item->id}, {"value", chosen}, {"domID", dom}});
    } else {
      run.failedLabels.push_back(field->label);
    }
  }
  if (committed.empty()) co_return;
  // The site may still replace a picker once a dependent field changed: after a pause every
  // success is read again, and one the page no longer shows is taken back.
  co_await sleepFor(std::chrono::milliseconds(700));
  preparation().checkPreparationPage(run.revision);
  const std::vector<std::string> lost = co_await OracleCountryPicker::reconcile(
      browser().webFrames(), browser().applicationFrame, committed, qualifiedCity(browser()));
  for (const auto& request : committed) {
    const std::string id = request.at("id");
    if (std::find(lost.begin(), lost.end(), id) == lost.end()) continue;
    --run.filled;
    const std::string label = labelOf(run.sent, id);
    run.failedLabels.push_back(label.empty() ? "Address" : label);
  }
}

Task<bool> FormFiller::runSiteWidgetPhase(FillRun& run, std::string list, std::function<void()> pageCheck) {
  enum class Driver { phenom, question, history, city };
  Driver driver;
  if (list == "nativeCountries") {
    co_await runLocationPickers(run, std::move(pageCheck));
    co_return true;
  }
  if (list == "nativeTextInputs") {
    driver = Driver::phenom;
  } else if (list == "nativeSmartQuestions") {
    driver = Driver::question;
  } else if (list == "nativeSmartHistory") {
    driver = Driver::history;
  } else if (list == "nativeLocations") {
    driver = Driver::city;
  } else {
    co_return false;
  }
  for (const auto& record : listOf(run.result, list)) {
    const auto item = WidgetHandOffs::item(record);
    if (!item) continue;
    const PlannedField* field = nullptr;
    switch (driver) {
      case Driver::phenom:
        field = WidgetHandOffs::sentField(run.sent, *item, {"text", "email", "tel"});
        break;
      case Driver::question:
        field = WidgetHandOffs::sentField(run.sent, *item, {"combobox"}, /*outsideHistory=*/true);
        break;
      case Driver::history:
        field = WidgetHandOffs::sentField(run.sent, *item, {});
        if (field && !WidgetHandOffs::resumeHistoryEntry(*field)) field = nullptr;
        break;
      case Driver::city:
        field = WidgetHandOffs::sentField(run.sent, *item, {"combobox", "text", "search"});
        if (field && !WidgetHandOffs::cityKeyboardLabel(field->label)) field = nullptr;
        break;
    }
    if (!field) continue;
    ++run.handedOff;
    const std::string label = field->label;
    bool filled = false;
    switch (driver) {
      case Driver::phenom:
        filled = co_await PhenomTextInput::fill(browser().webFrames(), browser().applicationFrame, item->id,
                                                item->value, pageCheck);
        break;
      case Driver::question:
        filled = co_await SmartRecruitersQuestionInput::fill(
            browser().webFrames(), browser().applicationFrame, item->id,
            WidgetHandOffs::handOverText(*field, item->value), pageCheck);
        break;
      case Driver::history:
        filled = co_await SmartRecruitersHistoryNativeInput::fill(browser().webFrames(), browser().applicationFrame,
                                                                  item->id, item->value, pageCheck);
        break;
      case Driver::city:
        filled = co_await ApplicationCityKeyboard::fill(browser().webFrames(), browser().applicationFrame, item->id,
                                                        item->value, pageCheck);
        break;
    }
    if (filled) {
      ++run.filled;
    } else {
      run.failedLabels.push_back(label);
    }
    if (driver != Driver::history && driver != Driver::city) continue;
    // Each history entry's and city's answer goes to the preparation run, when there is one, as an
    // approved-fields event.
    const auto runID = preparationRunID(browser());
    auto service = browser().service();
    if (!runID || !service) continue;
    std::string event = "fill-approved-fields";
    json::Json outcome = {{"succeeded", filled}, {"field_count", filled ? 1 : 0}, {"missing_count", filled ? 0 : 1}};
    co_await service->recordEmbeddedEvent(*runID, std::move(event), std::move(outcome), std::nullopt);
  }
  co_return true;
}

}  // namespace tavix
