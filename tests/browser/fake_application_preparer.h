// A preparation of a test's own, as the browser's Auto Apply operations, drivers and saved reviews
// take one: each call runs the test's function (which may note where it ran, finish the run or
// fail it).
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "browser/application_preparer.h"

namespace tavix::testing {

class FakeApplicationPreparer final : public ApplicationPreparer {
 public:
  using Prepare = std::function<Task<void>(BrowserModel&, std::optional<BrowserReviewRun>)>;

  explicit FakeApplicationPreparer(Prepare prepare) : prepare_(std::move(prepare)) {}

  Task<void> prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) override {
    return prepare_(model, std::move(resuming));
  }

 private:
  Prepare prepare_;
};

}  // namespace tavix::testing
