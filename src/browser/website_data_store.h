// Cookies and site data of a browser and every tab opened from it. In WebKitGTK a website data
// manager belongs to one web context, so a data store is a web context: one for the persistent
// store and one for the non-persistent store per process, each loading the web-process extension.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

namespace tavix {

class WebsiteDataStore {
 public:
  // The persistent store (data under $XDG_DATA_HOME/Tavix/WebsiteData, cache under
  // $XDG_CACHE_HOME/Tavix/WebsiteData, cookies in a SQLite file there), made on first use. Its
  // folders, and the application's data and cache folders, are the user's alone (0700, every file
  // in them 0600); making the store tightens what older builds left open.
  static std::shared_ptr<WebsiteDataStore> defaultStore();
  // The process's one non-persistent store, made on first use.
  static std::shared_ptr<WebsiteDataStore> nonPersistent();
  // A store over a context that has loaded the extension (tests give one that uses the fixture proxy).
  static std::shared_ptr<WebsiteDataStore> make(WebKitWebContext* context, bool persistent);
  // Sends the http and https traffic of the persistent and the non-persistent store, whether made
  // already or later, through `proxyUri`; loopback hosts are reached directly, and plain http pages
  // count as secure contexts, as the https sites the fixtures stand for would. A development run
  // sets it once at start-up to reach the fixture job sites; a real install never does. Main thread.
  static void setHttpProxy(const std::string& proxyUri);
  // Lets both stores, whether made already or later, accept `certificate` for each of `hosts`: the
  // development proxy's own https sites, whose traffic goes only to that loopback proxy. Does
  // nothing unless setHttpProxy was called. Main thread.
  static void trustProxyCertificate(GTlsCertificate* certificate, const std::vector<std::string>& hosts);

  WebsiteDataStore(const WebsiteDataStore&) = delete;
  WebsiteDataStore& operator=(const WebsiteDataStore&) = delete;
  ~WebsiteDataStore();

  [[nodiscard]] WebKitWebContext* context() const { return context_; }
  [[nodiscard]] bool isPersistent() const { return persistent_; }

 private:
  WebsiteDataStore(WebKitWebContext* context, bool persistent);
  WebKitWebContext* context_;  // owned reference
  bool persistent_;
};

}  // namespace tavix
