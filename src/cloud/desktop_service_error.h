#pragma once

#include <stdexcept>
#include <string>

namespace tavix {

// The error of plain failures: a sentence for the user and nothing else. The local service client
// raises it for the local service's failures, and the cloud session for its own failures that are
// not refusals of the cloud service. It lives with the cloud session because the local service
// client builds on the cloud session, not the other way round. what() is the description shown.
class DesktopServiceError : public std::runtime_error {
 public:
  enum class Kind {
    backendUnavailable,  // a service is not reachable or did not start
    server,              // a message a service sent, or one made for a refused operation
    invalidResponse,     // a reply that did not have the expected form
  };

  [[nodiscard]] static DesktopServiceError backendUnavailable(std::string message) {
    return DesktopServiceError(Kind::backendUnavailable, std::move(message));
  }
  [[nodiscard]] static DesktopServiceError server(std::string message) {
    return DesktopServiceError(Kind::server, std::move(message));
  }
  [[nodiscard]] static DesktopServiceError invalidResponse() {
    return DesktopServiceError(Kind::invalidResponse, kInvalidResponseMessage);
  }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  // The description: the message of backendUnavailable and server, the fixed text of invalidResponse.
  [[nodiscard]] std::string message() const { return what(); }

  static constexpr const char* kInvalidResponseMessage = "The local service returned an invalid response.";

 private:
  DesktopServiceError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}
  Kind kind_;
};

}  // namespace tavix
