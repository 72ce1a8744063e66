#include "app/service_options.h"

#include "sites/location_choice.h"

namespace tavix {

DesktopServiceOptions applicationServiceOptions() {
  DesktopServiceOptions options;
  options.reviewedFields = [](std::vector<PlannedField> fields) {
    return ApplicationLocationChoice::reviewedFields(fields);
  };
  return options;
}

}  // namespace tavix
