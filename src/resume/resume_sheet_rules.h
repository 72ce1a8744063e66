#pragma once

// The rules behind the résumé sheets, free of any view: the size sheet's percentage, page limit and
// update action; the custom-résumé form's checks and request identifier; and the lines of the list
// of changes that tailoring made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/wire_tailoring.h"

namespace tavix::resume_rules {

// -- size sheet ------------------------------------------------------------------------------------

inline constexpr const char* kPercentError = "Enter a whole percentage from 0 to 200. Use 0 for one page.";
inline constexpr const char* kSizeConditions =
    "Retailor this résumé within the selected page limit. Use relevant original content where helpful, preserve "
    "current human corrections and factual claims, and do not invent experience or metrics.";
inline constexpr std::int64_t kLargestPercent = 200;
inline constexpr std::int64_t kMostPages = 10;

// The field's text, trimmed, as a whole decimal number (a leading sign allowed); none for an empty
// text, a fraction, a trailing percent sign, a word or a number beyond 64 bits.
[[nodiscard]] std::optional<std::int64_t> sizePercent(std::string_view growth);
// The new page limit: 1 for no, zero or a negative percentage; else the base pages (1 when unknown)
// grown by the percentage, rounded up, at most 10.
[[nodiscard]] std::int64_t sizePageLimit(std::optional<std::int64_t> percent, std::optional<std::int64_t> basePages);
// "layout" when original spacing is on, or was on in the loaded state and is now turned off; else "ai".
[[nodiscard]] std::string sizeAction(bool originalSpacing, std::optional<bool> loadedSpacing);
// "Uploaded master: 2 page(s) · New limit: 3 page(s), up to 10."
[[nodiscard]] std::string sizeSummary(std::optional<std::int64_t> basePages, std::int64_t limit);

// -- custom résumé ---------------------------------------------------------------------------------

inline constexpr const char* kTitleError = "Enter a job title (2–160 characters).";
inline constexpr const char* kDescriptionError = "Paste a job description (100–20,000 characters).";
inline constexpr const char* kCompanyConditionsError =
    "Company may contain up to 160 characters and conditions up to 2,000.";

// The message of the first failing check of the form, or none when it may be sent. Lengths count
// user-perceived characters; title and description are trimmed first, company and conditions not.
[[nodiscard]] std::optional<std::string> customResumeInputError(std::string_view title, std::string_view company,
                                                                std::string_view description,
                                                                std::string_view conditions);
// The four fields as typed, joined with U+0000: a change of any of them, white space included,
// gives another key.
[[nodiscard]] std::string customResumeInputKey(std::string_view title, std::string_view company,
                                               std::string_view description, std::string_view conditions);
// A new random UUID in its upper-case hyphenated text form (36 characters).
[[nodiscard]] std::string newRequestID();

// -- changes after tailoring -----------------------------------------------------------------------

// "3 experience bullets rewritten · 1 skill section reordered", from the two counts.
[[nodiscard]] std::string changesSummary(const TailoringChanges& changes);
// "Removed to fit page limit", "Added bullet" or "Bullet N".
[[nodiscard]] std::string changeLabel(const ResumeExperienceChange& change);
// The heading of a bullet's change: its role, its company and its label joined with " · ", a blank
// role or company left out.
[[nodiscard]] std::string changeHeading(const ResumeExperienceChange& change);
struct DiffRows {
  bool before = false;
  bool after = false;
};
[[nodiscard]] DiffRows experienceRows(const ResumeExperienceChange& change);
// "Changes after tailoring", with the number of recorded changes in parentheses when there are any.
inline constexpr const char* kOlderResumeNote =
    "Detailed before-and-after changes were not recorded for this older tailored résumé.";

}  // namespace tavix::resume_rules
