// A loopback HTTP server for browser tests, serving the files under fixtures/.
//
// It listens on two ports of 127.0.0.1, so that a page from http://127.0.0.1:<port> and a frame
// from http://localhost:<otherPort> are of different origins. It also answers as an HTTP proxy:
// a request for any other host name is served from fixtures/sites/<host>/, so pages load under
// the real host names of job sites without leaving the machine. Started by the constructor on
// free ports and stopped by the destructor; it runs on the main context.
//
// A CONNECT to a fixture site's host on port 443 is answered as a TLS server with a test certificate
// made at first use (tlsCertificate()), so pages load over https too; a web context reaches them
// only after it was told to trust that certificate for the site's host.
//
// Every site host also answers its own small application API under /__fixture/ and keeps its own
// record of what it received (see fixture_site_state.h); tests read it through sites(), a hand run
// at http://<site-host>/__fixture/record. The e-mail the sites send is appended to the mail spool
// named at construction (none: the mail is only in the record).
//
// A path of a job board's host that matches no file is answered from the cloud stand-in's job
// catalog when it is the address of one of its postings (or of that posting's application): the
// family's templates under fixtures/sites/<host>/_catalog/ filled with the posting's facts
// (catalog_postings.h). The catalog is written by standins/cloud/catalog.py at the first such
// request, with the dates of that day; any other path still answers 404.
//
// A file may have a sibling "<name>.headers" with extra response headers, one "Name: value" a line
// (for example a Content-Security-Policy). A test may hold the answers to some paths back, as a
// slow site would, until it releases them.
#pragma once

#include <libsoup/soup.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/browser/catalog_postings.h"
#include "support/browser/fixture_site_state.h"

namespace tavix::testing {

class FixtureServer {
 public:
  struct Request {
    std::string host;  // as asked for, without port
    std::string path;
  };

  // `root` defaults to the repository's fixtures/ folder; `mailSpool` names the file the sites'
  // e-mail is appended to (empty: no spool); `stateFolder` the folder where the sites keep their
  // accounts across runs (empty: they forget them when the server goes).
  explicit FixtureServer(std::filesystem::path root = {}, std::filesystem::path mailSpool = {},
                         std::filesystem::path stateFolder = {});
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;
  ~FixtureServer();

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int otherPort() const { return otherPort_; }
  // http://127.0.0.1:<port><path>, path relative to fixtures/ and starting with '/'.
  [[nodiscard]] std::string url(const std::string& path) const;
  // http://localhost:<otherPort><path>: another origin serving the same files.
  [[nodiscard]] std::string otherOriginUrl(const std::string& path) const;
  // The address to give WebKit as its HTTP proxy.
  [[nodiscard]] std::string proxyUri() const;
  // The certificate the proxy's https tunnels present: self-signed for the host names of every
  // fixture site, made by openssl once per process. Throws when it cannot be made.
  [[nodiscard]] GTlsCertificate* tlsCertificate() const;
  [[nodiscard]] const std::vector<Request>& requests() const { return requests_; }
  // The sites' own state: record(host) is what that site received and what the applicant did there.
  [[nodiscard]] FixtureSites& sites() { return sites_; }
  [[nodiscard]] nlohmann::json record(const std::string& host) const { return sites_.record(host); }
  // Holds the answer to every request whose path contains `pathPart` until releaseHeld().
  void holdResponses(std::string pathPart) { heldPath_ = std::move(pathPart); }
  [[nodiscard]] std::size_t heldCount() const { return held_.size(); }
  // Answers the held requests now and holds no more.
  void releaseHeld();

 private:
  static void onRequest(SoupServer* server, SoupServerMessage* message, const char* path,
                        GHashTable* query, gpointer self);
  void serve(SoupServerMessage* message, const char* path);
  // The catalog posting page `host` answers for `path`, or none; reads the catalog at first use.
  std::optional<std::string> catalogPage(const std::string& host, const std::string& path);
  // Where a request that found nothing belongs when a folder's page, addressed without its trailing
  // slash, linked to it relative to itself: the path under that folder, when it is there.
  std::optional<std::string> underReferringFolder(SoupServerMessage* message, const std::filesystem::path& base,
                                                  const std::string& requestPath) const;
  void serveSiteApi(SoupServerMessage* message, const std::string& host, const std::string& path);
  // Answers a CONNECT: 200 for a fixture site's host on port 443, then TLS on the tunnel; 501 for
  // any other.
  void openTunnel(SoupServerMessage* message);
  static void onTunnelOpened(SoupServerMessage* message, gpointer self);

  std::filesystem::path root_;
  FixtureSites sites_;
  std::optional<CatalogPostings> catalog_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
  int otherPort_ = 0;
  std::vector<Request> requests_;
  std::string heldPath_;
  struct Held {
    SoupServerMessage* message;  // owned reference
    std::string path;
  };
  std::vector<Held> held_;
};

}  // namespace tavix::testing
