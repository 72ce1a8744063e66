#include "support/browser/fixture_server.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace tavix::testing {

namespace {

namespace fs = std::filesystem;

bool isLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

const char* contentType(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".pdf") return "application/pdf";
  if (ext == ".zip") return "application/zip";
  return "text/plain; charset=utf-8";
}

std::vector<int> listeningPorts(SoupServer* server) {
  std::vector<int> ports;
  GSList* uris = soup_server_get_uris(server);
  for (GSList* item = uris; item; item = item->next) ports.push_back(g_uri_get_port(static_cast<GUri*>(item->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return ports;
}

// Listens on a free port of 127.0.0.1 and returns it.
int listenOnFreePort(SoupServer* server) {
  const std::vector<int> before = listeningPorts(server);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string message = error ? error->message : "cannot listen";
    g_clear_error(&error);
    throw std::runtime_error("fixture server: " + message);
  }
  for (int port : listeningPorts(server)) {
    if (std::find(before.begin(), before.end(), port) == before.end()) return port;
  }
  throw std::runtime_error("fixture server: no new port");
}

// Runs a program, throwing with its error output when it cannot run or fails.
void runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                &errors, &status, &error);
  std::string message = error ? error->message : (errors ? errors : "");
  g_clear_error(&error);
  g_free(errors);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
    throw std::runtime_error("fixture server: " + arguments.front() + " failed: " + message);
  }
}

// A self-signed certificate (with its key) naming every site under `sites`, valid for two days.
GTlsCertificate* makeSiteCertificate(const fs::path& sites) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(sites)) {
    if (!entry.is_directory()) continue;
    names += (names.empty() ? "subjectAltName=DNS:" : ",DNS:") + entry.path().filename().string();
  }
  gchar* made = g_dir_make_tmp("tavix-fixture-tls-XXXXXX", nullptr);
  if (!made) throw std::runtime_error("fixture server: no folder for the test certificate");
  const fs::path folder = made;
  g_free(made);
  const std::string certificate = (folder / "certificate.pem").string();
  const std::string key = (folder / "key.pem").string();
  GError* error = nullptr;
  GTlsCertificate* loaded = nullptr;
  try {
    runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-days", "2", "-subj", "/CN=Tavix fixture sites", "-addext", names, "-keyout", key, "-out",
                certificate});
    loaded = g_tls_certificate_new_from_files(certificate.c_str(), key.c_str(), &error);
  } catch (...) {
    fs::remove_all(folder);
    throw;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!loaded) {
    std::string message = error ? error->message : "unreadable";
    g_clear_error(&error);
    throw std::runtime_error("fixture server: test certificate: " + message);
  }
  return loaded;
}

// Today's job catalog, as the cloud stand-in's catalog.py writes it.
CatalogPostings todaysCatalog() {
  gchar* made = g_dir_make_tmp("tavix-fixture-catalog-XXXXXX", nullptr);
  if (!made) throw std::runtime_error("fixture server: no folder for the job catalog");
  const fs::path folder = made;
  g_free(made);
  const fs::path file = folder / "catalog.json";
  std::string text;
  try {
    runProgram({"python3", std::string(TAVIX_STANDINS_DIR) + "/cloud/catalog.py", "--write-catalog", file.string()});
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    text = content.str();
  } catch (...) {
    fs::remove_all(folder);
    throw;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return CatalogPostings::parse(text);
}

}  // namespace

FixtureServer::FixtureServer(std::filesystem::path root, std::filesystem::path mailSpool,
                             std::filesystem::path stateFolder)
    : root_(fs::canonical(root.empty() ? fs::path(TAVIX_FIXTURES_DIR) : std::move(root))),
      sites_(root_ / "site-kit", std::move(mailSpool), std::move(stateFolder)) {
  server_ = soup_server_new("server-header", "tavix-fixtures", nullptr);
  soup_server_add_handler(server_, nullptr, &FixtureServer::onRequest, this, nullptr);
  port_ = listenOnFreePort(server_);
  otherPort_ = listenOnFreePort(server_);
  // "localhost" may resolve to ::1 first; answer there too when the machine has it.
  GError* error = nullptr;
  if (!soup_server_listen_local(server_, otherPort_, SOUP_SERVER_LISTEN_IPV6_ONLY, &error)) g_clear_error(&error);
}

FixtureServer::~FixtureServer() {
  soup_server_disconnect(server_);
  for (Held& held : held_) g_object_unref(held.message);
  g_object_unref(server_);
}

std::string FixtureServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string FixtureServer::otherOriginUrl(const std::string& path) const {
  return "http://localhost:" + std::to_string(otherPort_) + path;
}

std::string FixtureServer::proxyUri() const { return "http://127.0.0.1:" + std::to_string(port_); }

