// Tests that a development bundle's proxy setting is taken only as a loopback address, and only
// by a development build.
#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/development_proxy.h"
#include "platform/bundle/bundle.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

struct UriCase {
  const char* text;
  std::optional<std::string> expected;
};

void PrintTo(const UriCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class LoopbackProxyUri : public ::testing::TestWithParam<UriCase> {};

// Tests that only http to 127.0.0.1 or localhost with a port passes, normalised.
TEST_P(LoopbackProxyUri, AcceptsOnlyPlainLoopbackHttp) {
  SCOPED_TRACE(GetParam().text);
  EXPECT_EQ(development_proxy::loopbackProxyUri(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackProxyUri,
    ::testing::Values(UriCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                      UriCase{"http://127.0.0.1:41234/", "http://127.0.0.1:41234"},
                      UriCase{"http://localhost:3128", "http://localhost:3128"},
                      UriCase{"HTTP://LOCALHOST:3128", "http://localhost:3128"},
                      UriCase{"http://127.0.0.1", std::nullopt},               // no port
                      UriCase{"http://127.0.0.1:0", std::nullopt},
                      UriCase{"http://127.0.0.1:70000", std::nullopt},
                      UriCase{"https://127.0.0.1:8080", std::nullopt},
                      UriCase{"socks5://127.0.0.1:1080", std::nullopt},
                      UriCase{"http://proxy.example.com:8080", std::nullopt},
                      UriCase{"http://10.0.0.5:8080", std::nullopt},
                      UriCase{"http://127.0.0.2:8080", std::nullopt},
                      UriCase{"http://127.0.0.1.example.com:8080", std::nullopt},
                      UriCase{"http://127.0.0.1:8080@proxy.example.com:8080", std::nullopt},
                      UriCase{"http://user:secret@127.0.0.1:8080", std::nullopt},
                      UriCase{"http://127.0.0.1:8080/path", std::nullopt},
                      UriCase{"http://127.0.0.1:8080/?q=1", std::nullopt},
                      UriCase{"http://127.0.0.1:8080#x", std::nullopt},
                      UriCase{"127.0.0.1:8080", std::nullopt},
                      UriCase{" http://127.0.0.1:8080", std::nullopt},
                      UriCase{"", std::nullopt}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.text); });

struct BundleCase {
  const char* name;
  const char* info;  // Info.json
  bool development;
  std::optional<std::string> proxy;
  bool warns;
  std::optional<std::string> certificate = std::nullopt;
};

void PrintTo(const BundleCase& c, std::ostream* out) { *out << c.name; }

class DevelopmentProxyChoice : public ::testing::TestWithParam<BundleCase> {
 protected:
  void SetUp() override { folder_ = g_dir_make_tmp("tavix-proxy-XXXXXX", nullptr); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// Tests that the bundle's setting gives the proxy or a warning, and that no setting gives neither.
TEST_P(DevelopmentProxyChoice, FollowsTheBundle) {
  const auto& param = GetParam();
  SCOPED_TRACE(param.name);
  std::ofstream(folder_ / "Info.json") << param.info;
  const auto choice = development_proxy::choose(Bundle(folder_, param.development));
  EXPECT_EQ(choice.proxyUri, param.proxy);
  EXPECT_EQ(choice.certificatePath, param.certificate);
  EXPECT_EQ(choice.warning.has_value(), param.warns) << choice.warning.value_or("");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevelopmentProxyChoice,
    ::testing::Values(
        BundleCase{"absent", R"({"CFBundleVersion": "1"})", true, std::nullopt, false},
        BundleCase{"absent, installed", R"({"CFBundleVersion": "1"})", false, std::nullopt, false},
        BundleCase{"loopback", R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:4567"})", true,
                   "http://127.0.0.1:4567", false},
        BundleCase{"installed build", R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:4567"})", false,
                   std::nullopt, true},
        BundleCase{"elsewhere", R"({"TavixDevelopmentHTTPProxy": "http://203.0.113.7:3128"})", true, std::nullopt,
                   true},
        BundleCase{"not a string", R"({"TavixDevelopmentHTTPProxy": 4567})", true, std::nullopt, true},
        BundleCase{"proxy and certificate",
                   R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:4567",
                       "TavixDevelopmentProxyCertificate": "/run/sites.pem"})",
                   true, "http://127.0.0.1:4567", false, "/run/sites.pem"},
        BundleCase{"certificate without a proxy", R"({"TavixDevelopmentProxyCertificate": "/run/sites.pem"})", true,
                   std::nullopt, true},
        BundleCase{"certificate of an ignored proxy",
                   R"({"TavixDevelopmentHTTPProxy": "http://203.0.113.7:3128",
                       "TavixDevelopmentProxyCertificate": "/run/sites.pem"})",
                   true, std::nullopt, true},
        BundleCase{"certificate, installed build",
                   R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:4567",
                       "TavixDevelopmentProxyCertificate": "/run/sites.pem"})",
                   false, std::nullopt, true},
        BundleCase{"relative certificate path",
                   R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:4567",
                       "TavixDevelopmentProxyCertificate": "sites.pem"})",
                   true, "http://127.0.0.1:4567", true},
        BundleCase{"certificate not a string",
                   R"({"TavixDevelopmentHTTPProxy": "http://127.0.0.1:4567",
                       "TavixDevelopmentProxyCertificate": true})",
                   true, "http://127.0.0.1:4567", true}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!g_ascii_isalnum(c)) c = '_';
      }
      return name;
    });

