// The rules a preparation applies to the answers of a plan: the current-date fields answered by this
// computer's date, the history date parts a partly answered date needs, and the approved answers a
// recovery may restore.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/form_field.h"
#include "model/plan.h"

namespace tavix {

namespace ApplicationSystemDate {
struct Day {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};
// Today in this computer's time zone.
[[nodiscard]] Day today();
// The plan with one planned answer, today's year, month ("%02d") or day ("%02d"), for every scanned
// field of type "workday-current-date-year", "-month" or "-day": those ids leave the planned, manual
// and ignored lists, the fresh answers are appended to `planned`, and the summary counts follow.
[[nodiscard]] FieldPlan applying(const FieldPlan& plan, const std::vector<FormField>& fields, Day date);
// A current-date field answered by this computer's date.
[[nodiscard]] bool isSystemField(const PlannedField& field);
}  // namespace ApplicationSystemDate

namespace ApplicationHistoryDates {
// The plan with every manual month or year of a résumé history entry (history keys "start_month",
// "start_year", "end_month", "end_year") marked required when the planned list answers the other part
// of the same date of the same entry: a page takes no date of a year alone (a résumé's "2018 - 2021"
// gives the years, the months are the applicant's), so the missing part is a question for the
// applicant even where the page does not mark the date required. A school's month is left as the
// page marks it: its year alone is a whole date.
[[nodiscard]] FieldPlan requiringPartlyAnsweredDates(FieldPlan plan);
}  // namespace ApplicationHistoryDates

namespace ApplicationQuestionRecovery {
// The approved fields, planned first then manual, with drafts and reviewed edits applied.
[[nodiscard]] std::vector<PlannedField> effectiveFields(const std::vector<PlannedField>& planned,
                                                        const std::vector<PlannedField>& manual,
                                                        const std::map<std::string, std::string>& drafts,
                                                        const std::set<std::string>& reviewed);
// The one approved field with this id whose answer is exactly `value`; none when not exactly one.
[[nodiscard]] std::optional<PlannedField> approvedTarget(const std::string& fieldID, const std::string& value,
                                                         const std::vector<PlannedField>& fields,
                                                         const std::map<std::string, std::string>& drafts);
}  // namespace ApplicationQuestionRecovery

}  // namespace tavix
