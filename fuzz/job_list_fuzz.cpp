// The job list as the local service and the cloud send it: a list of jobs, and the bootstrap reply
// that carries one.
#include "fuzz_support.h"
#include "model/job.h"
#include "model/wire_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  const auto value = fuzz::parsed(fuzz::textOf(data, size));
  if (!value) return 0;
  fuzz::decodeAndRoundTrip<std::vector<Job>>(*value);
  fuzz::decodeAndRoundTrip<BootstrapResponse>(*value);
  return 0;
}
