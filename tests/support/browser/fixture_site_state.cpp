#include "support/browser/fixture_site_state.h"

#include "support/browser/fixture_places.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace tavix::testing {

namespace {

using nlohmann::json;
using Clock = std::chrono::system_clock;

std::string rfc3339(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string digest(const std::string& text) {
  gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string result = sum;
  g_free(sum);
  return result;
}

std::string randomToken(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string token;
  for (std::size_t i = 0; i < length; ++i) token += kAlphabet[g_random_int_range(0, sizeof kAlphabet - 1)];
  return token;
}

std::string randomCode() {
  std::string code;
  for (int i = 0; i < 6; ++i) code += static_cast<char>('0' + g_random_int_range(0, 10));
  return code;
}

std::string messageId() {
  gchar* id = g_uuid_string_random();
  std::string result = id;
  g_free(id);
  return result;
}

bool plausibleEmail(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos &&
         email.find_first_of(" \t\r\n<>\"") == std::string::npos && email.size() <= 254;
}

// The password rules the sites show beside their account forms, each with what it asks.
std::vector<std::string> unmetPasswordRules(const std::string& password) {
  std::vector<std::string> unmet;
  const auto any = [&](int (*test)(int)) {
    return std::any_of(password.begin(), password.end(), [&](unsigned char c) { return test(c) != 0; });
  };
  if (!any(&islower)) unmet.emplace_back("A lowercase character");
  if (!any(&isupper)) unmet.emplace_back("An uppercase character");
  if (!any(&isdigit)) unmet.emplace_back("A numeric character");
  if (!any(&ispunct)) unmet.emplace_back("A special character");
  if (password.size() < 8) unmet.emplace_back("Minimum of 8 characters");
  return unmet;
}

// A same-site path (no scheme, no "//" start, no backslash) or empty.
bool sitePath(const std::string& path) {
  return path.empty() || (path.front() == '/' && !path.starts_with("//") && path.find('\\') == std::string::npos &&
                          path.find_first_of("\r\n") == std::string::npos);
}

FixtureSites::Response jsonResponse(int status, const json& body) {
  FixtureSites::Response response;
  response.status = status;
  response.body = body.dump();
  return response;
}

FixtureSites::Response badRequest(const std::string& message) { return jsonResponse(400, {{"error", message}}); }

FixtureSites::Response page(int status, const std::string& title, const std::string& message) {
  FixtureSites::Response response;
  response.status = status;
  response.contentType = "text/html; charset=utf-8";
  response.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><main><h1>" +
                  title + "</h1><p>" + message + "</p></main></body></html>";
  return response;
}

// A text field of the body: a string, or none when absent or of another kind.
std::optional<std::string> text(const json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The locale and tenant that start a site path ("/en-US/careers/job/..." -> "/en-US/careers").
std::string tenantPrefix(const std::string& path) {
  std::vector<std::string> segments;
  std::stringstream in(path);
  for (std::string segment; std::getline(in, segment, '/');) {
    if (!segment.empty()) segments.push_back(segment);
  }
  if (segments.empty()) return "";
  const bool locale = segments[0].size() == 5 && segments[0][2] == '-';
  if (locale && segments.size() < 2) return "";
  return locale ? "/" + segments[0] + "/" + segments[1] : "/" + segments[0];
}

// The token of an activation path "/[locale/]tenant/activate/<token>", or empty.
std::string activationToken(const std::string& path) {
  const auto mark = path.find("/activate/");
  if (mark == std::string::npos) return "";
  const std::string token = path.substr(mark + 10);
  if (token.empty() || token.find('/') != std::string::npos) return "";
  return token;
}

// A kept file's text as JSON (discarded when it is none), or nothing when there is no such file.
std::optional<json> readKept(const std::filesystem::path& file) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (file.empty() || !g_file_get_contents(file.c_str(), &contents, &length, nullptr)) return std::nullopt;
  json saved = json::parse(std::string(contents, length), nullptr, false);
  g_free(contents);
  return saved;
}

// Moves a kept file the sites cannot read beside itself, unchanged, and says so: the host starts
// without `what` (the accounts, the applications in progress).
void setAside(const std::filesystem::path& file, const std::string& whose, const char* what) {
  std::filesystem::path aside = file;
  aside += ".unreadable-" + std::to_string(Clock::to_time_t(Clock::now()));
  std::error_code error;
  std::filesystem::rename(file, aside, error);
  g_printerr("fixture sites: %s could not be read; the site starts without %s and the file was kept as %s\n",
             whose.c_str(), what, (error ? file : aside).c_str());
}

// Writes `saved` to `file` whole (a file of the user's alone), or says why it could not.
void keep(const std::filesystem::path& file, const json& saved, const std::string& whose) {
  const std::string text = saved.dump(1) + "\n";
  GError* error = nullptr;
  if (g_mkdir_with_parents(file.parent_path().c_str(), 0700) != 0 ||
      !g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    g_printerr("fixture sites: cannot keep %s in %s: %s\n", whose.c_str(), file.c_str(),
               error ? error->message : g_strerror(errno));
    g_clear_error(&error);
  }
}

}  // namespace

FixtureSites::FixtureSites(std::filesystem::path siteKit, std::filesystem::path mailSpool,
                           std::filesystem::path stateFolder)
    : siteKit_(std::move(siteKit)),
      mailSpool_(std::move(mailSpool)),
      stateFolder_(std::move(stateFolder)),
      placesWarmUp_([] {
        try {
          (void)FixturePlaces::installed();
        } catch (const std::exception&) {
          // A missing catalogue is said by the request that needs it.
        }
      }) {
  // The hosts that kept accounts list them from the start, as a site's members are there when it opens.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(stateFolder_, error)) {
    const std::string host = entry.path().filename().string();
    if (!accountsFile(host).empty() && std::filesystem::is_regular_file(accountsFile(host), error)) {
      loadAccounts(host, site(host));
    }
    if (const auto progress = keptFile(host, "applications.json");
        !progress.empty() && std::filesystem::is_regular_file(progress, error)) {
      loadProgress(host, site(host));
    }
  }
}

