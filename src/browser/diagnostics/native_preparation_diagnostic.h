// Native preparation diagnostics: one small record per stop or step of a preparation (which stage,
// how it ended, the scan and plan counts, whether the form was in a child frame, the error's
// class), appended to one JSON file per preparation run.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/json/json.h"

namespace tavix {

struct NativePreparationDiagnostic {
  enum class Stage { scan, historyStructure, fields, frame, decoding, planning, authentication, flow };
  enum class Outcome { started, succeeded, blocked, failed, timedOut, cancelled };

  // What a record keeps of an error: its class ("decoding", "webkit", "transport", "cancelled" or
  // "other"), its code, and for page-script exceptions the line and column when known.
  struct ErrorFacts {
    std::string kind;
    std::int64_t code = 0;
    std::optional<std::int64_t> javaScriptLine;
    std::optional<std::int64_t> javaScriptColumn;
  };

  Stage stage = Stage::scan;
  Outcome outcome = Outcome::started;
  int fieldCount = 0;
  int plannedCount = 0;
  bool hasFrame = false;
  std::optional<std::string> errorKind;
  std::optional<std::int64_t> errorCode;
  std::optional<std::int64_t> javaScriptLine;
  std::optional<std::int64_t> javaScriptColumn;

  // Negative counts become 0; the line and column are kept only for "webkit" errors and only
  // within 0 to 9,999,999.
  static NativePreparationDiagnostic make(Stage stage, Outcome outcome, int fieldCount, int plannedCount,
                                          bool hasFrame, const std::optional<ErrorFacts>& error);
  // The class and code of a caught error (none for a null pointer).
  static std::optional<ErrorFacts> describe(std::exception_ptr error);

  // The five required keys always, the four optional ones only when present.
  [[nodiscard]] json::Json toJson() const;
  // Throws json::DecodingError for a missing required key, a wrong type, or a stage or outcome
  // outside the lists.
  static NativePreparationDiagnostic fromJson(const json::Json& value);

  bool operator==(const NativePreparationDiagnostic&) const = default;
};

[[nodiscard]] const char* toString(NativePreparationDiagnostic::Stage stage);
[[nodiscard]] const char* toString(NativePreparationDiagnostic::Outcome outcome);
[[nodiscard]] std::optional<NativePreparationDiagnostic::Stage> stageNamed(const std::string& text);
[[nodiscard]] std::optional<NativePreparationDiagnostic::Outcome> outcomeNamed(const std::string& text);

// The run files of one folder: "<run id>.json" holding the run's latest records, oldest first.
struct NativePreparationDiagnosticStore {
  std::filesystem::path directory;
  int limit = 32;

  // Appends the record to the run's file, keeping the last `limit` records (clamped to 1..128).
  // A run id outside [A-Za-z0-9-]{1,80} writes nothing. A damaged file starts again empty. The
  // folder is made 0700, the file written atomically with 0600; failures are thrown as FileError.
  void append(const NativePreparationDiagnostic& record, const std::string& runID) const;
  // Whether `runID` may name a run file.
  [[nodiscard]] static bool acceptsRunID(const std::string& runID);
};

}  // namespace tavix
