// Workday tenant pages: the page test (the experience-step inspection is the agent's,
// agent/agent_workday.cpp).
#include "browser/browser_model.h"
#include "sites/url_rules.h"

namespace tavix {

bool BrowserModel::isWorkdayApplication() const {
  const char* uri = webkit_web_view_get_uri(webView_);
  if (uri == nullptr) return false;
  const auto host = url_rules::lowerCasedHost(uri);
  return host && url_rules::isWorkdayTenantHost(*host);
}

}  // namespace tavix
