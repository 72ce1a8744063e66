// The cloud catalog's two requests, made through the authenticated cloud request.
#include <glib.h>

#include <cstring>
#include <memory>

#include "cloud/desktop_service_error.h"
#include "service/cloud_account.h"

namespace tavix {

namespace {

// The longest catalog-search address sent as a GET; longer criteria travel in a POST body.
constexpr std::size_t kLongestSearchAddress = 7500;

void requireSession(const CloudAccount& account) {
  if (!account.configured() || !account.connected()) {
    throw DesktopServiceError::backendUnavailable("Sign in to search Latest Jobs.");
  }
}

// The query value as it travels: percent-encoded, "+" included.
std::size_t encodedLength(const std::string& value) {
  std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(value.c_str(), nullptr, FALSE), &g_free);
  return std::char_traits<char>::length(escaped.get());
}

}  // namespace

Task<json::Json> CloudAccount::catalogSearch(json::Json criteria) {
  requireSession(*this);
  // nlohmann's object keeps its keys sorted, so equal criteria always give the same text.
  const std::string text = criteria.dump();
  const std::string base = cloudAIURL().value_or("");
  const std::size_t address = base.size() + std::strlen("v1/jobs/catalog-search?criteria=") + encodedLength(text);
  const std::string path = "v1/jobs/catalog-search";
  if (address > kLongestSearchAddress) co_return co_await request(path, "POST", std::move(criteria), QueryItems());
  QueryItems query;
  query.emplace_back("criteria", text);
  co_return co_await request(path, "GET", std::nullopt, std::move(query));
}

Task<json::Json> CloudAccount::catalogPolicy() {
  requireSession(*this);
  co_return co_await request(std::string("v1/jobs/search-policy"), "GET", std::nullopt, QueryItems());
}

}  // namespace tavix
