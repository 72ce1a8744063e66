#include "resume/resume_sheet_rules.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/text/text.h"

namespace tavix::resume_rules {

std::optional<std::int64_t> sizePercent(std::string_view growth) {
  std::string trimmed = text::trimWhitespaceAndNewlines(growth);
  std::string_view digits = trimmed;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > largest + 1) return std::nullopt;
    return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > largest) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t sizePageLimit(std::optional<std::int64_t> percent, std::optional<std::int64_t> basePages) {
  if (!percent || *percent <= 0) return 1;
  const std::int64_t base = basePages.value_or(1);
  // Past 10 000 % every base of at least one page is over the cap; the bound keeps the product exact.
  __extension__ using Wide = __int128;  // a compiler extension, named once
  const Wide grown = static_cast<Wide>(base) * (100 + std::min<std::int64_t>(*percent, 10'000));
  Wide limit = grown / 100 + (grown % 100 > 0 ? 1 : 0);
  return static_cast<std::int64_t>(std::min<Wide>(limit, kMostPages));
}

std::string sizeAction(bool originalSpacing, std::optional<bool> loadedSpacing) {
  return originalSpacing || loadedSpacing.value_or(false) ? "layout" : "ai";
}

std::string sizeSummary(std::optional<std::int64_t> basePages, std::int64_t limit) {
  return "Uploaded master: " + std::to_string(basePages.value_or(1)) + " page(s) · New limit: " +
         std::to_string(limit) + " page(s), up to 10.";
}

std::optional<std::string> customResumeInputError(std::string_view title, std::string_view company,
                                                  std::string_view description, std::string_view conditions) {
  const std::size_t titleLength = text::graphemeCount(text::trimmedView(title));
  if (titleLength < 2 || titleLength > 160) return kTitleError;
  const std::size_t descriptionLength = text::graphemeCount(text::trimmedView(description));
  if (descriptionLength < 100 || descriptionLength > 20'000) return kDescriptionError;
  if (text::graphemeCount(company) > 160 || text::graphemeCount(conditions) > 2'000) return kCompanyConditionsError;
  return std::nullopt;
}

std::string customResumeInputKey(std::string_view title, std::string_view company, std::string_view description,
                                 std::string_view conditions) {
  std::string key(title);
  for (std::string_view part : {company, description, conditions}) {
    key.push_back('\0');
    key.append(part);
  }
  return key;
}

std::string newRequestID() {
  gchar* made = g_uuid_string_random();
  std::string id = text::uppercased(made);
  g_free(made);
  return id;
}

static std::string counted(std::int64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string changesSummary(const TailoringChanges& changes) {
  return counted(changes.experienceChangeCount, "experience bullet") + " rewritten · " +
         counted(changes.skillCategoryChangeCount, "skill section") + " reordered";
}

std::string changeLabel(const ResumeExperienceChange& change) {
  if (change.changeType == "removed_for_page_limit") return "Removed to fit page limit";
  if (change.changeType == "added") return "Added bullet";
  return "Bullet " + std::to_string(change.bulletNumber);
}

std::string changeHeading(const ResumeExperienceChange& change) {
  std::string heading;
  for (const std::string& part : {change.role, change.company}) {
    if (!text::trimmedView(part).empty()) heading += part + " · ";
  }
  return heading + changeLabel(change);
}

DiffRows experienceRows(const ResumeExperienceChange& change) {
  return {change.changeType != "added", !change.tailored.empty()};
}

}  // namespace tavix::resume_rules
