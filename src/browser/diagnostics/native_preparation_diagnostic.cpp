// Native preparation diagnostics: the record, its JSON form and the run files.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <regex>

#include "browser/diagnostics/native_preparation_diagnostic.h"
#include "browser/form/application_form.h"
#include "browser/page_script_error.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/files/files.h"
#include "platform/http/http_client.h"
#include "platform_ui/web/frame_info.h"

namespace tavix {

namespace {

using Diagnostic = NativePreparationDiagnostic;

constexpr std::array<std::pair<Diagnostic::Stage, const char*>, 8> kStages{{
    {Diagnostic::Stage::scan, "scan"},
    {Diagnostic::Stage::historyStructure, "historyStructure"},
    {Diagnostic::Stage::fields, "fields"},
    {Diagnostic::Stage::frame, "frame"},
    {Diagnostic::Stage::decoding, "decoding"},
    {Diagnostic::Stage::planning, "planning"},
    {Diagnostic::Stage::authentication, "authentication"},
    {Diagnostic::Stage::flow, "flow"},
}};

constexpr std::array<std::pair<Diagnostic::Outcome, const char*>, 6> kOutcomes{{
    {Diagnostic::Outcome::started, "started"},
    {Diagnostic::Outcome::succeeded, "succeeded"},
    {Diagnostic::Outcome::blocked, "blocked"},
    {Diagnostic::Outcome::failed, "failed"},
    {Diagnostic::Outcome::timedOut, "timedOut"},
    {Diagnostic::Outcome::cancelled, "cancelled"},
}};

constexpr std::int64_t kLargestScriptPosition = 9'999'999;
constexpr int kMostRecordsPerRun = 128;

std::optional<std::int64_t> scriptPosition(const std::optional<std::int64_t>& value) {
  if (!value || *value < 0 || *value > kLargestScriptPosition) return std::nullopt;
  return value;
}

json::DecodingError unknownName(const std::string& key, const std::string& text) {
  return json::DecodingError(json::DecodingError::Kind::dataCorrupted, "unknown value \"" + text + "\"", {key});
}

}  // namespace

const char* toString(Diagnostic::Stage stage) {
  for (const auto& [value, name] : kStages) {
    if (value == stage) return name;
  }
  return "scan";
}

const char* toString(Diagnostic::Outcome outcome) {
  for (const auto& [value, name] : kOutcomes) {
    if (value == outcome) return name;
  }
  return "failed";
}

std::optional<Diagnostic::Stage> stageNamed(const std::string& text) {
  for (const auto& [value, name] : kStages) {
    if (text == name) return value;
  }
  return std::nullopt;
}

std::optional<Diagnostic::Outcome> outcomeNamed(const std::string& text) {
  for (const auto& [value, name] : kOutcomes) {
    if (text == name) return value;
  }
  return std::nullopt;
}

Diagnostic Diagnostic::make(Stage stage, Outcome outcome, int fieldCount, int plannedCount, bool hasFrame,
                            const std::optional<ErrorFacts>& error) {
  Diagnostic record;
  record.stage = stage;
  record.outcome = outcome;
  record.fieldCount = std::max(fieldCount, 0);
  record.plannedCount = std::max(plannedCount, 0);
  record.hasFrame = hasFrame;
  if (error) {
    record.errorKind = error->kind;
    record.errorCode = error->code;
    if (error->kind == "webkit") {
      record.javaScriptLine = scriptPosition(error->javaScriptLine);
      record.javaScriptColumn = scriptPosition(error->javaScriptColumn);
    }
  }
  return record;
}

std::optional<Diagnostic::ErrorFacts> Diagnostic::describe(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const json::DecodingError& decoding) {
    return ErrorFacts{"decoding", static_cast<std::int64_t>(decoding.kind()), {}, {}};
  } catch (const PageScriptError&) {
    return ErrorFacts{"webkit", WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED, {}, {}};
  } catch (const FrameCallError& call) {
    return ErrorFacts{"webkit", static_cast<std::int64_t>(call.kind()), {}, {}};
  } catch (const HttpError& http) {
    return ErrorFacts{"transport", http.code() != 0 ? http.code() : static_cast<std::int64_t>(http.kind()), {}, {}};
  } catch (const CancellationError&) {
    return ErrorFacts{"cancelled", 0, {}, {}};
  } catch (const DesktopServiceError& service) {
    return ErrorFacts{"other", static_cast<std::int64_t>(service.kind()), {}, {}};
  } catch (...) {
    return ErrorFacts{"other", 0, {}, {}};
  }
}

