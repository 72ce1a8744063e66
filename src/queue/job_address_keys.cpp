/*
 * Splits an address into its URI parts and derives comparison keys from them. applicationKey
 * reduces an address to a normal form, so that spellings differing in fragment, tracking
 * parameters or parameter order compare equal. concurrencyKey keeps just the scheme, host and
 * port, and the parallel run uses it to keep two jobs of one origin apart. Both give back the
 * address unchanged when it cannot be parsed, so a key always exists. Nothing here holds state
 * between calls.
 */
#include "queue/job_address_keys.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/text/text.h"

namespace tavix::queue_detail {
namespace {

constexpr std::string_view kSmartRecruitersJobHost = "jobs.smartrecruiters.com";

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Every character is unreserved, a sub-delimiter, one of `extra`, or part of a valid "%XX".
bool onlyAllowed(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both hex digits must lie inside the text: "%41" passes, "%4" at the end fails.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || !isAlpha(scheme.front())) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; });
}

bool validHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    // A bracketed host needs at least one character inside, so "[]" fails. The inside is checked
    // by character only, not as a well-formed IP address.
    if (host.size() < 3 || host.back() != ']') return false;
    const auto inner = host.substr(1, host.size() - 2);
    return std::all_of(inner.begin(), inner.end(), [](char c) {
      return isHex(c) || c == ':' || c == '.' || isUnreserved(c) || isSubDelim(c);
    });
  }
  return onlyAllowed(host, "");
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Decodes in one pass, so "%2541" gives "%41". A broken escape is kept as written, and stoi
    // cannot throw because both digits were checked.
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  // The unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct QueryItem {
  std::string written;  // as in the address, for composing the key again
  std::string name;     // percent-decoded
  std::string value;    // percent-decoded; an absent value counts as empty
};

bool isTrackingParameter(const std::string& name) {
  const std::string lowered = text::lowercased(name);
  // Only "utm_" matches as a prefix; the others must match whole, so "ref" is dropped and
  // "reference" stays.
  return lowered.starts_with("utm_") || lowered == "source" || lowered == "ref" || lowered == "referrer" ||
         lowered == "trackingid";
}

}  // namespace

std::optional<UrlReference> UrlReference::parse(std::string_view text) {
  // Parts are peeled off in a fixed order, and one bad part fails the whole parse. Absent and
  // empty differ: a trailing "?" gives an empty query, which compose() writes again.
  UrlReference ref;
  std::string_view rest = text;
  // scheme: the text before the first ":" when no "/", "?" or "#" comes before it.
  const auto colon = rest.find(':');
  const auto firstDelimiter = rest.find_first_of("/?#");
  // By this rule "host:80/x" has the scheme "host" and the path "80/x", with no host at all.
  if (colon != std::string_view::npos && (firstDelimiter == std::string_view::npos || colon < firstDelimiter)) {
    const auto scheme = rest.substr(0, colon);
    if (!validScheme(scheme)) return std::nullopt;
    ref.scheme = std::string(scheme);
    rest.remove_prefix(colon + 1);
  }
  // The fragment goes before the query, because a "?" after the "#" belongs to the fragment.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    const auto fragment = rest.substr(hash + 1);
    if (!onlyAllowed(fragment, ":@/?")) return std::nullopt;
    ref.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    const auto query = rest.substr(question + 1);
    if (!onlyAllowed(query, ":@/?")) return std::nullopt;
    ref.query = std::string(query);
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      const auto user = authority.substr(0, at);
      if (!onlyAllowed(user, ":")) return std::nullopt;
      ref.userInfo = std::string(user);
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    const auto portColon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    // A colon inside brackets is part of the host: "[::1]" has no port, "[::1]:80" has port 80. An
    // empty port is accepted.
    if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
      const auto port = authority.substr(portColon + 1);
      if (!std::all_of(port.begin(), port.end(), isDigit)) return std::nullopt;
      ref.port = std::string(port);
      host = authority.substr(0, portColon);
    }
    if (!validHost(host)) return std::nullopt;
    ref.host = std::string(host);
  } else if (!ref.scheme && rest.find(':') != std::string_view::npos &&
             rest.find(':') < std::min(rest.find('/'), rest.size())) {
    return std::nullopt;  // a relative path whose first segment holds ":" is no reference
  }
  if (!onlyAllowed(rest, ":@/")) return std::nullopt;
  ref.path = std::string(rest);
  return ref;
}

std::string UrlReference::compose() const {
  std::string out;
  if (scheme) out += *scheme + ":";
  if (host) {
    out += "//";
    if (userInfo) out += *userInfo + "@";
    out += *host;
    if (port) out += ":" + *port;
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string applicationKey(std::string_view address) {
  auto ref = UrlReference::parse(address);
  if (!ref) return std::string(address);
  // Traced on the path and query "/a/?ref=x&b=2&a=1": the trailing slash and "ref" go and the rest
  // is sorted, giving "/a?a=1&b=2". The root path "/" keeps its slash.
  ref->fragment.reset();
  if (ref->host) ref->host = asciiLower(*ref->host);
  while (ref->path.size() > 1 && ref->path.back() == '/') ref->path.pop_back();

  std::vector<QueryItem> items;
  if (ref->query) {
    std::string_view query = *ref->query;
    while (true) {
      const auto amp = query.find('&');
      const auto written = query.substr(0, amp);
      const auto equals = written.find('=');
      QueryItem item{std::string(written), percentDecoded(written.substr(0, equals)),
                     equals == std::string_view::npos ? std::string() : percentDecoded(written.substr(equals + 1))};
      // The decoded name is tested, so "utm%5Fsource" is dropped as well.
      if (!isTrackingParameter(item.name)) items.push_back(std::move(item));
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  // Decoded text decides the order, but the written form goes into the key, so differently escaped
  // parameters still give different keys.
  std::stable_sort(items.begin(), items.end(), [](const QueryItem& a, const QueryItem& b) {
    return a.name != b.name ? a.name < b.name : a.value < b.value;
  });
  if (items.empty()) {
    ref->query.reset();
  } else {
    std::string query;
    for (const auto& item : items) {
      if (!query.empty()) query += '&';
      query += item.written;
    }
    ref->query = std::move(query);
  }
  return ref->compose();
}

std::string concurrencyKey(std::string_view address) {
  const auto ref = UrlReference::parse(address);
  // Without a host there is no origin to share, so the whole address is the key and only identical
  // addresses exclude each other.
  if (!ref || !ref->host || ref->host->empty()) return std::string(address);
  std::string port;
  if (ref->port && !ref->port->empty()) {
    // Leading zeros are cut so that equal ports compare equal: "0443" becomes ":443" and "000"
    // becomes ":0". An empty port counts as none.
    const auto digits = ref->port->find_first_not_of('0');
    port = ":" + (digits == std::string::npos ? std::string("0") : ref->port->substr(digits));
  }
  // An address without a scheme shares its key with the https one.
  const std::string scheme = ref->scheme ? asciiLower(*ref->scheme) : std::string("https");
  return scheme + "://" + asciiLower(*ref->host) + port;
}

bool isSmartRecruitersAddress(std::string_view address) {
  const auto ref = UrlReference::parse(address);
  // The whole host must match, ignoring case; a subdomain or an address without a host gives
  // false.
  return ref && ref->host && asciiLower(*ref->host) == kSmartRecruitersJobHost;
}

}  // namespace tavix::queue_detail
