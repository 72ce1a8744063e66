// The browser model's own action-stack operations over the embedded preparation driver, as the
// workspace makes them, for the view tests that run the product's operations.
#pragma once

#include <memory>

#include "browser/batch/action_stack_operations.h"
#include "browser/preparation/embedded_application_preparer.h"

namespace tavix::testing {

inline std::shared_ptr<BrowserActionStackOperations> embeddedActionStackOperations() {
  return std::make_shared<BrowserActionStackOperations>(std::make_shared<EmbeddedApplicationPreparer>());
}

}  // namespace tavix::testing