FixtureSites::Site& FixtureSites::site(const std::string& host) {
  auto [found, added] = sites_.try_emplace(host);
  if (added) {
    found->second.record = {{"host", host},        {"accounts", json::array()}, {"sign_ins", json::array()},
                            {"verifications", json::array()}, {"steps", json::array()},    {"files", json::array()},
                            {"mails", json::array()},     {"refusals", json::array()}, {"submissions", json::array()},
                            {"drafts", json::array()}};
  }
  return found->second;
}

std::filesystem::path FixtureSites::accountsFile(const std::string& host) const { return keptFile(host, "accounts.json"); }

std::filesystem::path FixtureSites::keptFile(const std::string& host, const char* name) const {
  const bool plainName = !host.empty() && host.size() <= 253 && host.front() != '.' && host.find("..") == std::string::npos &&
                         std::all_of(host.begin(), host.end(), [](unsigned char c) {
                           return std::islower(c) || std::isdigit(c) || c == '-' || c == '.';
                         });
  if (stateFolder_.empty() || !plainName) return {};
  return stateFolder_ / host / name;
}

void FixtureSites::loadAccounts(const std::string& host, Site& site) const {
  const std::filesystem::path file = accountsFile(host);
  const std::optional<json> kept = readKept(file);
  if (!kept) return;
  const json& saved = *kept;
  std::vector<Account> accounts;
  bool readable = saved.is_array();
  for (const json& entry : readable ? saved : json::array()) {
    const auto field = [&](const char* key) { return entry.is_object() ? text(entry, key) : std::nullopt; };
    const auto verified = entry.is_object() ? entry.find("verified") : entry.end();
    if (!field("email") || !field("password_sha256") || !field("created_at") || verified == entry.end() ||
        !verified->is_boolean()) {
      readable = false;
      break;
    }
    accounts.push_back(Account{*field("email"), *field("password_sha256"), verified->get<bool>(), *field("created_at")});
  }
  if (!readable) {
    setAside(file, "the accounts of " + host, "accounts");
    return;
  }
  for (Account& account : accounts) {
    site.record["accounts"].push_back(listed(account));
    site.accounts[lowered(account.email)] = std::move(account);
  }
}

