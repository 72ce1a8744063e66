// The tab's recorder of native preparation diagnostics, which writes only when the bundle turns
// structure diagnostics on and a run is known.
#include "browser/diagnostics/preparation_diagnostics.h"

#include "browser/browser_model.h"
#include "platform/async/cancellation.h"
#include "platform/bundle/bundle.h"
#include "platform/folders/folders.h"
#include "browser/preparation_state.h"
#include "browser/form/application_form.h"

namespace tavix {

void PreparationDiagnostics::recordPreparationDiagnostic(NativePreparationDiagnostic::Stage stage,
                                                         NativePreparationDiagnostic::Outcome outcome,
                                                         std::exception_ptr error) noexcept {
  using Diagnostic = NativePreparationDiagnostic;
  try {
    const auto record = Diagnostic::make(stage, outcome, form().nativeScanFieldCount,
                                         form().nativeScanPlannedCount, browser().applicationFrame.has_value(),
                                         Diagnostic::describe(error));
    if (!Bundle::main().isTrue("TavixWorkdayStructureDiagnostics") || !preparation().embeddedRunID) return;
    NativePreparationDiagnosticStore store{folders::home() / ".corvane" / "diagnostics" / "native-preparation"};
    store.append(record, *preparation().embeddedRunID);
  } catch (...) {
    // Diagnostics never change the course of the preparation.
  }
}

void PreparationDiagnostics::recordNamedPreparationDiagnostic(const std::string& stage, const std::string& outcome,
                                                              std::exception_ptr error) noexcept {
  using Diagnostic = NativePreparationDiagnostic;
  // The scan layer names its stages; its planning step is "plan".
  auto named = stageNamed(stage == "plan" ? "planning" : stage);
  std::exception_ptr failure = outcome == "cancelled" ? std::make_exception_ptr(CancellationError()) : std::move(error);
  recordPreparationDiagnostic(named.value_or(Diagnostic::Stage::scan),
                              outcomeNamed(outcome).value_or(Diagnostic::Outcome::failed), failure);
}

}  // namespace tavix
