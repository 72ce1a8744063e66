// Tests that every job of the demo queue opens on its fixture job site: the process's website
// data stores, once given the fixture server's proxy as a development run gives it, load each
// job's application address under its real host name and get the job's own page.
#include <glib.h>
#include <gmock/gmock.h>

#include "browser/website_data_store.h"
#include "browser_test_support.h"

namespace tavix::testing {
namespace {

struct DemoJob {
  std::string id;
  std::string targetUrl;
  std::string title;
};

// The demo queue as the Corvane stand-in hands it out.
std::vector<DemoJob> demoJobs() {
  const std::string source = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/src";
  const std::string program =
      "import json, sys\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "from corvane.demo import DEMO_JOBS\n"
      "print(json.dumps([[j['id'], j['target_url'], j['title']] for j in DEMO_JOBS]))\n";
  const char* argv[] = {"python3", "-c", program.c_str(), source.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                &out, nullptr, &status, &error);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
    g_clear_error(&error);
    g_free(out);
    throw std::runtime_error("cannot read the demo queue");
  }
  const json rows = json::parse(out);
  g_free(out);
  std::vector<DemoJob> jobs;
  for (const auto& row : rows) jobs.push_back({row.at(0), row.at(1), row.at(2)});
  return jobs;
}

std::string hostOf(const std::string& url) {
  const auto start = url.find("://") + 3;
  return url.substr(start, url.find('/', start) - start);
}

class DemoSites : public BrowserFixture {};

// Tests that each demo job's application address answers 200 with a page about that job, reached
// through the proxy under the job site's host. The two process stores take turns: one is made
// before the proxy is set and one after, and both must use it.
TEST_F(DemoSites, EveryDemoJobOpensItsApplicationPage) {
  const auto jobs = demoJobs();
  ASSERT_FALSE(jobs.empty());
  const auto madeBefore = WebsiteDataStore::nonPersistent();
  WebsiteDataStore::setHttpProxy(server_.proxyUri());
  const auto madeAfter = WebsiteDataStore::defaultStore();

  for (std::size_t index = 0; index < jobs.size(); ++index) {
    const DemoJob& job = jobs[index];
    SCOPED_TRACE(job.id + " " + job.targetUrl);
    ASSERT_EQ(job.targetUrl.rfind("http://", 0), 0u) << "the fixture proxy speaks plain HTTP only";
    auto tab = BrowserModel::create(service_, fakes_->dependencies(), index % 2 == 0 ? madeBefore : madeAfter);
    show(tab);
    const std::size_t requestsBefore = server_.requests().size();
    tab->navigate(job.targetUrl);
    ASSERT_TRUE(waitUntil([&] {
      return !tab->isLoading.get() && tab->webFrames().mainFrame() && webkit_web_view_get_main_resource(tab->webView());
    }));
    WebKitURIResponse* response = webkit_web_resource_get_response(webkit_web_view_get_main_resource(tab->webView()));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(webkit_uri_response_get_status_code(response), 200u);
    const auto& requests = server_.requests();
    EXPECT_TRUE(std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(requestsBefore), requests.end(),
                            [&](const FixtureServer::Request& request) { return request.host == hostOf(job.targetUrl); }));
    const json page = run(tab, "return {title: document.title, fields: document.querySelectorAll('input').length};");
    EXPECT_THAT(page.at("title").get<std::string>(), ::testing::HasSubstr(job.title));
    EXPECT_GT(page.at("fields").get<int>(), 0) << page.dump();
  }
}

// Tests the fixture sites over https: a tab whose context trusts the fixture server's test
// certificate for a host loads that host's page through the proxy's TLS tunnel, while another
// fixture host, not trusted, fails with a certificate error: only the named hosts are trusted.
TEST_F(DemoSites, HttpsReachesOnlyTheHostsTrustingTheTestCertificate) {
  const std::string trusted = "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/";
  const std::string untrusted = "jobs.smartrecruiters.com/";
  std::vector<std::string> refused;
  const gulong watch = g_signal_connect(
      browser_->webView(), "load-failed-with-tls-errors",
      G_CALLBACK(+[](WebKitWebView*, const char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer list) -> gboolean {
        static_cast<std::vector<std::string>*>(list)->push_back(uri);
        return FALSE;
      }),
      &refused);

  load(browser_, secureSite(trusted + "native-widgets.html"));
  EXPECT_EQ(run(browser_, "return [location.protocol, location.host, !!document.getElementById('fos-input')];"),
            json::array({"https:", hostOf("https://" + trusted), true}));
  EXPECT_TRUE(refused.empty());

  browser_->navigate("https://" + untrusted);
  ASSERT_TRUE(waitUntil([&] { return !refused.empty(); })) << "an untrusted host loaded over https";
  EXPECT_THAT(refused.front(), ::testing::StartsWith("https://" + hostOf("https://" + untrusted)));
  g_signal_handler_disconnect(browser_->webView(), watch);
}