void FixtureSites::saveAccounts(const std::string& host, const Site& site) const {
  const std::filesystem::path file = accountsFile(host);
  if (file.empty()) return;
  json saved = json::array();
  for (const auto& [key, account] : site.accounts) {
    saved.push_back({{"email", account.email},
                     {"password_sha256", account.passwordDigest},
                     {"verified", account.verified},
                     {"created_at", account.createdAt}});
  }
  keep(file, saved, "the accounts of " + host);
}

void FixtureSites::loadProgress(const std::string& host, Site& site) const {
  const std::filesystem::path file = keptFile(host, "applications.json");
  const std::optional<json> kept = readKept(file);
  if (!kept) return;
  const json& saved = *kept;
  // account → application → step → an object of values
  const auto objects = [](const json& value, const auto& inner) {
    return value.is_object() && std::all_of(value.begin(), value.end(), inner);
  };
  const bool readable = objects(saved, [&](const json& applications) {
    return objects(applications, [&](const json& steps) {
      return objects(steps, [](const json& values) { return values.is_object(); });
    });
  });
  if (!readable) {
    setAside(file, "the applications in progress of " + host, "applications in progress");
    return;
  }
  site.progress = saved;
}

void FixtureSites::saveProgress(const std::string& host, const Site& site) const {
  const std::filesystem::path file = keptFile(host, "applications.json");
  if (!file.empty()) keep(file, site.progress, "the applications in progress of " + host);
}

json FixtureSites::listed(const Account& account) {
  return {{"email", account.email}, {"verified", account.verified}, {"terms_accepted", true}, {"created_at", account.createdAt}};
}

void FixtureSites::addAccountTo(const std::string& host, Site& site, Account account) {
  site.record["accounts"].push_back(listed(account));
  site.accounts[lowered(account.email)] = std::move(account);
  saveAccounts(host, site);
}

json FixtureSites::record(const std::string& host) const {
  const auto found = sites_.find(host);
  if (found != sites_.end()) return found->second.record;
  return {{"host", host},        {"accounts", json::array()}, {"sign_ins", json::array()},
          {"verifications", json::array()}, {"steps", json::array()},    {"files", json::array()},
          {"mails", json::array()},     {"refusals", json::array()}, {"submissions", json::array()},
                            {"drafts", json::array()}};
}

bool FixtureSites::handles(const std::string& host, const std::string& path) const {
  if (path.starts_with("/__fixture/")) return true;
  const std::string token = activationToken(path);
  if (token.empty()) return false;
  const auto found = sites_.find(host);
  return found != sites_.end() && found->second.tokens.contains(token);
}

std::optional<std::string> FixtureSites::sessionEmail(const Request& request) const {
  const auto found = sessions_.find(request.session);
  if (request.session.empty() || found == sessions_.end() || found->second.first != request.host) return std::nullopt;
  return found->second.second;
}

FixtureSites::Response FixtureSites::refuse(Site& site, int status, const std::string& action, const std::string& reason,
                                            json details) {
  details["action"] = action;
  details["reason"] = reason;
  details["at"] = rfc3339(now());
  details.erase("password");
  details.erase("password_confirmation");
  site.record["refusals"].push_back(details);
  return jsonResponse(status, {{"error", reason}});
}

