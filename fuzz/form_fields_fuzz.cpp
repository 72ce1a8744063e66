// The scanned form fields: a list of fields, one field and one option.
#include "fuzz_support.h"
#include "model/form_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  const auto value = fuzz::parsed(fuzz::textOf(data, size));
  if (!value) return 0;
  fuzz::decodeAndRoundTrip<std::vector<FormField>>(*value);
  fuzz::decodeAndRoundTrip<FormField>(*value);
  fuzz::decodeAndRoundTrip<FormOption>(*value);
  return 0;
}
