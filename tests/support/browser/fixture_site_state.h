// The fixture job sites' own state and record: what each site host received and what the applicant
// did there, kept the way a real site keeps it, and the e-mail the sites send.
//
// Every site host answers a small JSON API under /__fixture/ (same origin as its pages):
//
//   GET  /__fixture/site.js          the pages' helper script (fixtures/site-kit/fixture_site.js)
//   GET  /__fixture/record           this host's record (below), for tests and hand runs
//   GET  /__fixture/session          {"email": the signed-in address or null}
//   GET  /__fixture/places/regions?country=C&q=Q[&limit=N]   the regions of country C (a name or
//                                    ISO code) whose name starts with Q, in any case: every US state,
//                                    district and territory (fixture_places.h)
//   GET  /__fixture/places/cities?country=C[&region=R]&q=Q[&limit=N]   the cities of C (and R) whose
//                                    name starts with Q, each with its region and country
//   GET  /__fixture/places/postal-codes?country=US[&region=R[&city=T]][&q=Q][&limit=N]   the ZIP
//                                    codes of R (and its town T) that start with Q, every US ZIP code
//                                    known (fixture_places.h)
//   POST /__fixture/accounts         {email, password, password_confirmation?, terms, return_to, from_name?,
//                                    confirm_path?}  creates an unverified account and mails its
//                                    activation link
//   POST /__fixture/accounts/resend  {email, return_to, from_name?, confirm_path?}  mails a new activation link
//   POST /__fixture/sign-in          {email, password}  signs in a verified account (a session cookie)
//   POST /__fixture/sign-out
//   POST /__fixture/codes            {email, application?, from_name?}  mails a six-digit code
//   POST /__fixture/codes/check      {email, code}  signs in with the newest code mailed to email
//   POST /__fixture/steps            {application, step, values (object), requires_sign_in?}
//   POST /__fixture/files?application=A&field=F&name=N   the file's bytes as the body
//   POST /__fixture/refusals         {application, step, field?, reason}  a refusal the page made itself
//   POST /__fixture/submit           {application, requires_sign_in?}  the final submit (once)
//   POST /__fixture/drafts           {application, step, values (object)}  what a one-page form holds
//                                    before its submit, sent by the page when a test asks it to
//   POST /__fixture/forms?application=A&then=P[&step=S]   a page's own form, sent natively
//                                    (application/x-www-form-urlencoded): its fields are recorded
//                                    as the step S ("Application") and the submit of A, and the
//                                    answer is a 303 to the site path P with the fields received as
//                                    its query (a second one is refused)
//   GET  /<locale>/<tenant>/activate/<token>?redirect=<path>   an activation link from a mail: it
//                                    verifies the account and goes to <path>, or, for a link mailed
//                                    with a confirm_path, to <confirm_path>?redirect=<path> (the
//                                    site's "account verified" page, which links back to <path>)
//
// A refused request answers 4xx with {"error": text}, changes nothing but the record's refusals,
// and is listed there (bad JSON or missing fields are answered 400 and not listed). Mail goes to the
// host's record and, when a spool file is named, as one JSON line per message appended with one
// write() to that file (the Corvane stand-in's inbox reads it).
//
// Given a state folder, each host keeps its accounts (address, password digest, verified, created)
// in <state>/<host>/accounts.json, as a real site keeps its members: an account made in one run of
// the sites signs in after they are started again. A file that cannot be read is set aside beside
// itself as accounts.json.unreadable-<time> (said on standard error) and the host starts without
// accounts. An account's applications in progress are kept the same way, in
// <state>/<host>/applications.json: each step it saved, by application and step, until the
// application is submitted; GET /__fixture/saved?application=A answers {"steps": {step: values}}
// for the signed-in account (empty without a session), and a page opened again shows them, as a
// real site shows a saved application. Nothing else outlives the sites' process.
//
// Record of a host: {"host", "accounts": [{email, verified, terms_accepted, created_at}],
// "sign_ins": [{email, method, at}], "verifications": [{email, at}], "steps": [{application, step,
// account, values, at}], "files": [{application, field, name, sha256, size, account, at}], "mails":
// [the mail objects], "refusals": [{action, reason, at, …the request's keys}], "submissions":
// [{application, account, at}], "drafts": [{application, step, values, at}]}. Passwords are never in the record.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace tavix::testing {

