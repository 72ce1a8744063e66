// The cloud account the local service client uses in the application: the shared account object.
#include <sigc++/sigc++.h>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "service/cloud_account.h"

namespace tavix {

namespace {

// Adapts the shared account model to the CloudAccount interface by forwarding calls and reading
// its published values at the time of the call, with no state of its own. Connection changes reach
// the caller through a handle that ends the subscription when released. The two factory functions
// at the end give either one process-wide adapter or a new one around a given model.
class HostedCloudAccount final : public CloudAccount {
 public:
  explicit HostedCloudAccount(HostedAccountModel& model) : model_(model) {}

  bool configured() const override { return model_.configured.get(); }
  bool connected() const override { return model_.connected.get(); }
  bool sessionChecked() const override { return model_.sessionChecked.get(); }
  std::string sessionRevision() const override { return model_.sessionRevision.get(); }
  std::optional<std::string> cloudAIURL() const override { return model_.cloudAIURL(); }
  std::optional<std::string> accountSubject() const override { return model_.accountSubject(); }

  Task<void> restore() override { return model_.restore(); }
  Task<std::string> accessTokenForLocalService() override { return model_.accessTokenForLocalService(); }
  Task<json::Json> request(std::string path, std::string method, std::optional<json::Json> body,
                           QueryItems queryItems) override {
    return model_.request<json::Json>(std::move(path), std::move(method), std::move(body), std::move(queryItems));
  }

  Task<CatalogSearchPage> catalogSearch(json::Json criteria) override {
    return model_.catalogSearch(std::move(criteria));
  }
  Task<CatalogSearchPolicy> catalogPolicy() override { return model_.catalogPolicy(); }

  Task<CloudDocumentData> documentData(std::string jobID, bool baseResume, std::optional<std::string> etag) override {
    // The reply is awaited here, not just forwarded, because its fields are repacked into the
    // interface's own type.
    const auto reply = co_await model_.documentData(std::move(jobID), baseResume, std::move(etag));
    co_return CloudDocumentData{reply.data, reply.etag};
  }

  std::shared_ptr<void> observeConnected(std::function<void(bool)> onChange) override {
    // The published value announces each assignment before it is stored, with the new value.
    auto connection = std::make_shared<sigc::connection>(
        model_.connected.willChange().connect([onChange = std::move(onChange)](const bool& value) { onChange(value); }));
    // The deleter disconnects the signal, so the subscription lasts until the last copy of this
    // handle is gone. A caller that drops the result at once hears nothing. The integer merely
    // gives the handle a non-null pointer.
    return std::shared_ptr<void>(new int(0), [connection](int* p) {
      connection->disconnect();
      delete p;
    });
  }

 private:
  // Not owned: the model must outlive the adapter.
  HostedAccountModel& model_;
};

}  // namespace

// The default for accounts that do not override it. The co_return after the throw is never reached
// but makes this a coroutine, so the error arrives through the task.
Task<CloudDocumentData> CloudAccount::documentData(std::string, bool, std::optional<std::string>) {
  throw DesktopServiceError::backendUnavailable("Sign in to load your résumé.");
  co_return CloudDocumentData{};
}

std::shared_ptr<CloudAccount> hostedCloudAccount() {
  // A function-local static is created on the first call, once even with several threads, and
  // later calls share it.
  static const auto account = std::make_shared<HostedCloudAccount>(HostedAccountModel::shared());
  return account;
}

std::shared_ptr<CloudAccount> hostedCloudAccount(HostedAccountModel& model) {
  return std::make_shared<HostedCloudAccount>(model);
}

}  // namespace tavix
