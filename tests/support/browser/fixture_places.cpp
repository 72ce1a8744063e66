#include "support/browser/fixture_places.h"

#include <glib.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <sstream>
#include <stdexcept>

#ifndef TAVIX_ISO_CODES_JSON_DIR
#define TAVIX_ISO_CODES_JSON_DIR "/usr/share/iso-codes/json"
#endif
#ifndef TAVIX_PLACES_CITIES
#define TAVIX_PLACES_CITIES "/usr/local/share/tavix/places/cities.json"
#endif
#ifndef TAVIX_PLACES_ZIP_CODES
#define TAVIX_PLACES_ZIP_CODES "/usr/local/share/tavix/places/zip-codes/us.json"
#endif

namespace tavix::testing {

namespace {

using nlohmann::json;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("fixture places: cannot read " + path.string());
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Folded for comparison: lower case, in any script GLib knows.
std::string folded(const std::string& text) {
  // Most names are ASCII, whose case folding is its lower case.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lower = text;
    for (char& c : lower) c = g_ascii_tolower(c);
    return lower;
  }
  gchar* down = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
  std::string result = down ? down : text;
  g_free(down);
  return result;
}

bool startsWith(const std::string& name, const std::string& foldedQuery) {
  return folded(name).starts_with(foldedQuery);
}

double coordinate(simdjson::dom::element item, const char* key) {
  double number = 0;
  if (item[key].get(number) == simdjson::SUCCESS) return number;
  std::string_view text;  // GeoNames writes its coordinates as text
  if (item[key].get(text) == simdjson::SUCCESS) return std::strtod(std::string(text).c_str(), nullptr);
  return 0;
}

// The distance in kilometres between two points of the globe (haversine).
double kilometres(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
  constexpr double kRadians = 3.14159265358979323846 / 180, kEarth = 6371.0;
  const double dLatitude = (latitudeB - latitudeA) * kRadians, dLongitude = (longitudeB - longitudeA) * kRadians;
  const double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                   std::cos(latitudeA * kRadians) * std::cos(latitudeB * kRadians) * std::sin(dLongitude / 2) *
                       std::sin(dLongitude / 2);
  return 2 * kEarth * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

FixturePlaces::FixturePlaces(const std::filesystem::path& isoCodes, const std::filesystem::path& cities,
                             const std::filesystem::path& zipCodes) {
  const json countries = json::parse(readFile(isoCodes / "iso_3166-1.json"), nullptr, false);
  const json subdivisions = json::parse(readFile(isoCodes / "iso_3166-2.json"), nullptr, false);
  if (!countries.contains("3166-1") || !subdivisions.contains("3166-2")) {
    throw std::runtime_error("fixture places: the ISO 3166 files are not as iso-codes writes them");
  }
  for (const auto& country : countries["3166-1"]) {
    countries_.emplace_back(country.value("alpha_2", ""), country.value("common_name", country.value("name", "")));
  }
  for (const auto& subdivision : subdivisions["3166-2"]) {
    const std::string code = subdivision.value("code", "");
    const auto dash = code.find('-');
    if (dash == std::string::npos || subdivision.contains("parent")) continue;  // a region's parts are no region
    regions_.push_back({code.substr(0, dash), code.substr(dash + 1), subdivision.value("name", ""),
                        subdivision.value("type", "") == "Outlying area"});
  }
  std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.name < b.name; });
  for (std::size_t index = 0; index < regions_.size(); ++index) {
    regionIndex_.emplace(regions_[index].country + "\n" + folded(regions_[index].code), index);
    regionIndex_.emplace(regions_[index].country + "\n" + folded(regions_[index].name), index);
  }

