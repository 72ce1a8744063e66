// The Gmail client: the classified inbox, the verification switch and the resolution of one
// verification e-mail, all from the local service.
#include "service/desktop_service.h"

namespace tavix {

namespace {

// Reply of the verification switch.
struct GmailVerificationSettings {
  bool verificationAvailable = false;
  static GmailVerificationSettings fromJson(const json::Json& object) {
    return {json::required<bool>(object, "verification_available")};
  }
};

}  // namespace

Task<void> DesktopService::refreshGmailInbox() {
  if (isGmailLoading.get()) co_return;
  auto self = shared_from_this();
  isGmailLoading = true;
  try {
    GmailInbox inbox = co_await request<GmailInbox>("/api/gmail/inbox");
    gmailInbox = std::move(inbox);
    gmailMessage = std::nullopt;
  } catch (const std::exception& error) {
    gmailMessage = std::string(error.what());
  }
  isGmailLoading = false;
}

Task<void> DesktopService::setGmailVerification(bool enabled, std::string recipient) {
  auto self = shared_from_this();
  json::Json body = json::Json::object();
  body["enabled"] = enabled;
  body["recipient"] = recipient;
  const auto settings =
      co_await request<GmailVerificationSettings>("/api/gmail/verification/settings", "POST", std::move(body));
  if (gmailInbox.get()) {
    GmailInbox inbox = *gmailInbox.get();
    inbox.connection.verificationAvailable = settings.verificationAvailable;
    gmailInbox = std::move(inbox);
  }
}

Task<json::Json> DesktopService::resolveGmailVerification(std::string expectedURL, std::string recipient,
                                                          std::optional<std::string> messageID,
                                                          std::optional<double> requestedAfterSeconds,
                                                          bool listChoices) {
  auto self = shared_from_this();
  json::Json body = json::Json::object();
  body["expected_url"] = expectedURL;
  body["recipient"] = recipient;
  if (messageID) body["message_id"] = *messageID;
  if (requestedAfterSeconds) body["requested_after"] = *requestedAfterSeconds;
  if (listChoices) body["list_choices"] = true;
  const json::Json reply =
      co_await request<json::Json>("/api/gmail/verification/resolve", "POST", std::move(body));
  (void)json::required<bool>(json::expectObject(reply), "found");  // the one member every reply has
  co_return reply;
}

}  // namespace tavix