json FixtureSites::sendMail(Site& site, const Request& request, const std::string& to, const std::string& subject,
                            const std::string& text, Clock::time_point expires, json verification,
                            const std::string& fromName, const std::string& jobUrl) {
  json mail = {{"id", messageId()},
               {"to", to},
               {"from", "no-reply@" + request.host},
               {"subject", subject},
               {"text", text},
               {"sent_at", rfc3339(now())},
               {"expires_at", rfc3339(expires)},
               {"site", request.host},
               {"verification", std::move(verification)}};
  if (!fromName.empty()) mail["from_name"] = fromName;
  if (!jobUrl.empty()) mail["job_url"] = jobUrl;
  site.record["mails"].push_back(mail);
  if (!mailSpool_.empty()) {
    // One write() per line with O_APPEND, so that a reader never sees half a message.
    const std::string line = mail.dump() + "\n";
    const int descriptor = ::open(mailSpool_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0 || ::write(descriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      g_warning("fixture sites: cannot append to the mail spool %s", mailSpool_.c_str());
    }
    if (descriptor >= 0) ::close(descriptor);
  }
  return mail;
}

std::string FixtureSites::activationLink(Site& site, const Request& request, const std::string& email,
                                         const std::string& returnTo, const std::string& confirmPath) {
  std::string token = randomToken(32);
  site.tokens[token] = Token{email, returnTo, now() + kLinkLifetime, confirmPath};
  std::string link = request.origin + tenantPrefix(returnTo) + "/activate/" + token;
  if (!returnTo.empty()) {
    gchar* escaped = g_uri_escape_string(returnTo.c_str(), "/", FALSE);
    link += std::string("?redirect=") + escaped;
    g_free(escaped);
  }
  return link;
}

FixtureSites::Response FixtureSites::handle(const Request& request) {
  Site& here = site(request.host);
  const std::string token = activationToken(request.path);
  if (!request.path.starts_with("/__fixture/") && !token.empty()) return activate(here, request, token);

  const std::string name = request.path.substr(std::string("/__fixture/").size());
  if (request.method == "GET" || request.method == "HEAD") {
    if (name == "record") return jsonResponse(200, here.record);
    if (name == "session") {
      const auto email = sessionEmail(request);
      return jsonResponse(200, {{"email", email ? json(*email) : json(nullptr)}});
    }
    if (name == "places/regions" || name == "places/cities" || name == "places/postal-codes") {
      return places(request, name.substr(std::string("places/").size()));
    }
    if (name == "saved") {
      // The steps the signed-in account saved of an application still in progress.
      const auto application = request.query.find("application");
      const auto email = sessionEmail(request);
      json steps = json::object();
      if (application != request.query.end() && email) {
        const auto account = here.progress.find(lowered(*email));
        if (account != here.progress.end() && account->contains(application->second)) steps = account->at(application->second);
      }
      return jsonResponse(200, {{"steps", steps}});
    }
    if (name == "site.js") {
      std::ifstream in(siteKit_ / "fixture_site.js", std::ios::binary);
      if (!in) return jsonResponse(404, {{"error", "no site kit"}});
      std::stringstream content;
      content << in.rdbuf();
      Response response;
      response.contentType = "text/javascript; charset=utf-8";
      response.body = content.str();
      return response;
    }
    return jsonResponse(404, {{"error", "no such fixture path"}});
  }
  if (request.method != "POST") return jsonResponse(405, {{"error", "method not allowed"}});
  return post(here, request, name);
}

FixtureSites::Response FixtureSites::places(const Request& request, const std::string& list) const {
  const auto query = [&](const char* key) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? std::string() : found->second;
  };
  if (query("country").empty()) return badRequest("country is required");
  std::size_t limit = 20;
  if (const std::string asked = query("limit"); !asked.empty()) {
    limit = std::clamp<std::size_t>(std::strtoul(asked.c_str(), nullptr, 10), 1, 100);
  }
  try {
    const FixturePlaces& known = FixturePlaces::installed();
    if (list == "postal-codes") {
      return jsonResponse(200, known.postalCodes(query("country"), query("region"), query("city"), query("q"), limit));
    }
    return jsonResponse(200, list == "cities" ? known.cities(query("country"), query("region"), query("q"), limit)
                                              : known.regions(query("country"), query("q"), limit));
  } catch (const std::exception& error) {
    return jsonResponse(503, {{"error", error.what()}});
  }
}