// Tests the development run's https: once the process's stores use the proxy and trust its
// certificate for one fixture host, a tab on either store loads that host over https, while a
// fixture host outside the list is still refused for its certificate.
TEST_F(DemoSites, ProcessStoresAcceptTheProxyCertificateOnlyForItsHosts) {
  const std::string trusted = "tavix-test.wd5.myworkdayjobs.com";
  const std::string untrusted = "jobs.smartrecruiters.com";
  const auto madeBefore = WebsiteDataStore::nonPersistent();
  WebsiteDataStore::setHttpProxy(server_.proxyUri());
  WebsiteDataStore::trustProxyCertificate(server_.tlsCertificate(), {trusted});
  const auto madeAfter = WebsiteDataStore::defaultStore();

  for (const auto& store : {madeBefore, madeAfter}) {
    SCOPED_TRACE(store->isPersistent() ? "persistent store" : "non-persistent store");
    auto tab = BrowserModel::create(service_, fakes_->dependencies(), store);
    show(tab);
    std::vector<std::string> refused;
    const gulong watch = g_signal_connect(
        tab->webView(), "load-failed-with-tls-errors",
        G_CALLBACK(+[](WebKitWebView*, const char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer list) -> gboolean {
          static_cast<std::vector<std::string>*>(list)->push_back(uri);
          return FALSE;
        }),
        &refused);

    tab->navigate("https://" + trusted + "/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/");
    ASSERT_TRUE(waitUntil([&] {
      return !refused.empty() || (!tab->isLoading.get() && tab->webFrames().mainFrame() &&
                                  webkit_web_view_get_main_resource(tab->webView()));
    }));
    ASSERT_TRUE(refused.empty()) << refused.front();
    EXPECT_EQ(run(tab, "return location.protocol + '//' + location.host;"), "https://" + trusted);

    tab->navigate("https://" + untrusted + "/");
    ASSERT_TRUE(waitUntil([&] { return !refused.empty(); })) << "an untrusted host loaded over https";
    EXPECT_THAT(refused.front(), ::testing::StartsWith("https://" + untrusted));
    g_signal_handler_disconnect(tab->webView(), watch);
  }
}

// Tests that the Workday tenant opened again shows what the signed-in applicant saved of the
// application, as a real tenant shows a saved application, from its first step: the saved source
// row of the two-level prompt and the typed city. Another applicant signed in sees an empty step.
TEST_F(DemoSites, ATenantOpenedAgainShowsTheApplicationTheApplicantSaved) {
  constexpr const char* kTenant = "tavix-test.wd5.myworkdayjobs.com";
  const std::string url = secureSite("tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/");
  server_.sites().addAccount(kTenant, "noor.haddad@example.net", "Cedar-Harbor-73");
  server_.sites().addAccount(kTenant, "ines.moreau@example.org", "Birch-Meadow-19");
  const auto shown = [&] {
    load(browser_, url);
    EXPECT_TRUE(waitUntil([&] { return run(browser_, "return !!document.querySelector('input[name=source]');") == true; }))
        << "the tenant did not draw its first step";
    return run(browser_, "return [document.querySelector('input[name=source]').value,"
                         " document.getElementById('addressSection_city').value];");
  };
  load(browser_, url);
  run(browser_, R"JS(
    const post = (path, body) => fetch(`/__fixture/${path}`, {method: 'POST', headers: {'Content-Type': 'application/json'},
                                                               body: JSON.stringify(body)});
    await post('sign-in', {email: 'noor.haddad@example.net', password: 'Cedar-Harbor-73'});
    await post('steps', {application: 'R-20001', step: 'My Information', requires_sign_in: true,
                         values: {source: 'Job Board > Indeed', addressSection_city: 'Pocatello'}});
    return true;)JS");
  EXPECT_EQ(shown(), json({"Job Board > Indeed", "Pocatello"}));
  run(browser_, R"JS(
    await fetch('/__fixture/sign-out', {method: 'POST'});
    await fetch('/__fixture/sign-in', {method: 'POST', headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({email: 'ines.moreau@example.org', password: 'Birch-Meadow-19'})});
    return true;)JS");
  EXPECT_EQ(shown(), json({"", ""}));
}

}  // namespace
}  // namespace tavix::testing
