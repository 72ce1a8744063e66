#include "sites/workday_widget_rules.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr std::array<std::string_view, 2> kWorkdayTenantDomains = {"myworkdayjobs.com", "myworkdaysite.com"};

// The unshifted characters of the typing key table, and the shifted ones typed on them.
constexpr std::string_view kKeyCharacters = "asdfhgzxcvbqweryt123465=97-80]ou[ipl'jk;\\,/nm. `";
constexpr std::string_view kShiftedCharacters = "+_()#&:!@$%^*?\"|<>{}~";

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// White-space runs as one blank, trimmed, lower case.
std::string normalizedValue(const std::string& value) {
  std::string joined;
  bool gap = false;
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return text::lowercased(value);
  for (const char* at = value.c_str(); *at; at = g_utf8_next_char(at)) {
    if (g_unichar_isspace(g_utf8_get_char(at))) {
      gap = !joined.empty();
      continue;
    }
    if (gap) joined += ' ';
    gap = false;
    joined.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
  }
  return text::lowercased(joined);
}

}  // namespace

bool isWorkdayTenantHost(const std::string& host) {
  return std::any_of(kWorkdayTenantDomains.begin(), kWorkdayTenantDomains.end(), [&](std::string_view domain) {
    return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
  });
}

namespace WorkdayCatalogRecovery {

std::vector<std::string> allowedQueries(const std::string& value) {
  const std::string key = normalizedValue(value);
  if (key == "computer science") return {"Computer and Information Science", "Computer"};
  if (key == "computer and information science") return {"Computer Science", "Computer"};
  return {};
}

bool supported(const EmbeddedBrowserSnapshot& snapshot, bool inMainFrame) {
  if (snapshot.frame || !inMainFrame) return false;
  GUri* uri = g_uri_parse(snapshot.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool https = scheme && text::lowercased(scheme) == "https";
  const bool workday = host && isWorkdayTenantHost(host);
  g_uri_unref(uri);
  return https && workday;
}

bool queryCharacterHasKey(char character) {
  return character == ' ' || (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

}  // namespace WorkdayCatalogRecovery

namespace WorkdaySkillKeyboard {

std::string aliasQuery(const std::string& value) {
  static const std::map<std::string, std::string> aliases = {
      {"golang", "Go"}, {"react.js", "React"}, {"reactjs", "React"}, {"nodejs", "Node.js"}, {"rest apis", "REST"}};
  const auto found = aliases.find(text::lowercased(value));
  return found == aliases.end() ? value : found->second;
}

bool typeable(const std::string& value) {
  if (value.empty() || value.size() > kMaxValueLength) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
    const char lower = static_cast<char>(std::tolower(byte));
    return kKeyCharacters.find(lower) != std::string_view::npos ||
           kShiftedCharacters.find(c) != std::string_view::npos;
  });
}

std::vector<std::string> skillsOf(const std::string& value) {
  std::set<std::string> lines;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = std::min(value.find('\n', start), value.size());
    // A carriage return before the line feed belongs to the line end, not to the skill.
    std::size_t last = end;
    if (end < value.size() && last > start && value[last - 1] == '\r') --last;
    if (last > start) lines.insert(value.substr(start, last - start));
    start = end + 1;
  }
  // std::string orders bytewise, which for UTF-8 is code point order.
  return {lines.begin(), lines.end()};
}

}  // namespace WorkdaySkillKeyboard

namespace WorkdayDateKeyboard {

std::optional<int> typeableValue(const std::string& value) {
  if (value.empty() || value.size() > 4) return std::nullopt;
  if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoi(value);
}

std::optional<std::uint16_t> digitKeyCode(char digit) {
  constexpr std::uint16_t kCodes[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
  if (digit < '0' || digit > '9') return std::nullopt;
  return kCodes[digit - '0'];
}

}  // namespace WorkdayDateKeyboard

namespace WorkdayHistoryTextInput {

std::string employerText(const std::string& text) {
  std::string result = text;
  constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"<=", "at most "}, {">=", "at least "}, {"<", "less than "}, {">", "more than "},
      {"[", "("},         {"]", ")"},          {"{", "("},          {"}", ")"},
      {"\"", "\u2019"},   {"\\", "/"},
  };
  for (const auto& [from, to] : kReplacements) result = replaceAll(std::move(result), from, to);
  return result;
}