FixtureSites::Response FixtureSites::postForm(Site& site, const Request& request, const std::optional<std::string>& signedIn) {
  const auto query = [&](const char* key) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? std::string() : found->second;
  };
  const std::string application = query("application"), then = query("then");
  if (application.empty() || then.empty() || !sitePath(then)) return badRequest("application and a site path then are required");
  GError* error = nullptr;
  GHashTable* fields = g_uri_parse_params(request.body.c_str(), static_cast<gssize>(request.body.size()), "&",
                                          G_URI_PARAMS_WWW_FORM, &error);
  if (!fields) {
    g_clear_error(&error);
    return badRequest("the body is not a form");
  }
  json values = json::object();
  GHashTableIter iterator;
  gpointer key = nullptr, value = nullptr;
  g_hash_table_iter_init(&iterator, fields);
  while (g_hash_table_iter_next(&iterator, &key, &value)) values[static_cast<const char*>(key)] = static_cast<const char*>(value);
  g_hash_table_unref(fields);
  if (site.submitted.contains(application)) {
    refuse(site, 409, "submit", "This application has already been submitted.", {{"application", application}});
    return page(409, "Already submitted", "This application has already been submitted.");
  }
  const json account = signedIn ? json(*signedIn) : json(nullptr);
  const std::string step = query("step").empty() ? "Application" : query("step");
  site.record["steps"].push_back({{"application", application}, {"step", step}, {"account", account}, {"values", values},
                                  {"at", rfc3339(now())}});
  site.submitted[application] = true;
  site.record["submissions"].push_back({{"application", application}, {"account", account}, {"at", rfc3339(now())}});
  Response response;
  response.status = 303;
  response.contentType = "text/plain; charset=utf-8";
  // The confirmation page is told what the site received, as the page's own query.
  response.location = request.origin + then + (then.find('?') == std::string::npos ? "?" : "&") + request.body;
  return response;
}

FixtureSites::Response FixtureSites::activate(Site& site, const Request& request, const std::string& token) {
  const Token link = site.tokens.at(token);
  const auto account = site.accounts.find(lowered(link.email));
  if (now() > link.expires) {
    refuse(site, 410, "activate", "This verification link has expired.", {{"email", link.email}});
    return page(410, "Link expired", "This verification link has expired. Sign in to request a new one.");
  }
  if (account == site.accounts.end()) return page(404, "Link not valid", "This verification link is not valid.");
  if (!account->second.verified) {
    account->second.verified = true;
    for (auto& entry : site.record["accounts"]) {
      if (lowered(entry["email"].get<std::string>()) == lowered(link.email)) entry["verified"] = true;
    }
    site.record["verifications"].push_back({{"email", link.email}, {"at", rfc3339(now())}});
    saveAccounts(request.host, site);
  }
  Response response;
  response.status = 302;
  response.contentType = "text/plain; charset=utf-8";
  response.location = request.origin + (link.redirect.empty() ? "/" : link.redirect);
  if (!link.confirmPath.empty()) {
    gchar* escaped = g_uri_escape_string(link.redirect.empty() ? "/" : link.redirect.c_str(), "/", FALSE);
    response.location = request.origin + link.confirmPath + "?redirect=" + escaped;
    g_free(escaped);
  }
  return response;
}

void FixtureSites::addAccount(const std::string& host, const std::string& email, const std::string& password) {
  addAccountTo(host, site(host), Account{email, digest(password), true, rfc3339(now())});
}

FixtureSites::Response FixtureSites::signIn(const std::string& host, const std::string& email,
                                            const std::string& method) {
  std::string token = randomToken(40);
  sessions_[token] = {host, email};
  site(host).record["sign_ins"].push_back({{"email", email}, {"method", method}, {"at", rfc3339(now())}});
  Response response = jsonResponse(200, {{"email", email}});
  response.setCookie = std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax";
  return response;
}

