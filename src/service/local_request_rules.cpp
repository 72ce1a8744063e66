/*
 * Stateless rules that look at a local request's path, at one flag in its body, and at the body of
 * a refused reply. Paths are compared whole, so one with a query string or a trailing slash
 * matches no entry and gets the default.
 */
#include "service/local_request_rules.h"

#include <array>

namespace tavix {

std::optional<std::string> cloudRoutedPath(std::string_view path) {
  static constexpr std::array<std::string_view, 3> kRouted = {
      "/api/context", "/api/context/answers/save", "/api/context/reviewed-choices/save"};
  for (const auto routed : kRouted) {
    // Only "/api/" is cut off: "/api/context/answers/save" becomes "v1/context/answers/save".
    if (path == routed) return "v1/" + std::string(path.substr(std::string_view("/api/").size()));
  }
  return std::nullopt;
}

std::chrono::milliseconds localRequestTimeout(std::string_view path, const json::Json* body) {
  using std::chrono::seconds;
  if (path == "/api/automation/embedded/decide") return seconds(660);
  if (path == "/api/assist/plan") {
    if (body && body->is_object()) {
      const auto reuse = body->find("reuse_context");
      // A null body, a body that is not an object, or a flag that is not the boolean true gets the
      // 180 s below.
      if (reuse != body->end() && reuse->is_boolean() && reuse->get<bool>()) return seconds(45);
    }
    return seconds(180);
  }
  if (path == "/api/assist/visual-proposal") return seconds(180);
  if (path == "/api/jobs/gpt-search") return seconds(160);
  if (path == "/api/companies") return seconds(60);
  return seconds(30);
}

std::string localServiceErrorMessage(int status, std::string_view body) {
  try {
    const auto value = json::parse(body);
    if (value.is_object()) {
      const auto error = value.find("error");
      if (error != value.end() && error->is_string()) return error->get<std::string>();
    }
  } catch (const std::exception&) {
    // Not JSON: the generic message below.
  }
  return "Local service error " + std::to_string(status);
}

}  // namespace tavix