class FixtureSites {
 public:
  struct Request {
    std::string host;    // without port
    std::string origin;  // scheme://host[:port] as the page sees it
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::string body;
    std::string session;  // the session cookie's value, empty without one
  };
  struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string location;   // a redirect's target
    std::string setCookie;  // a Set-Cookie header's value
  };

  static constexpr const char* kSessionCookie = "tavix_fixture_session";
  static constexpr std::chrono::minutes kLinkLifetime{30};
  static constexpr std::chrono::minutes kCodeLifetime{10};

  // `siteKit` is the folder holding fixture_site.js; `mailSpool` may be empty (no spool), and so may
  // `stateFolder` (the accounts are the process's only).
  FixtureSites(std::filesystem::path siteKit, std::filesystem::path mailSpool, std::filesystem::path stateFolder = {});

  // True for the paths this state answers (the API and activation links of known tokens).
  [[nodiscard]] bool handles(const std::string& host, const std::string& path) const;
  Response handle(const Request& request);

  [[nodiscard]] nlohmann::json record(const std::string& host) const;
  [[nodiscard]] const std::filesystem::path& mailSpool() const { return mailSpool_; }
  // Moves the sites' clock on, as time passing would (links and codes expire by it).
  void advanceClock(std::chrono::seconds by) { offset_ += by; }
  // While set, every sign-in on `host` fails as a site in trouble answers it: 503 with `reason`,
  // listed among the refusals. None: sign-ins work again.
  void failSignIns(const std::string& host, std::optional<std::string> reason) { site(host).signInOutage = std::move(reason); }
  // A verified account on `host`, as a member who joined before the test (listed among the accounts).
  void addAccount(const std::string& host, const std::string& email, const std::string& password);

 private:
  struct Account {
    std::string email;
    std::string passwordDigest;
    bool verified = false;
    std::string createdAt;
  };
  struct Token {
    std::string email;
    std::string redirect;
    std::chrono::system_clock::time_point expires;
    std::string confirmPath;  // the "account verified" page the link goes to first, or empty
  };
  struct Code {
    std::string code;
    std::chrono::system_clock::time_point expires;
  };
  struct Site {
    nlohmann::json record;
    std::map<std::string, Account> accounts;  // by lower-cased address
    std::map<std::string, Token> tokens;      // activation tokens
    std::map<std::string, Code> codes;        // the newest code per lower-cased address
    std::map<std::string, bool> submitted;    // applications submitted
    // Applications in progress: lower-cased address → application → step → the values it saved.
    nlohmann::json progress = nlohmann::json::object();
    std::optional<std::string> signInOutage;  // why every sign-in fails now, or none
  };

  [[nodiscard]] std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now() + offset_; }
  Site& site(const std::string& host);
  // The file that keeps the accounts of `host`, or empty (no state folder, or a host name that is no
  // plain DNS name).
  [[nodiscard]] std::filesystem::path accountsFile(const std::string& host) const;
  // The file of `name` that `host` keeps in the state folder, or empty (as for the accounts).
  [[nodiscard]] std::filesystem::path keptFile(const std::string& host, const char* name) const;
  // Reads the accounts `host` kept into `site`, at the sites' start.
  void loadAccounts(const std::string& host, Site& site) const;
  void saveAccounts(const std::string& host, const Site& site) const;
  // Reads and writes the applications in progress `host` kept.
  void loadProgress(const std::string& host, Site& site) const;
  void saveProgress(const std::string& host, const Site& site) const;
  void addAccountTo(const std::string& host, Site& site, Account account);
  // An account as the record lists it.
  static nlohmann::json listed(const Account& account);
  std::optional<std::string> sessionEmail(const Request& request) const;
  Response refuse(Site& site, int status, const std::string& action, const std::string& reason, nlohmann::json details);
  nlohmann::json sendMail(Site& site, const Request& request, const std::string& to, const std::string& subject,
                          const std::string& text, std::chrono::system_clock::time_point expires,
                          nlohmann::json verification, const std::string& fromName, const std::string& jobUrl);
  std::string activationLink(Site& site, const Request& request, const std::string& email, const std::string& returnTo,
                             const std::string& confirmPath);
  Response activate(Site& site, const Request& request, const std::string& token);
  // `list`: "regions", "cities" or "postal-codes".
  Response places(const Request& request, const std::string& list) const;
  Response postForm(Site& site, const Request& request, const std::optional<std::string>& signedIn);
  Response post(Site& site, const Request& request, const std::string& name);
  Response signIn(const std::string& host, const std::string& email, const std::string& method);

  std::filesystem::path siteKit_;
  std::filesystem::path mailSpool_;
  std::filesystem::path stateFolder_;
  std::chrono::seconds offset_{0};
  std::map<std::string, Site> sites_;
  std::map<std::string, std::pair<std::string, std::string>> sessions_;  // token -> (host, email)
  // The location catalogue (some 17,000 cities) is read once per process, about a second's work: read
  // here off the main loop when the sites start, so that the first city a page asks for is not
  // answered only after it, while the application under test waits on the same loop.
  std::jthread placesWarmUp_;
};

}  // namespace tavix::testing
