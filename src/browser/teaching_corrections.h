// TeachingCorrections: the learning store's capture of a teaching click (learning mode).
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab keeps it for its lifetime. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace tavix {

class TeachingCorrections {
 public:
  virtual ~TeachingCorrections() = default;

  // Records the user's click on the control `label` at page point (x, y) as the correction of the
  // armed event; the corrected event's id, or none when no correction was armed.
  virtual std::optional<std::string> captureTeachingCorrection(const std::string& label, int x, int y) = 0;
};

}  // namespace tavix
