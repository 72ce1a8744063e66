// Every record read from the wire of the two services: the first byte of the input picks the
// record, the rest is the reply body.
#include <array>
#include <string>

#include "cloud/hosted_auth_records.h"
#include "fuzz_support.h"
#include "model/policy_mode.h"
#include "model/wire_agent.h"
#include "model/wire_assist.h"
#include "model/wire_queue.h"
#include "model/wire_review.h"
#include "service/service_records.h"

namespace tavix {
namespace {

using Reader = void (*)(std::string_view body);

template <class T>
void record(std::string_view body) {
  if (const auto value = fuzz::parsed(body)) fuzz::decodeAndRoundTrip<T>(*value);
}

// The readers of refused cloud replies never fail, whatever the body.
void accountFailure(std::string_view body) {
  const auto failure = HostedAccountFailure::fromReply(401, body);
  fuzz::require(!failure.message().empty(), "a refused reply without a message");
}
void serviceFailure(std::string_view body) { (void)HostedServiceFailure::readLeniently(body); }

// The order is the corpus's: a seed's first byte is its record's index here.
constexpr std::array<Reader, 26> kReaders = {
    record<ProfileSummary>,        record<PipelineStats>,         record<BootstrapResponse>,
    record<JobResponse>,           record<DeleteJobResponse>,     record<DeleteAllJobsResponse>,
    record<ScoreBatchResponse>,    record<EmbeddedBrowserControl>, record<EmbeddedApprovedValue>,
    record<EmbeddedBrowserSnapshot>, record<EmbeddedBrowserAction>, record<EmbeddedBrowserDecision>,
    record<BrowserReviewRun>,      record<BrowserReviewList>,     record<VisualProposalResponse>,
    record<PolicyMode>,            record<ServiceAck>,            record<GeographyReply>,
    record<AllowedSourcesReply>,   record<UploadChoice>,          record<HostedAuthTokens>,
    record<HostedSignUpResult>,    record<HostedResendResult>,    record<HostedDeleteResult>,
    accountFailure,                serviceFailure,
};

}  // namespace
}  // namespace tavix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  tavix::kReaders[data[0] % tavix::kReaders.size()](tavix::fuzz::textOf(data + 1, size - 1));
  return 0;
}
