// The cloud stand-in's job catalog on the fixture sites: each family's catalog posting is answered
// as a posting page (that the local service's posting reader reads to the catalog's facts) and an
// application, and an address that is no catalog posting is not.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "support/browser/catalog_postings.h"
#include "support/browser/fixture_server.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

struct Answer {
  int status = 0;
  std::string body;
};

// GETs `address` (an absolute http address) through the server's proxy port; the request is sent
// from a thread while the main loop serves it.
Answer proxiedGet(FixtureServer& server, const std::string& address) {
  Answer answer;
  std::atomic<bool> done = false;
  std::thread client([&] {
    GSocketClient* socketClient = g_socket_client_new();
    GSocketConnection* connection =
        g_socket_client_connect_to_host(socketClient, "127.0.0.1", static_cast<guint16>(server.port()), nullptr, nullptr);
    if (connection) {
      const std::string host = address.substr(7, address.find('/', 7) - 7);
      const std::string request = "GET " + address + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
      g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), request.data(), request.size(),
                                nullptr, nullptr, nullptr);
      std::string all;
      char buffer[8192];
      GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
      for (gssize got; (got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0;) all.append(buffer, got);
      if (all.size() > 12) answer.status = std::stoi(all.substr(9, 3));
      const auto bodyStart = all.find("\r\n\r\n");
      if (bodyStart != std::string::npos) answer.body = all.substr(bodyStart + 4);
      g_object_unref(connection);
    }
    g_object_unref(socketClient);
    done = true;
  });
  while (!done) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  client.join();
  return answer;
}

// Runs python3 with `script` on `input` and returns what it printed.
std::string python(const std::string& script, const std::string& input) {
  const std::string folder = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/src";
  const char* argv[] = {"python3", "-c", script.c_str(), folder.c_str(), nullptr};
  GSubprocess* process = g_subprocess_newv(argv, static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                                               G_SUBPROCESS_FLAGS_STDOUT_PIPE), nullptr);
  if (!process) return "";
  char* out = nullptr;
  g_subprocess_communicate_utf8(process, input.c_str(), nullptr, &out, nullptr, nullptr);
  std::string printed = out ? out : "";
  g_free(out);
  g_object_unref(process);
  return printed;
}

// The catalog as the cloud stand-in writes it, read apart from the server.
nlohmann::json catalogPostings(const std::filesystem::path& folder) {
  const std::string file = (folder / "catalog.json").string();
  const char* argv[] = {"python3", TAVIX_SOURCE_DIR "/standins/cloud/catalog.py", "--write-catalog", file.c_str(),
                        nullptr};
  GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr);
  if (process) g_subprocess_wait_check(process, nullptr, nullptr);
  if (process) g_object_unref(process);
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false)["postings"];
}

class CatalogPostingsTest : public TemporaryFolderTest {
 protected:
  CatalogPostingsTest() : TemporaryFolderTest("tavix-catalog-postings") {}
};

