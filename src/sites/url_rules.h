// The browser's three address normalisations and its fixed host lists, which the site rules read
// too. Pure functions of text, usable on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavix::url_rules {

// The address's host, lower-cased, with every "www." removed (anywhere in it); none without a host.
[[nodiscard]] std::optional<std::string> normalizedHost(std::string_view url);
// Query and fragment removed, "/" trimmed at both ends, lower-cased; the text itself (query
// included) when it does not parse as an address. None for none.
[[nodiscard]] std::optional<std::string> canonicalURL(const std::optional<std::string>& url);
// The registrable domain of a host (public-suffix rules), so that two hosts of one site share it and
// hosts that only share a public suffix ("co.uk") do not; a host that has none (an IP address, a
// public suffix itself, a single label) is its own family.
[[nodiscard]] std::string siteFamily(std::string_view host);

// `host` equals `domain` or ends with "." followed by it.
[[nodiscard]] bool hostMatchesDomain(std::string_view host, std::string_view domain);
// Applicant-tracking and job-application sites (19 domains).
[[nodiscard]] bool isRecognizedApplicationHost(std::string_view host);
// Sign-in providers (5 hosts).
[[nodiscard]] bool isRecognizedAuthenticationHost(std::string_view host);
// Job boards whose frames never count as the application (Indeed, Dice).
[[nodiscard]] bool isJobBoardFrameHost(std::string_view host);
[[nodiscard]] bool isICIMSHost(std::string_view host);
[[nodiscard]] bool isLinkedInHost(std::string_view host);
// A host under one of the two Workday tenant job-site domains (the bare domains do not count).
[[nodiscard]] bool isWorkdayTenantHost(std::string_view lowerCasedHost);

// The scheme of an address, lower-cased; empty when it has none.
[[nodiscard]] std::string urlScheme(std::string_view url);
// The path of an address ("" when it does not parse).
[[nodiscard]] std::string urlPath(std::string_view url);
// The host as written, lower-cased, without normalisation; none without one.
[[nodiscard]] std::optional<std::string> lowerCasedHost(std::string_view url);

}  // namespace tavix::url_rules
