#include "sites/site_urls.h"

namespace tavix::site_urls {

UriPtr parse(std::string_view url) {
  const std::string copy(url);
  return UriPtr(g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::optional<std::string> host(std::string_view url) {
  const UriPtr parsed = parse(url);
  const char* name = parsed ? g_uri_get_host(parsed.get()) : nullptr;
  if (!name) return std::nullopt;
  return std::string(name);
}

std::string lowerCased(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = g_ascii_tolower(c);
  return lowered;
}

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) found.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return found;
}

std::optional<std::vector<std::string>> decodedSegments(const char* path) {
  char* decoded = g_uri_unescape_string(path, nullptr);
  if (decoded == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> found;
  if (g_utf8_validate(decoded, -1, nullptr)) found = segments(decoded);
  g_free(decoded);
  return found;
}

}  // namespace tavix::site_urls