  // cities.json: [{"name", "country" (alpha-2), "admin1" (the region's GeoNames code), …}];
  // admin1.json: [{"code": "<country>.<admin1>", "name"}], which names the regions that ISO codes
  // differently (a US state's GeoNames code is its ISO code).
  // Read with simdjson: its parser is compiled optimised, where a template's copy may come from a
  // test source built without optimisation.
  simdjson::dom::parser parser;
  std::map<std::string, std::string> adminNames;
  const auto field = [](simdjson::dom::element item, const char* key) {
    std::string_view value;
    return item[key].get(value) == simdjson::SUCCESS ? value : std::string_view();
  };
  simdjson::dom::array admin, listed;
  if (parser.load((cities.parent_path() / "admin1.json").string()).get(admin) != simdjson::SUCCESS) {
    throw std::runtime_error("fixture places: cannot read the region names beside " + cities.string() +
                             " (tools/setup installs them)");
  }
  for (simdjson::dom::element entry : admin) adminNames[std::string(field(entry, "code"))] = field(entry, "name");
  // The country and region a city is listed under follow from its country and region code alone,
  // so each of those pairs (some thousands, against the list's hundred and fifty thousand cities)
  // is worked out once: a territory listed as a country is a region of the United States; a region
  // is known by its ISO code or, where GeoNames codes it otherwise, by its name.
  struct Placed {
    std::string country, region;
  };
  std::unordered_map<std::string, Placed> placedBy;
  const auto placed = [&](std::string_view country, std::string_view code) -> const Placed& {
    std::string key = std::string(country) + "." + std::string(code);
    if (const auto known = placedBy.find(key); known != placedBy.end()) return known->second;
    const std::string countryText(country), codeText(code);
    const auto named = adminNames.find(key);
    const std::string state =
        region(countryText, codeText) ? codeText : named == adminNames.end() ? std::string() : named->second;
    Placed where{countryText, ""};
    if (const Region* territory = region("US", countryText); territory && territory->outlying) {
      where = {"US", territory->code};
    } else if (const Region* in = region(countryText, state)) {
      where.region = in->code;
    }
    return placedBy.emplace(std::move(key), std::move(where)).first->second;
  };
  if (parser.load(cities.string()).get(listed) != simdjson::SUCCESS) {
    throw std::runtime_error("fixture places: " + cities.string() + " is not a list of cities (tools/setup installs it)");
  }
  std::unordered_set<std::string> seen;  // "<country>\n<region>\n<name>" of the cities kept
  for (simdjson::dom::element city : listed) {
    const std::string_view name = field(city, "name");
    if (name.empty()) continue;
    const Placed& where = placed(field(city, "country"), field(city, "admin1"));
    std::string key = where.country + "\n" + where.region + "\n";
    key += name;
    if (seen.insert(std::move(key)).second) {
      std::string text(name);
      cities_.push_back({text, where.country, where.region, folded(text), coordinate(city, "lat"), coordinate(city, "lng")});
    }
  }
  std::sort(cities_.begin(), cities_.end(), [](const City& a, const City& b) { return a.name < b.name; });

  // us.json: [{"zip", "city", "state", "latitude", "longitude"}].
  simdjson::dom::array codes;
  if (zipCodes.empty()) {
    postalCodesError_ = "fixture places: no ZIP codes were given";
  } else if (parser.load(zipCodes.string()).get(codes) != simdjson::SUCCESS) {
    postalCodesError_ = "fixture places: " + zipCodes.string() + " is not a list of ZIP codes (tools/setup installs it)";
  } else {
    for (simdjson::dom::element code : codes) {
      const std::string_view zip = field(code, "zip");
      if (zip.empty()) continue;
      const std::string town(field(code, "city"));
      postalCodes_.push_back({std::string(zip), std::string(field(code, "state")), town, folded(town),
                              coordinate(code, "latitude"), coordinate(code, "longitude")});
    }
    std::sort(postalCodes_.begin(), postalCodes_.end(),
              [](const PostalCode& a, const PostalCode& b) { return a.code < b.code; });
  }
}

const FixturePlaces& FixturePlaces::installed() {
  static const FixturePlaces places(TAVIX_ISO_CODES_JSON_DIR, TAVIX_PLACES_CITIES, TAVIX_PLACES_ZIP_CODES);
  return places;
}

std::string FixturePlaces::countryCode(const std::string& nameOrCode) const {
  const std::string wanted = folded(nameOrCode);
  for (const auto& [code, name] : countries_) {
    if (folded(code) == wanted || folded(name) == wanted) return code;
  }
  // The names sites use beside ISO's.
  static const std::map<std::string, std::string> kOtherNames = {
      {"united states of america", "US"}, {"usa", "US"}, {"united kingdom of great britain and northern ireland", "GB"}};
  const auto other = kOtherNames.find(wanted);
  return other == kOtherNames.end() ? "" : other->second;
}

