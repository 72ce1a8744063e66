// The plan of answers for a form: the plan response, one field plan and one planned field.
#include "fuzz_support.h"
#include "model/plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  const auto value = fuzz::parsed(fuzz::textOf(data, size));
  if (!value) return 0;
  fuzz::decodeAndRoundTrip<PlanResponse>(*value);
  fuzz::decodeAndRoundTrip<FieldPlan>(*value);
  fuzz::decodeAndRoundTrip<PlannedField>(*value);
  return 0;
}