FixtureSites::Response FixtureSites::post(Site& site, const Request& request, const std::string& name) {
  static const std::vector<std::string> kActions = {"files",       "sign-out", "accounts", "accounts/resend", "sign-in", "codes",
                                                    "codes/check", "refusals", "steps",    "submit",          "forms",
                                                    "drafts"};
  if (std::find(kActions.begin(), kActions.end(), name) == kActions.end()) {
    return jsonResponse(404, {{"error", "no such fixture path"}});
  }
  const auto signedIn = sessionEmail(request);
  if (name == "files") {
    const auto query = [&](const char* key) {
      const auto found = request.query.find(key);
      return found == request.query.end() ? std::string() : found->second;
    };
    if (query("application").empty() || query("field").empty() || query("name").empty()) {
      return badRequest("application, field and name are required");
    }
    if (request.body.empty()) {
      return refuse(site, 400, "file", "The file is empty.", {{"application", query("application")}, {"field", query("field")}, {"name", query("name")}});
    }
    if (site.submitted.contains(query("application"))) {
      return refuse(site, 409, "file", "This application has already been submitted.", {{"application", query("application")}});
    }
    json file = {{"application", query("application")},
                 {"field", query("field")},
                 {"name", query("name")},
                 {"sha256", digest(request.body)},
                 {"size", request.body.size()},
                 {"account", signedIn ? json(*signedIn) : json(nullptr)},
                 {"at", rfc3339(now())}};
    site.record["files"].push_back(file);
    return jsonResponse(200, file);
  }
  if (name == "sign-out") {
    sessions_.erase(request.session);
    Response response = jsonResponse(200, json::object());
    response.setCookie = std::string(kSessionCookie) + "=; Path=/; Max-Age=0";
    return response;
  }

  if (name == "forms") return postForm(site, request, signedIn);

  const json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return badRequest("the body is not a JSON object");

  if (name == "accounts" || name == "accounts/resend") {
    const auto email = text(body, "email");
    const auto returnTo = text(body, "return_to").value_or("");
    const auto confirmPath = text(body, "confirm_path").value_or("");
    if (!email || !sitePath(returnTo)) return badRequest("email and a site path return_to are required");
    if (!sitePath(confirmPath)) return badRequest("confirm_path must be a site path");
    const std::string address = trimmed(*email);
    const std::string fromName = text(body, "from_name").value_or("");
    const std::string jobUrl = returnTo.empty() ? "" : request.origin + returnTo;
    if (name == "accounts/resend") {
      const auto account = site.accounts.find(lowered(address));
      if (account == site.accounts.end() || account->second.verified) {
        return refuse(site, 409, "resend-verification", "There is no account waiting for verification with this email address.", body);
      }
    } else {
      const auto password = text(body, "password");
      if (!password) return badRequest("password is required");
      if (!plausibleEmail(address)) return refuse(site, 400, "create-account", "Enter a valid email address.", body);
      if (site.accounts.contains(lowered(address))) {
        return refuse(site, 409, "create-account", "An account already exists for this email address.", body);
      }
      const auto unmet = unmetPasswordRules(*password);
      if (!unmet.empty()) {
        std::string reason = "The password does not meet the requirements:";
        for (const auto& rule : unmet) reason += " " + rule + ".";
        return refuse(site, 400, "create-account", reason, body);
      }
      if (const auto confirmation = text(body, "password_confirmation"); confirmation && *confirmation != *password) {
        return refuse(site, 400, "create-account", "The passwords do not match.", body);
      }
      if (body.value("terms", json(false)) != json(true)) {
        return refuse(site, 400, "create-account", "You must accept the terms and conditions.", body);
      }
      addAccountTo(request.host, site, Account{address, digest(*password), false, rfc3339(now())});
    }
    const std::string link = activationLink(site, request, address, returnTo, confirmPath);
    const json mail = sendMail(site, request, address, "Verify your candidate account",
                               "Thank you for creating your candidate account. Verify your email address to activate "
                               "it:\n\n" + link + "\n\nThis link expires in " +
                                   std::to_string(kLinkLifetime.count()) + " minutes.",
                               now() + kLinkLifetime, {{"url", link}}, fromName, jobUrl);
    return jsonResponse(name == "accounts" ? 201 : 200, {{"email", address}, {"mail", mail["id"]}});
  }

  if (name == "sign-in") {
    const auto email = text(body, "email");
    const auto password = text(body, "password");
    if (!email || !password) return badRequest("email and password are required");
    if (site.signInOutage) return refuse(site, 503, "sign-in", *site.signInOutage, body);
    const auto account = site.accounts.find(lowered(trimmed(*email)));
    if (account == site.accounts.end() || account->second.passwordDigest != digest(*password)) {
      return refuse(site, 401, "sign-in", "Wrong email address or password.", body);
    }
    if (!account->second.verified) {
      return refuse(site, 403, "sign-in", "Verify your account before you sign in.", body);
    }
    return signIn(request.host, account->second.email, "password");
  }

  if (name == "codes") {
    const auto email = text(body, "email");
    if (!email) return badRequest("email is required");
    const std::string address = trimmed(*email);
    if (!plausibleEmail(address)) return refuse(site, 400, "send-code", "Enter a valid email address.", body);
    const std::string code = randomCode();
    site.codes[lowered(address)] = Code{code, now() + kCodeLifetime};
    const json mail = sendMail(site, request, address, "Your verification code",
                               "Your one-time verification code is " + code + ". It expires in " +
                                   std::to_string(kCodeLifetime.count()) + " minutes.",
                               now() + kCodeLifetime, {{"code", code}}, text(body, "from_name").value_or(""),
                               text(body, "job_url").value_or(""));
    return jsonResponse(200, {{"email", address}, {"mail", mail["id"]}});
  }

  if (name == "codes/check") {
    const auto email = text(body, "email");
    const auto code = text(body, "code");
    if (!email || !code) return badRequest("email and code are required");
    const std::string address = trimmed(*email);
    const auto sent = site.codes.find(lowered(address));
    if (sent == site.codes.end() || sent->second.code != trimmed(*code)) {
      return refuse(site, 400, "check-code", "The code you entered is incorrect.", body);
    }
    if (now() > sent->second.expires) {
      return refuse(site, 410, "check-code", "The code has expired. Request a new code.", body);
    }
    site.codes.erase(sent);  // a code signs in once
    return signIn(request.host, address, "code");
  }

  const auto application = text(body, "application");
  if (!application || application->empty()) return badRequest("application is required");
  const bool needsAccount = body.value("requires_sign_in", json(false)) == json(true);

  if (name == "refusals") {
    const auto reason = text(body, "reason");
    if (!reason || reason->empty()) return badRequest("reason is required");
    json details = body;
    details.erase("reason");
    return refuse(site, 200, "page", *reason, details);
  }
  if (name == "steps") {
    const auto step = text(body, "step");
    if (!step || step->empty() || !body.contains("values") || !body["values"].is_object()) {
      return badRequest("step and an object of values are required");
    }
    if (needsAccount && !signedIn) return refuse(site, 401, "step", "Sign in to continue.", body);
    if (site.submitted.contains(*application)) {
      return refuse(site, 409, "step", "This application has already been submitted.", body);
    }
    site.record["steps"].push_back({{"application", *application},
                                    {"step", *step},
                                    {"account", signedIn ? json(*signedIn) : json(nullptr)},
                                    {"values", body["values"]},
                                    {"at", rfc3339(now())}});
    if (signedIn) {
      site.progress[lowered(*signedIn)][*application][*step] = body["values"];
      saveProgress(request.host, site);
    }
    return jsonResponse(200, json::object());
  }
  if (name == "drafts") {
    // What a one-page form holds before its submit, as the page would send it.
    const auto step = text(body, "step");
    if (!step || step->empty() || !body.contains("values") || !body["values"].is_object()) {
      return badRequest("step and an object of values are required");
    }
    site.record["drafts"].push_back({{"application", *application}, {"step", *step}, {"values", body["values"]},
                                     {"at", rfc3339(now())}});
    return jsonResponse(200, json::object());
  }
  if (name == "submit") {
    if (needsAccount && !signedIn) return refuse(site, 401, "submit", "Sign in to continue.", body);
    if (site.submitted.contains(*application)) {
      return refuse(site, 409, "submit", "This application has already been submitted.", body);
    }
    site.submitted[*application] = true;
    if (signedIn && site.progress.contains(lowered(*signedIn))) {
      site.progress[lowered(*signedIn)].erase(*application);  // submitted: no longer in progress
      saveProgress(request.host, site);
    }
    site.record["submissions"].push_back({{"application", *application},
                                          {"account", signedIn ? json(*signedIn) : json(nullptr)},
                                          {"at", rfc3339(now())}});
    return jsonResponse(200, {{"confirmation", "Application received"}});
  }
  return jsonResponse(500, {{"error", "unhandled fixture action"}});
}

}  // namespace tavix::testing
