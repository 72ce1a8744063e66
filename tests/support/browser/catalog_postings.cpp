#include "support/browser/catalog_postings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavix::testing {

namespace {

std::string escapedForPage(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The posting's schema.org JobPosting, as job boards carry it in a script element: every '<' is
// written as \u003c, so no text of the posting can end the script.
std::string jobPostingJson(const std::string& title, const std::string& company, const std::string& location,
                           const std::string& posted, const std::string& description) {
  const auto comma = location.find(", ");
  nlohmann::json address = {{"@type", "PostalAddress"}, {"addressLocality", location.substr(0, comma)}};
  if (comma != std::string::npos) address["addressRegion"] = location.substr(comma + 2);
  const nlohmann::json posting = {{"@context", "https://schema.org"},
                                  {"@type", "JobPosting"},
                                  {"title", title},
                                  {"datePosted", posted},
                                  {"employmentType", "FULL_TIME"},
                                  {"hiringOrganization", {{"@type", "Organization"}, {"name", company}}},
                                  {"jobLocation", {{"@type", "Place"}, {"address", address}}},
                                  {"description", "<p>" + escapedForPage(description) + "</p>"}};
  std::string out;
  for (char c : posting.dump()) out += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return out;
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A template's name as an address's last part may give it: lower-case letters and dashes.
bool isTemplateName(const std::string& name) {
  if (name.empty() || name == "posting") return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

}  // namespace

CatalogPostings CatalogPostings::parse(std::string_view text) {
  const nlohmann::json catalog = nlohmann::json::parse(text, nullptr, false);
  if (catalog.is_discarded() || !catalog.is_object() || !catalog.contains("postings") ||
      !catalog["postings"].is_array()) {
    throw std::runtime_error("the job catalog is no JSON object with a list of postings");
  }
  CatalogPostings found;
  for (const auto& entry : catalog["postings"]) {
    Posting posting;
    std::string* fields[] = {&posting.url, &posting.title, &posting.company, &posting.location, &posting.posted,
                             &posting.description};
    const char* keys[] = {"url", "title", "company", "location", "posted_at", "description"};
    for (std::size_t index = 0; index < std::size(keys); ++index) {
      if (!entry.is_object() || !entry.contains(keys[index]) || !entry[keys[index]].is_string()) {
        throw std::runtime_error(std::string("a posting of the job catalog has no text \"") + keys[index] + "\"");
      }
      *fields[index] = entry[keys[index]].get<std::string>();
    }
    const auto scheme = posting.url.find("://");
    const auto pathStart = scheme == std::string::npos ? std::string::npos : posting.url.find('/', scheme + 3);
    if (pathStart == std::string::npos) throw std::runtime_error("a catalog posting's address has no path: " + posting.url);
    const std::string host = posting.url.substr(scheme + 3, pathStart - scheme - 3);
    posting.path = withoutTrailingSlash(posting.url.substr(pathStart));
    const auto slugEnd = posting.path.find('/', 1);
    posting.slug = posting.path.substr(1, slugEnd == std::string::npos ? std::string::npos : slugEnd - 1);
    posting.number = posting.path.substr(posting.path.rfind('/') + 1);
    found.postings_[host + posting.path] = std::move(posting);
  }
  return found;
}

std::optional<std::string> CatalogPostings::page(const std::filesystem::path& sites, const std::string& host,
                                                 const std::string& path) const {
  const std::string address = withoutTrailingSlash(path);
  std::string name = "posting";
  auto found = postings_.find(host + address);
  if (found == postings_.end()) {
    const auto last = address.rfind('/');
    if (last == std::string::npos || last == 0) return std::nullopt;
    name = address.substr(last + 1);
    if (!isTemplateName(name)) return std::nullopt;
    found = postings_.find(host + address.substr(0, last));
    if (found == postings_.end()) return std::nullopt;
  }
  std::ifstream in(sites / host / "_catalog" / (name + ".html"), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream content;
  content << in.rdbuf();
  return fill(content.str(), found->second);
}

std::string CatalogPostings::fill(const std::string& page, const Posting& posting) {
  const std::map<std::string, std::string> values = {
      {"title", escapedForPage(posting.title)},
      {"company", escapedForPage(posting.company)},
      {"location", escapedForPage(posting.location)},
      {"description", escapedForPage(posting.description)},
      {"posted", escapedForPage(posting.posted)},
      {"url", escapedForPage(posting.url)},
      {"path", escapedForPage(posting.path)},
      {"slug", escapedForPage(posting.slug)},
      {"number", escapedForPage(posting.number)},
      {"jsonld", jobPostingJson(posting.title, posting.company, posting.location, posting.posted, posting.description)}};
  std::string out;
  std::size_t at = 0;
  while (true) {
    const auto open = page.find("{{", at);
    const auto close = open == std::string::npos ? std::string::npos : page.find("}}", open + 2);
    if (close == std::string::npos) break;
    const auto value = values.find(page.substr(open + 2, close - open - 2));
    out.append(page, at, open - at);
    out += value != values.end() ? value->second : page.substr(open, close + 2 - open);
    at = close + 2;
  }
  out.append(page, at, std::string::npos);
  return out;
}

}  // namespace tavix::testing
