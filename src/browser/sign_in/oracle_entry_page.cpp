#include "browser/sign_in/oracle_entry_page.h"

#include "browser/agent/application_page_recovery.h"
#include "browser/page_calls.h"
#include "cloud/desktop_service_error.h"

namespace tavix::OracleApplicationEntry {

Task<OracleEntryState> inspect(WebFrames& frames, std::optional<FrameInfo> frame) {
  json::Json arguments = json::Json::object();
  arguments["operation"] = std::string("inspect");
  const json::Json result = co_await site_pages::call(frames, std::move(frame), script(), std::move(arguments));
  if (result.is_null()) throw DesktopServiceError::invalidResponse();
  co_return OracleEntryState::fromJson(result);
}

Task<bool> advance(WebFrames& frames, OracleEntryState state, std::string email, bool allowTerms,
                   std::optional<std::string> code, std::optional<FrameInfo> frame) {
  json::Json arguments = json::Json::object();
  arguments["operation"] = std::string(code ? "code" : "email");
  arguments["observationID"] = state.id;
  arguments["expectedURL"] = state.url;
  arguments["email"] = std::move(email);
  arguments["allowTerms"] = allowTerms;
  arguments["code"] = code.value_or(std::string());
  const json::Json result = co_await site_pages::call(frames, std::move(frame), script(), std::move(arguments));
  co_return result.is_boolean() && result.get<bool>();
}

Task<bool> dismissCookieNotice(WebFrames& frames, std::optional<FrameInfo> frame) {
  return ApplicationPageRecovery::dismissCookieNotice(frames, std::move(frame));
}

}  // namespace tavix::OracleApplicationEntry
