// The page-free rules of Workday's widget drivers: which values each driver can type and how, the
// text a history description is typed as, the catalog queries that may stand in for an approved
// field of study, and the fill-side choices of what goes to the skills and career-source prompts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/plan.h"
#include "model/wire_agent.h"

namespace tavix {

// Whether a host name lies under one of the Workday tenant domains (a dot, then the domain, at its
// end; compared as given).
[[nodiscard]] bool isWorkdayTenantHost(const std::string& host);

namespace WorkdayCatalogRecovery {
inline constexpr const char* kCapability = "workday-catalog-query-v1";
// The catalog queries that may stand in for an approved value, normalised (white-space runs as
// one blank, lower case): "computer science" and "computer and information science" stand for
// each other, then "Computer"; every other value has none.
[[nodiscard]] std::vector<std::string> allowedQueries(const std::string& value);
// Whether a snapshot's form may be searched as a Workday catalog: taken in the main frame
// (`inMainFrame`: the given frame is none or the main frame), not flagged as a child frame, on an
// https page of a Workday tenant host.
[[nodiscard]] bool supported(const EmbeddedBrowserSnapshot& snapshot, bool inMainFrame);
// Whether a query character has a key in the catalog search: ASCII letters and the space only.
[[nodiscard]] bool queryCharacterHasKey(char character);
}  // namespace WorkdayCatalogRecovery

namespace WorkdaySkillKeyboard {
// The most values one prompt takes, and the longest value typed.
inline constexpr std::size_t kMaxValues = 100;
inline constexpr std::size_t kMaxValueLength = 80;
// The text typed for a value without a preferred query: a short catalog name for a few common
// spellings ("golang" → "Go", "nodejs" → "Node.js", "rest apis" → "REST", ...), else the value.
[[nodiscard]] std::string aliasQuery(const std::string& value);
// Whether a value can be typed key by key: 1 to 80 ASCII characters, no line break, each on a key
// of the key table or a shifted one.
[[nodiscard]] bool typeable(const std::string& value);
// The skills of a planned answer: its non-empty lines (ended by a line feed or a carriage return
// and line feed), otherwise untrimmed, once each, in code point order.
[[nodiscard]] std::vector<std::string> skillsOf(const std::string& value);
}  // namespace WorkdaySkillKeyboard

namespace WorkdayDateKeyboard {
// The number a date part is typed as: 1 to 4 decimal digits; none for anything else.
[[nodiscard]] std::optional<int> typeableValue(const std::string& value);
// The ANSI key code of a digit.
[[nodiscard]] std::optional<std::uint16_t> digitKeyCode(char digit);
}  // namespace WorkdayDateKeyboard

namespace WorkdayHistoryTextInput {
inline constexpr std::size_t kMaxCharacters = 20'000;
// A description as the employer's form takes it: comparison signs spelled out, brackets and braces
// as parentheses, double quotes as right single quotation marks, backslashes as slashes.
[[nodiscard]] std::string employerText(const std::string& text);
// Whether a text can go in as one key event: not empty, at most 20000 user-perceived characters,
// no control or format character but tab, line feed and carriage return.
[[nodiscard]] bool typeable(const std::string& text);
}  // namespace WorkdayHistoryTextInput

// The fill run's choices of what it hands to the Workday drivers, from the items its fill script
// listed and the fields it sent.
namespace WorkdayHandOff {
// The sent field a native item names: the first with the item's id and exactly its value.
[[nodiscard]] const PlannedField* sentField(const std::vector<PlannedField>& sent, const std::string& id,
                                            const std::string& value);
// A history-text item's field, when its kind's test holds: sponsorship details from the work
// authorization profile or answer memory outside any history entry, or a work description from the
// résumé; only textareas.
[[nodiscard]] bool historyTextEligible(const PlannedField& field, bool sponsorshipDetails);
// A skills prompt ("Skills": résumé skills of type workday-skills) or a résumé education entry's
// field of study ("Field of Study"); none for anything else.
[[nodiscard]] std::optional<std::string> skillsPromptLabel(const PlannedField& field);
// The label of the one option of the field that matches `value` (its value exactly, or its label
// ignoring case); none when no option or several match.
[[nodiscard]] std::optional<std::string> approvedChoiceLabel(const PlannedField& field, const std::string& value);
// The applicant gave this answer herself, in the questions popup or by editing the field: her own
// answer to a referral-source question names the source to choose, as a saved preference does.
[[nodiscard]] bool applicantsOwnAnswer(const PlannedField& field);
// The source the applicant's own answer names: the label of the one option that matches `value`,
// `value` itself when no option matches (the picker may hold sources the scan did not list); none
// when several match, since choosing among them would be a guess.
[[nodiscard]] std::optional<std::string> ownAnswerChoiceLabel(const PlannedField& field, const std::string& value);
// The employer the career-source driver looks for: the job's company, unless it is blank or only
// the host name of the job's address (what a job added by its link carries until its posting is
// read), which names no employer; the driver then goes by the Workday tenant.
[[nodiscard]] std::optional<std::string> employerName(const std::string& company, const std::string& jobURL);
// The progress text of a skills prompt: "Adding résumé skills… 3/12", or the field of study's.
[[nodiscard]] std::string skillsProgressMessage(const std::string& fieldLabel, int done, int total);
}  // namespace WorkdayHandOff

}  // namespace tavix