GTlsCertificate* FixtureServer::tlsCertificate() const {
  // One per process: every server serves the same sites, and a context told to trust it once
  // keeps trusting it.
  static GTlsCertificate* const certificate = makeSiteCertificate(root_ / "sites");
  return certificate;
}

void FixtureServer::openTunnel(SoupServerMessage* message) {
  GUri* uri = soup_server_message_get_uri(message);
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::error_code error;
  const bool site = !host.empty() && host.find('/') == std::string::npos && host != "." && host != ".." &&
                    fs::is_directory(root_ / "sites" / host, error);
  if (!site || g_uri_get_port(uri) != 443) {
    // The proxy tunnels nowhere else, as for every method it does not serve.
    soup_server_message_set_status(message, SOUP_STATUS_NOT_IMPLEMENTED, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  g_signal_connect(message, "wrote-body", G_CALLBACK(&FixtureServer::onTunnelOpened), this);
}

// The tunnel's 200 is written: the rest of the connection is TLS, with requests served as any other.
void FixtureServer::onTunnelOpened(SoupServerMessage* message, gpointer self) {
  auto* server = static_cast<FixtureServer*>(self);
  GSocketAddress* local = soup_server_message_get_local_address(message);
  GSocketAddress* remote = soup_server_message_get_remote_address(message);
  if (local) g_object_ref(local);
  if (remote) g_object_ref(remote);
  GIOStream* tunnel = soup_server_message_steal_connection(message);
  GError* error = nullptr;
  GIOStream* secured = G_IO_STREAM(g_tls_server_connection_new(tunnel, server->tlsCertificate(), &error));
  g_object_unref(tunnel);
  if (secured && !soup_server_accept_iostream(server->server_, secured, local, remote, &error)) {
    g_io_stream_close(secured, nullptr, nullptr);
  }
  if (local) g_object_unref(local);
  if (remote) g_object_unref(remote);
  if (error) g_warning("fixture server: https tunnel: %s", error->message);
  g_clear_error(&error);
  if (secured) g_object_unref(secured);
}

void FixtureServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                              gpointer self) {
  auto* server = static_cast<FixtureServer*>(self);
  if (std::string(soup_server_message_get_method(message)) == "CONNECT") {
    server->openTunnel(message);
    return;
  }
  const std::string requestPath = path ? path : "/";
  if (!server->heldPath_.empty() && requestPath.find(server->heldPath_) != std::string::npos) {
    soup_server_message_pause(message);
    server->held_.push_back({SOUP_SERVER_MESSAGE(g_object_ref(message)), requestPath});
    return;
  }
  server->serve(message, path);
}

void FixtureServer::releaseHeld() {
  heldPath_.clear();
  for (Held& held : std::exchange(held_, {})) {
    serve(held.message, held.path.c_str());
    soup_server_message_unpause(held.message);
    g_object_unref(held.message);
  }
}

void FixtureServer::serve(SoupServerMessage* message, const char* path) {
  GUri* uri = soup_server_message_get_uri(message);
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const std::string requestPath = path ? path : "/";
  requests_.push_back({host, requestPath});

  if (!isLoopback(host) && host.find('/') == std::string::npos && sites_.handles(host, requestPath)) {
    serveSiteApi(message, host, requestPath);
    return;
  }
  const std::string method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD") {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_IMPLEMENTED, nullptr);
    return;
  }
  // Loopback requests see all of fixtures/; a proxied host sees only its own site folder.
  fs::path base = isLoopback(host) ? root_ : root_ / "sites" / host;
  fs::path relative = fs::path(requestPath).relative_path().lexically_normal();
  if (host.find('/') != std::string::npos || host.empty() || (!relative.empty() && *relative.begin() == "..")) {
    soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
    return;
  }
  // A family's catalog templates are no page of the site.
  if (!isLoopback(host) && !relative.empty() && *relative.begin() == "_catalog") {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  fs::path file = base / relative;
  std::error_code error;
  if (fs::is_directory(file, error)) file /= "index.html";
  const fs::path resolved = fs::weakly_canonical(file, error);
  const std::string rootText = root_.string() + "/";
  if (error || resolved.string().rfind(rootText, 0) != 0 || !fs::is_regular_file(resolved, error)) {
    std::optional<std::string> posting;
    try {
      if (!isLoopback(host)) posting = catalogPage(host, requestPath);
    } catch (const std::exception& failure) {
      const std::string text = std::string("The job catalog could not be read: ") + failure.what() + "\n";
      soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
      soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
      return;
    }
    if (!posting) {
      if (const std::optional<std::string> moved = underReferringFolder(message, base, requestPath)) {
        const char* query = g_uri_get_query(uri);
        const std::string location = *moved + (query ? std::string("?") + query : std::string());
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location", location.c_str());
        soup_server_message_set_status(message, SOUP_STATUS_FOUND, nullptr);
        return;
      }
      soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
      return;
    }
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, posting->data(),
                                     posting->size());
    return;
  }
  std::ifstream in(resolved, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string body = content.str();

  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  std::ifstream extra(resolved.string() + ".headers");
  for (std::string line; std::getline(extra, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    soup_message_headers_append(headers, line.substr(0, colon).c_str(), value.c_str());
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, contentType(resolved), SOUP_MEMORY_COPY, body.data(), body.size());
}

// A site serves a folder's page under both forms of its address, "…/R-10240" and "…/R-10240/"; a
// link the page writes relative to itself ("apply/") then resolves, from the form without the
// slash, beside the folder ("…/Boulder-CO/apply/"). A request that finds nothing there, from such a
// page of the same site, is sent to the path under the folder when that path is there.
std::optional<std::string> FixtureServer::underReferringFolder(SoupServerMessage* message, const fs::path& base,
                                                               const std::string& requestPath) const {
  const char* referer = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Referer");
  GUri* uri = soup_server_message_get_uri(message);
  GUri* from = referer ? g_uri_parse(referer, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!from) return std::nullopt;
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const std::string fromHost = g_uri_get_host(from) ? g_uri_get_host(from) : "";
  const std::string folder = g_uri_get_path(from) ? g_uri_get_path(from) : "";
  g_uri_unref(from);
  const auto slash = folder.rfind('/');
  if (fromHost != host || folder.empty() || folder.ends_with('/') || slash == std::string::npos) return std::nullopt;
  const std::string beside = folder.substr(0, slash + 1);
  if (!requestPath.starts_with(beside) || requestPath.starts_with(folder + "/")) return std::nullopt;
  const fs::path referring = (base / fs::path(folder).relative_path()).lexically_normal();
  const std::string moved = folder + "/" + requestPath.substr(beside.size());
  const fs::path target = (base / fs::path(moved).relative_path()).lexically_normal();
  std::error_code error;
  const std::string rootText = root_.string() + "/";
  if (!fs::is_directory(referring, error) || target.string().rfind(rootText, 0) != 0 ||
      !fs::exists(fs::is_directory(target, error) ? target / "index.html" : target, error)) {
    return std::nullopt;
  }
  return moved;
}

std::optional<std::string> FixtureServer::catalogPage(const std::string& host, const std::string& path) {
  const fs::path sites = root_ / "sites";
  std::error_code error;
  if (!fs::is_directory(sites / host / "_catalog", error)) return std::nullopt;
  if (!catalog_) catalog_ = todaysCatalog();
  return catalog_->page(sites, host, path);
}

void FixtureServer::serveSiteApi(SoupServerMessage* message, const std::string& host, const std::string& path) {
  GUri* uri = soup_server_message_get_uri(message);
  FixtureSites::Request request;
  request.host = host;
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "http";
  const int port = g_uri_get_port(uri);
  const bool defaultPort = port == -1 || (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
  request.origin = scheme + "://" + host + (defaultPort ? "" : ":" + std::to_string(port));
  request.method = soup_server_message_get_method(message);
  request.path = path;
  if (const char* query = g_uri_get_query(uri)) {
    GHashTable* fields = soup_form_decode(query);
    GHashTableIter iterator;
    gpointer key = nullptr, value = nullptr;
    g_hash_table_iter_init(&iterator, fields);
    while (g_hash_table_iter_next(&iterator, &key, &value)) {
      request.query[static_cast<const char*>(key)] = static_cast<const char*>(value);
    }
    g_hash_table_unref(fields);
  }
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  if (GBytes* bytes = soup_message_body_flatten(body)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (data) request.body.assign(data, size);
    g_bytes_unref(bytes);
  }
  SoupMessageHeaders* requestHeaders = soup_server_message_get_request_headers(message);
  if (const char* cookies = soup_message_headers_get_list(requestHeaders, "Cookie")) {
    const std::string prefix = std::string(FixtureSites::kSessionCookie) + "=";
    std::string all = cookies;
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      std::string item = all.substr(start, end - start);
      item.erase(0, item.find_first_not_of(' '));
      if (item.starts_with(prefix)) request.session = item.substr(prefix.size());
      start = end + 1;
    }
  }
  const FixtureSites::Response response = sites_.handle(request);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  if (!response.location.empty()) soup_message_headers_replace(headers, "Location", response.location.c_str());
  if (!response.setCookie.empty()) soup_message_headers_append(headers, "Set-Cookie", response.setCookie.c_str());
  soup_server_message_set_status(message, response.status, nullptr);
  soup_server_message_set_response(message, response.contentType.c_str(), SOUP_MEMORY_COPY, response.body.data(),
                                   response.body.size());
}

}  // namespace tavix::testing
