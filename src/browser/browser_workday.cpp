// Workday tenant pages: the page test (the experience-step inspection is the agent's,
// agent/agent_workday.cpp), and the sites whose history rows are added as Workday's are.
#include "browser/browser_model.h"
#include "scripts/native_widgets.h"
#include "sites/oracle_application_entry.h"
#include "sites/url_rules.h"

namespace tavix {

bool BrowserModel::isWorkdayApplication() const {
  const char* uri = webkit_web_view_get_uri(webView_);
  if (uri == nullptr) return false;
  const auto host = url_rules::lowerCasedHost(uri);
  return host && url_rules::isWorkdayTenantHost(*host);
}

bool BrowserModel::addsHistoryRows() const {
  if (isWorkdayApplication()) return true;
  const char* uri = webkit_web_view_get_uri(webView_);
  if (uri == nullptr) return false;
  const auto host = url_rules::lowerCasedHost(uri);
  const std::string phenom = scripts::phenomCareersHost();
  return (host && !phenom.empty() && *host == phenom) || OracleApplicationEntry::supports(std::string_view(uri));
}

}  // namespace tavix
