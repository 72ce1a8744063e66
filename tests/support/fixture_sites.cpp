// tavix-fixture-sites: the fixture job sites for a hand run of the application (tools/run).
//
//   tavix-fixture-sites --proxy-file FILE [--certificate-file PEM] [--root DIR] [--mail-spool FILE]
//                       [--state DIR]
//
// Serves fixtures/ (or DIR) on free loopback ports and answers as an HTTP proxy for the made-up
// job-site hosts under fixtures/sites/, exactly as the browser tests' fixture server does, over
// http and, through CONNECT tunnels, over https with the sites' self-signed certificate. When it
// listens it writes that certificate (without its key) to PEM, then its proxy address
// ("http://127.0.0.1:<port>") to FILE, each through a temporary file and a rename so that a reader
// never sees half of it; it stops on SIGTERM or SIGINT.
//
// The e-mail the sites send (account activation links, sign-in codes) is appended to the mail
// spool, one JSON object a line: the file named by --mail-spool, else by the environment variable
// TAVIX_FIXTURE_MAIL_SPOOL; with neither, the mail stays in the sites' record only.
//
// With --state, the sites keep the accounts made on them in DIR (one folder a host), so that an
// account made in one run signs in at the next, as on a real site; without it they are forgotten
// when the program stops.
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/browser/fixture_server.h"

namespace {

int usage() {
  std::fputs("usage: tavix-fixture-sites --proxy-file FILE [--certificate-file PEM] [--root DIR] [--mail-spool FILE] "
             "[--state DIR]\n",
             stderr);
  return 2;
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

bool writeAtomically(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path partial = file.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << text << '\n';
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, file, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path proxyFile, certificateFile, root, stateFolder;
  const char* spoolVariable = std::getenv("TAVIX_FIXTURE_MAIL_SPOOL");
  std::filesystem::path mailSpool = spoolVariable ? spoolVariable : "";
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (index + 1 >= argc) return usage();
    if (argument == "--proxy-file") {
      proxyFile = argv[++index];
    } else if (argument == "--certificate-file") {
      certificateFile = argv[++index];
    } else if (argument == "--root") {
      root = argv[++index];
    } else if (argument == "--mail-spool") {
      mailSpool = argv[++index];
    } else if (argument == "--state") {
      stateFolder = argv[++index];
    } else {
      return usage();
    }
  }
  if (proxyFile.empty()) return usage();

  try {
    tavix::testing::FixtureServer server(root, mailSpool, stateFolder);
    if (!certificateFile.empty()) {
      gchar* pem = nullptr;
      g_object_get(server.tlsCertificate(), "certificate-pem", &pem, nullptr);
      const bool written = pem && writeAtomically(certificateFile, pem);
      g_free(pem);
      if (!written) {
        std::fprintf(stderr, "tavix-fixture-sites: cannot write %s\n", certificateFile.c_str());
        return 1;
      }
    }
    if (!writeAtomically(proxyFile, server.proxyUri())) {
      std::fprintf(stderr, "tavix-fixture-sites: cannot write %s\n", proxyFile.c_str());
      return 1;
    }
    std::printf("fixture sites: %s (proxy), http://localhost:%d\n", server.proxyUri().c_str(), server.otherPort());
    if (!mailSpool.empty()) std::printf("fixture sites' mail spool: %s\n", mailSpool.c_str());
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_unix_signal_add(SIGINT, &quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavix-fixture-sites: %s\n", error.what());
    return 1;
  }
  return 0;
}