struct CertificateCase {
  const char* name;
  const char* subjectAltName;  // null: no certificate, only `contents` in the file
  const char* contents;        // the file's text when there is no certificate; null: no file at all
  std::vector<std::string> hosts;
};

void PrintTo(const CertificateCase& c, std::ostream* out) { *out << c.name; }

class ProxyCertificateFile : public ::testing::TestWithParam<CertificateCase> {
 protected:
  void SetUp() override { folder_ = g_dir_make_tmp("tavix-proxy-certificate-XXXXXX", nullptr); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// Tests that the proxy's certificate is accepted for its exact host names only (never a wildcard),
// and that a missing, unreadable or nameless certificate is refused with its reason.
TEST_P(ProxyCertificateFile, GivesTheHostsItNames) {
  const auto& param = GetParam();
  SCOPED_TRACE(param.name);
  const std::string pem = (folder_ / "certificate.pem").string();
  if (param.subjectAltName) {
    const std::string key = (folder_ / "key.pem").string();
    std::vector<std::string> arguments = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                                          "/CN=fixture", "-keyout", key, "-out", pem};
    if (*param.subjectAltName) {
      arguments.push_back("-addext");
      arguments.push_back(std::string("subjectAltName=") + param.subjectAltName);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    gint status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr,
                             GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                             nullptr, nullptr, nullptr, nullptr, &status, nullptr));
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr));
  } else if (param.contents) {
    std::ofstream(pem) << param.contents;
  }

  const auto read = development_proxy::readProxyCertificate(pem);
  EXPECT_EQ(read->hosts, param.hosts);
  EXPECT_EQ(read->certificate != nullptr, !param.hosts.empty());
  EXPECT_EQ(read->error.empty(), !param.hosts.empty()) << read->error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyCertificateFile,
    ::testing::Values(
        CertificateCase{"named hosts", "DNS:jobs.smartrecruiters.com,DNS:tavix-test.wd5.myworkdayjobs.com", nullptr,
                        {"jobs.smartrecruiters.com", "tavix-test.wd5.myworkdayjobs.com"}},
        CertificateCase{"wildcard left out", "DNS:*.example.com,DNS:careers.tavix-test.test", nullptr,
                        {"careers.tavix-test.test"}},
        CertificateCase{"only a wildcard", "DNS:*.example.com", nullptr, {}},
        CertificateCase{"no names", "", nullptr, {}},
        CertificateCase{"not a certificate", nullptr, "-----BEGIN CERTIFICATE-----\nnot base64\n", {}},
        CertificateCase{"no file", nullptr, nullptr, {}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!g_ascii_isalnum(c)) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tavix
