// PreparationDiagnostics: native preparation diagnostics recorded to the run's file.
// A component of the tab (browser_component.h). The record and its run files are in
// native_preparation_diagnostic.h; the recorder is preparation_diagnostics.cpp.
#pragma once

#include <exception>
#include <string>

#include "browser/browser_component.h"
#include "browser/diagnostics/native_preparation_diagnostic.h"

namespace tavix {

class PreparationDiagnostics : public BrowserComponent {
 public:
  PreparationDiagnostics(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // Builds the record from the scan progress and the error and appends it to the run's file under
  // ~/.corvane/diagnostics/native-preparation when the bundle's TavixWorkdayStructureDiagnostics is
  // true and a run is known. Never fails. The workspace's diagnostics recorder reaches it.
  void recordPreparationDiagnostic(NativePreparationDiagnostic::Stage stage, NativePreparationDiagnostic::Outcome outcome,
                                   std::exception_ptr error = nullptr) noexcept;
  void recordNamedPreparationDiagnostic(const std::string& stage, const std::string& outcome,
                                        std::exception_ptr error) noexcept;
};

}  // namespace tavix