bool typeable(const std::string& text) {
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at)) {
    const gunichar scalar = g_utf8_get_char(at);
    const GUnicodeType type = g_unichar_type(scalar);
    const bool control = type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
    if (control && scalar != '\t' && scalar != '\n' && scalar != '\r') return false;
  }
  return text::graphemeCount(text) <= kMaxCharacters;
}

}  // namespace WorkdayHistoryTextInput

namespace WorkdayHandOff {

const PlannedField* sentField(const std::vector<PlannedField>& sent, const std::string& id, const std::string& value) {
  const auto found = std::find_if(sent.begin(), sent.end(), [&](const PlannedField& field) {
    return field.id == id && field.value && *field.value == value;
  });
  return found == sent.end() ? nullptr : &*found;
}

bool historyTextEligible(const PlannedField& field, bool sponsorshipDetails) {
  if (field.type != "textarea") return false;
  const std::string source = field.source.value_or("");
  if (sponsorshipDetails) {
    return !field.historySection && (source == "work authorization profile" || source == "answer memory");
  }
  return field.historySection == "work" && field.historyKey == "description" &&
         source.find("résumé") != std::string::npos;
}

std::optional<std::string> skillsPromptLabel(const PlannedField& field) {
  if (field.type == "workday-skills" && field.source == "résumé skills") return "Skills";
  if (field.historySection == "education" && field.historyKey == "field_of_study" &&
      field.source.value_or("").find("résumé") != std::string::npos) {
    return field.type == "workday-skills" ? "Skills" : "Field of Study";
  }
  return std::nullopt;
}

std::optional<std::string> employerName(const std::string& company, const std::string& jobURL) {
  std::optional<std::string> name = text::trimmedNonEmpty(company);
  if (!name) return std::nullopt;
  GUri* uri = g_uri_parse(jobURL.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool isHost = uri && g_uri_get_host(uri) && text::caseInsensitiveEquals(g_uri_get_host(uri), *name);
  if (uri) g_uri_unref(uri);
  if (isHost) return std::nullopt;
  return name;
}

namespace {

// The options matching `value` (its value exactly, or its label ignoring case): how many, and the
// label of the last.
std::pair<int, std::optional<std::string>> matchingOptions(const PlannedField& field, const std::string& value) {
  std::optional<std::string> label;
  int matching = 0;
  for (const auto& option : field.options.value_or(std::vector<FormOption>{})) {
    if (option.value == value || text::caseInsensitiveEquals(option.label, value)) {
      ++matching;
      label = option.label;
    }
  }
  return {matching, label};
}

}  // namespace

std::optional<std::string> approvedChoiceLabel(const PlannedField& field, const std::string& value) {
  const auto [matching, label] = matchingOptions(field, value);
  return matching == 1 ? label : std::nullopt;
}

std::optional<std::string> ownAnswerChoiceLabel(const PlannedField& field, const std::string& value) {
  const auto [matching, label] = matchingOptions(field, value);
  if (matching == 0) return value;
  return matching == 1 ? label : std::nullopt;
}

bool applicantsOwnAnswer(const PlannedField& field) {
  if (!field.source || !field.value || text::trimWhitespaceAndNewlines(*field.value).empty()) return false;
  const std::string source = text::lowercased(*field.source);
  return source == "human popup" || source == "human edit";
}

std::string skillsProgressMessage(const std::string& fieldLabel, int done, int total) {
  if (fieldLabel == "Skills") return "Adding résumé skills\u2026 " + std::to_string(done) + "/" + std::to_string(total);
  return "Selecting résumé field of study\u2026";
}

}  // namespace WorkdayHandOff

}  // namespace tavix
