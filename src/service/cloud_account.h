#pragma once
// What the local service client uses of the cloud account: its flags, its session revision, the
// restore of the saved session, the access token handed to the local service, the authenticated
// cloud request, and the changes of its connection. The application's own implementation wraps
// the shared cloud account object (hostedCloudAccount()); tests pass a fake.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/wire_job_search.h"
#include "platform/async/task.h"
#include "platform/json/json.h"

namespace tavix {

class HostedAccountModel;

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// A conditional download of a job's documents: no data means "not modified, keep your copy".
struct CloudDocumentData {
  std::optional<std::string> data;  // the JSON of a DocumentTransferEnvelope
  std::optional<std::string> etag;
};

class CloudAccount {
 public:
  virtual ~CloudAccount() = default;

  // A cloud address is configured.
  [[nodiscard]] virtual bool configured() const = 0;
  // A signed-in cloud session is verified.
  [[nodiscard]] virtual bool connected() const = 0;
  // Something has looked at the saved session already.
  [[nodiscard]] virtual bool sessionChecked() const = 0;
  // Renewed at every sign-in and sign-out; equal texts mean the same session.
  [[nodiscard]] virtual std::string sessionRevision() const = 0;
  // The cloud service's base address, or nullopt without a configuration.
  [[nodiscard]] virtual std::optional<std::string> cloudAIURL() const = 0;
  // The account's subject while connected.
  [[nodiscard]] virtual std::optional<std::string> accountSubject() const = 0;

  // Restores the saved session; never fails towards its caller.
  virtual Task<void> restore() = 0;
  // An access token valid for at least 660 s, renewed first when needed.
  virtual Task<std::string> accessTokenForLocalService() = 0;
  // The authenticated cloud request; the reply's JSON value (null for a "null" body).
  virtual Task<json::Json> request(std::string path, std::string method, std::optional<json::Json> body,
                                   QueryItems queryItems) = 0;

  // One page of the job catalog for the criteria object, and the catalog's search policy, each
  // revalidated with the entity tag of the answer held (HostedAccountModel). "Sign in to search
  // Latest Jobs." without a configured, signed-in account.
  virtual Task<CatalogSearchPage> catalogSearch(json::Json criteria) = 0;
  virtual Task<CatalogSearchPolicy> catalogPolicy() = 0;
  // GET v1/application-documents with the entity tag of the copy held (POST fallback when the
  // service has no GET). Without a session: "Sign in to load your résumé.".
  virtual Task<CloudDocumentData> documentData(std::string jobID, bool baseResume, std::optional<std::string> etag);

  // Calls `onChange` with every later value of `connected` (not the current one). The subscription
  // lasts as long as the returned object.
  [[nodiscard]] virtual std::shared_ptr<void> observeConnected(std::function<void(bool)> onChange) = 0;
};

// The shared cloud account of the process.
[[nodiscard]] std::shared_ptr<CloudAccount> hostedCloudAccount();
// The cloud account of a given account object (one of its own configuration), which must outlive it.
[[nodiscard]] std::shared_ptr<CloudAccount> hostedCloudAccount(HostedAccountModel& model);

}  // namespace tavix