std::string FixturePlaces::countryName(const std::string& code) const {
  for (const auto& [alpha2, name] : countries_) {
    if (alpha2 == code) return name;
  }
  return code;
}

const FixturePlaces::Region* FixturePlaces::region(const std::string& country, const std::string& nameOrCode) const {
  if (nameOrCode.empty()) return nullptr;
  const auto found = regionIndex_.find(country + "\n" + folded(nameOrCode));
  return found == regionIndex_.end() ? nullptr : &regions_[found->second];
}

json FixturePlaces::regions(const std::string& country, const std::string& query, std::size_t limit) const {
  const std::string code = countryCode(country);
  const std::string wanted = folded(query);
  json places = json::array();
  for (const auto& candidate : regions_) {
    if (places.size() >= limit) break;
    if (!code.empty() && candidate.country == code && startsWith(candidate.name, wanted)) {
      places.push_back({{"name", candidate.name}, {"code", candidate.code}, {"country", countryName(code)}});
    }
  }
  return {{"places", places}};
}

json FixturePlaces::cities(const std::string& country, const std::string& regionName, const std::string& query,
                           std::size_t limit) const {
  const std::string code = countryCode(country);
  const Region* within = code.empty() ? nullptr : region(code, regionName);
  json places = json::array();
  if (code.empty() || (!regionName.empty() && !within)) return {{"places", places}};
  const std::string wanted = folded(query);
  std::vector<const City*> found;
  for (const auto& city : cities_) {
    if (city.country == code && (!within || city.region == within->code) && city.folded.starts_with(wanted)) {
      found.push_back(&city);
    }
  }
  // The places of the very name typed first, then the others by name.
  std::stable_partition(found.begin(), found.end(), [&](const City* city) { return city->folded == wanted; });
  if (found.size() > limit) found.resize(limit);
  for (const City* city : found) {
    const Region* in = region(code, city->region);
    places.push_back({{"name", city->name},
                      {"region", in ? in->name : ""},
                      {"region_code", city->region},
                      {"country", countryName(code)},
                      {"country_code", code}});
  }
  return {{"places", places}};
}

json FixturePlaces::postalCodes(const std::string& country, const std::string& regionName, const std::string& cityName,
                               const std::string& query, std::size_t limit) const {
  if (!postalCodesError_.empty()) throw std::runtime_error(postalCodesError_);
  json places = json::array();
  const Region* within = regionName.empty() ? nullptr : region("US", regionName);
  // Only the United States' codes are known, and a town only in its state.
  if (countryCode(country) != "US" || (!regionName.empty() && !within) || (!cityName.empty() && !within)) {
    return {{"places", places}};
  }
  const std::string town = folded(cityName), typed = folded(query);
  std::vector<const PostalCode*> around;  // the codes of the region and town asked, by code
  for (const auto& code : postalCodes_) {
    if ((!within || code.region == within->code) && (town.empty() || code.folded == town)) around.push_back(&code);
  }
  if (around.empty() && !town.empty()) {
    // A town the codes do not name: those around its place, or the nearest of its state.
    const auto city = std::find_if(cities_.begin(), cities_.end(), [&](const City& each) {
      return each.country == "US" && each.region == within->code && each.folded == town;
    });
    if (city != cities_.end()) {
      constexpr double kAround = 15;
      std::vector<std::pair<double, const PostalCode*>> near;
      for (const auto& code : postalCodes_) {
        if (code.region != within->code) continue;
        near.emplace_back(kilometres(city->latitude, city->longitude, code.latitude, code.longitude), &code);
      }
      std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [distance, code] : near) {
        if (!around.empty() && distance > kAround) break;
        around.push_back(code);
      }
      std::sort(around.begin(), around.end(), [](const PostalCode* a, const PostalCode* b) { return a->code < b->code; });
    }
  }
  for (const PostalCode* code : around) {
    if (places.size() >= limit) break;
    if (!code->code.starts_with(typed)) continue;
    places.push_back({{"postal_code", code->code}, {"city", code->town}, {"region_code", code->region},
                      {"country_code", "US"}});
  }
  return {{"places", places}};
}

}  // namespace tavix::testing
