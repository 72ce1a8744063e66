// The cloud stand-in's job catalog as the fixture sites answer it: every posting of the catalog is
// a posting page (and its application) of its family's host, drawn from that family's templates.
//
// A family host keeps its templates in fixtures/sites/<host>/_catalog/: posting.html answers the
// posting's own address, and any other <name>.html the address <posting>/<name> (Lever's /apply,
// Ashby's /application). A template names the posting's facts as {{title}}, {{company}},
// {{location}}, {{description}}, {{posted}}, {{url}}, {{path}}, {{slug}} (the employer's part of the
// path) and {{number}} (its last part), each HTML-escaped, and {{jsonld}}, the posting's schema.org
// JobPosting as JSON that is safe inside a script element.
//
// The catalog is the JSON file standins/cloud/catalog.py writes (--write-catalog FILE):
// {"postings": [{url, title, company, location, posted_at, description}]}.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavix::testing {

class CatalogPostings {
 public:
  // The postings of a catalog file's text; throws std::runtime_error, naming what is wrong, for a
  // text that is no catalog.
  static CatalogPostings parse(std::string_view text);

  // The page that `host` answers for `path` from the templates under `sites`/<host>/_catalog/, or
  // none when the address is no posting of the catalog (or the host has no such template).
  [[nodiscard]] std::optional<std::string> page(const std::filesystem::path& sites, const std::string& host,
                                                const std::string& path) const;
  [[nodiscard]] std::size_t size() const { return postings_.size(); }

 private:
  struct Posting {
    std::string url, title, company, location, posted, description, path, slug, number;
  };
  static std::string fill(const std::string& page, const Posting& posting);

  std::map<std::string, Posting> postings_;  // by host and path, "boards.greenhouse.io/acme/jobs/7"
};

}  // namespace tavix::testing