// Each family's first catalog posting: its page carries the catalog's facts (read back by the
// posting reader), its application is the family's form, and a number the catalog does not hold,
// another family's address layout or the templates themselves answer 404.
TEST_F(CatalogPostingsTest, EachFamilyServesItsCatalogPostings) {
  struct Case {
    const char* family;
    const char* host;
    const char* application;  // the application's address after the posting's
    std::vector<std::string> questions;
  };
  const Case cases[] = {
      {"Greenhouse", "boards.greenhouse.io", "", {"'first_name'", "'resume'", "'sponsorship'"}},
      {"Lever", "jobs.lever.co", "/apply", {"'name'", "'resume'", "'cards[authorized]'"}},
      {"Ashby", "jobs.ashbyhq.com", "/application", {"'_systemfield_name'", "'_systemfield_resume'", "'authorized'"}},
      {"SmartRecruiters", "jobs.smartrecruiters.com", "/apply", {"'firstName'", "'resume'", "'q-sponsorship'"}},
  };
  const nlohmann::json postings = catalogPostings(root_);
  ASSERT_TRUE(postings.is_array() && !postings.empty());
  const std::string reader =
      "import json, sys; sys.path.insert(0, sys.argv[1]); from corvane import posting; "
      "print(json.dumps(posting.parse(sys.stdin.read())))";
  FixtureServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    nlohmann::json job;
    for (const auto& entry : postings) {
      if (entry["url"].get<std::string>().find(std::string("//") + c.host + "/") != std::string::npos) {
        job = entry;
        break;
      }
    }
    ASSERT_FALSE(job.is_null()) << "the catalog has no posting on " << c.host;
    const std::string url = job["url"];

    const Answer page = proxiedGet(server, url);
    ASSERT_EQ(page.status, 200) << url;
    for (const char* key : {"title", "company", "location", "posted_at"}) {
      EXPECT_NE(page.body.find(job[key].get<std::string>()), std::string::npos) << key;
    }
    const nlohmann::json read = nlohmann::json::parse(python(reader, page.body), nullptr, false);
    ASSERT_TRUE(read.is_object()) << page.body;
    EXPECT_EQ(read.value("title", ""), job["title"]);
    EXPECT_EQ(read.value("company", ""), job["company"]);
    EXPECT_EQ(read.value("location", ""), job["location"]);
    EXPECT_NE(read.value("description", "").find(job["description"].get<std::string>()), std::string::npos)
        << read.dump();

    const Answer application = proxiedGet(server, url + c.application);
    EXPECT_EQ(application.status, 200);
    EXPECT_NE(application.body.find("fixtureSite.flow"), std::string::npos);
    for (const std::string& question : c.questions) EXPECT_NE(application.body.find(question), std::string::npos) << question;
    EXPECT_EQ(application.body.find("{{"), std::string::npos) << "a fact left unfilled";

    const std::string made_up = url.substr(0, url.rfind('/') + 1) + "1";
    EXPECT_EQ(proxiedGet(server, made_up).status, 404) << made_up;
    EXPECT_EQ(proxiedGet(server, made_up + c.application).status, 404) << made_up;
    EXPECT_EQ(proxiedGet(server, url + "/not-a-page").status, 404);
    EXPECT_EQ(proxiedGet(server, std::string("http://") + c.host + "/_catalog/posting.html").status, 404);
    const std::string other = c.host == std::string("jobs.lever.co") ? "boards.greenhouse.io" : "jobs.lever.co";
    EXPECT_EQ(proxiedGet(server, "http://" + other + url.substr(url.find('/', 7))).status, 404) << "on " << other;
  }
}

// A posting's facts reach the page as text: markup in them is escaped in the page and cannot end
// the JSON-LD script, which still carries them as they are.
TEST_F(CatalogPostingsTest, FactsAreEscapedWhereTheyAreWritten) {
  std::filesystem::create_directories(root_ / "jobs.example" / "_catalog");
  std::ofstream(root_ / "jobs.example" / "_catalog" / "posting.html")
      << "<h1>{{title}}</h1><p>{{company}}</p><script type=\"application/ld+json\">{{jsonld}}</script>{{unknown}}";
  const CatalogPostings catalog = CatalogPostings::parse(
      R"({"postings": [{"url": "http://jobs.example/o-brien/42", "title": "R&D <Lead>", "company": "O'Brien </script><b>",
          "location": "Akron, OH", "posted_at": "2026-12-01", "description": "Tools & \"tests\"."}]})");
  const auto page = catalog.page(root_, "jobs.example", "/o-brien/42/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<h1>R&amp;D &lt;Lead&gt;</h1><p>O&#39;Brien &lt;/script&gt;&lt;b&gt;</p>"), std::string::npos) << *page;
  EXPECT_EQ(page->find("</script><b>"), std::string::npos) << *page;
  const auto start = page->find("ld+json\">") + 9;
  const nlohmann::json ld = nlohmann::json::parse(page->substr(start, page->find("</script>", start) - start));
  EXPECT_EQ(ld["hiringOrganization"]["name"], "O'Brien </script><b>");
  EXPECT_EQ(ld["jobLocation"]["address"]["addressLocality"], "Akron");
  EXPECT_EQ(ld["jobLocation"]["address"]["addressRegion"], "OH");
  EXPECT_NE(page->find("{{unknown}}"), std::string::npos);
  EXPECT_FALSE(catalog.page(root_, "jobs.example", "/o-brien/43"));
  EXPECT_FALSE(catalog.page(root_, "jobs.example", "/o-brien/42/apply")) << "no template for it";
}

// A catalog of the wrong shape is refused with what is wrong.
TEST(CatalogPostingsParse, RefusesWhatIsNoCatalog) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"not json", "no JSON object"},
      {R"({"jobs": []})", "no JSON object"},
      {R"({"postings": [{"url": "http://a.example/x/1", "title": "T"}]})", "\"company\""},
      {R"({"postings": [{"url": "nowhere", "title": "T", "company": "C", "location": "L", "posted_at": "D",
           "description": "E"}]})", "no path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)CatalogPostings::parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace tavix::testing
