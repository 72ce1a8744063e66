// DiagnosticsRecorder: where the outcome of a failed draft or scan is recorded for the native
// preparation diagnostics.
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab keeps it for its lifetime. Main thread only; never throws.
#pragma once

#include <exception>
#include <string>

namespace tavix {

class BrowserModel;

class DiagnosticsRecorder {
 public:
  virtual ~DiagnosticsRecorder() = default;

  // `stage` is the model's scan stage; `outcome` one of "started", "blocked", "succeeded",
  // "cancelled", "failed" and "timedOut"; `error`, when there is one, tells the record its kind.
  virtual void recordNativeDiagnostic(BrowserModel& model, const std::string& stage, const std::string& outcome,
                                      std::exception_ptr error) noexcept = 0;
};

}  // namespace tavix