json::Json Diagnostic::toJson() const {
  json::Json object = json::Json::object();
  object["stage"] = toString(stage);
  object["outcome"] = toString(outcome);
  object["fieldCount"] = fieldCount;
  object["plannedCount"] = plannedCount;
  object["hasFrame"] = hasFrame;
  json::put(object, "errorKind", errorKind);
  json::put(object, "errorCode", errorCode);
  json::put(object, "javaScriptLine", javaScriptLine);
  json::put(object, "javaScriptColumn", javaScriptColumn);
  return object;
}

Diagnostic Diagnostic::fromJson(const json::Json& value) {
  const auto& object = json::expectObject(value);
  Diagnostic record;
  const auto stageText = json::required<std::string>(object, "stage");
  const auto outcomeText = json::required<std::string>(object, "outcome");
  const auto stage = stageNamed(stageText);
  if (!stage) throw unknownName("stage", stageText);
  const auto outcome = outcomeNamed(outcomeText);
  if (!outcome) throw unknownName("outcome", outcomeText);
  record.stage = *stage;
  record.outcome = *outcome;
  record.fieldCount = json::required<int>(object, "fieldCount");
  record.plannedCount = json::required<int>(object, "plannedCount");
  record.hasFrame = json::required<bool>(object, "hasFrame");
  record.errorKind = json::optional<std::string>(object, "errorKind");
  record.errorCode = json::optional<std::int64_t>(object, "errorCode");
  record.javaScriptLine = json::optional<std::int64_t>(object, "javaScriptLine");
  record.javaScriptColumn = json::optional<std::int64_t>(object, "javaScriptColumn");
  return record;
}

bool NativePreparationDiagnosticStore::acceptsRunID(const std::string& runID) {
  static const std::regex pattern("^[A-Za-z0-9-]{1,80}$");
  return std::regex_match(runID, pattern);
}

void NativePreparationDiagnosticStore::append(const Diagnostic& record, const std::string& runID) const {
  if (!acceptsRunID(runID)) return;
  files::createDirectories(directory, files::kPrivateFolderMode);
  const auto file = directory / (runID + ".json");
  std::vector<Diagnostic> records;
  try {
    if (auto text = files::readFileIfExists(file)) records = json::decodeText<std::vector<Diagnostic>>(*text);
  } catch (...) {
    records.clear();  // a damaged run file starts again
  }
  records.push_back(record);
  const auto kept = static_cast<std::size_t>(std::clamp(limit, 1, kMostRecordsPerRun));
  if (records.size() > kept) records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kept));
  // Keys in the record's own order, without pretty-printing.
  json::OrderedJson array = json::OrderedJson::array();
  for (const auto& each : records) {
    json::OrderedJson object = json::OrderedJson::object();
    for (const char* key : {"stage", "outcome", "fieldCount", "plannedCount", "hasFrame", "errorKind", "errorCode",
                            "javaScriptLine", "javaScriptColumn"}) {
      const json::Json written = each.toJson();
      if (auto found = written.find(key); found != written.end()) object[key] = *found;
    }
    array.push_back(std::move(object));
  }
  files::writeAtomically(file, array.dump(), files::kPrivateFileMode);
}

}  // namespace tavix
