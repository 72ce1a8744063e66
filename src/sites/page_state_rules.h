// What a reading of the page says about the application: the snapshot tests for a job that is gone,
// a Workday posting whose apply entry has not appeared yet, a step still loading, a form that
// changed and the questions the last scan missed.
#pragma once

#include <string>
#include <vector>

#include "model/form_field.h"
#include "model/wire_agent.h"
#include "sites/workday_step_reports.h"

namespace tavix {

// The page says the job is gone (and shows no form, final control or apply entry).
[[nodiscard]] bool isUnavailableJob(const EmbeddedBrowserSnapshot& snapshot);
// A Workday posting page whose apply entry has not appeared yet.
[[nodiscard]] bool isPendingWorkdayPosting(const EmbeddedBrowserSnapshot& snapshot);
// An application step that is still loading: loading text, or a Workday apply address without an
// error text, while no control moves the application on.
[[nodiscard]] bool isLoadingApplicationStep(const EmbeddedBrowserSnapshot& snapshot);
// The page now shows a form (not final, not blocked) that the native scan and fill should take up
// again: the earlier page had none, or the set of its non-button controls changed.
[[nodiscard]] bool canResumeNativePreparation(const EmbeddedBrowserSnapshot& snapshot,
                                              const EmbeddedBrowserSnapshot& after);
// The normalised questions the latest scan missed (missing labels it has no field for or left
// unbound, unbound disclosure labels, the labels of repainted fields, "" for each lost one), sorted.
[[nodiscard]] std::vector<std::string> unscannedQuestions(const EmbeddedBrowserSnapshot& snapshot,
                                                          const std::vector<FormField>& fields);
[[nodiscard]] bool hasUnscannedQuestions(const EmbeddedBrowserSnapshot& snapshot, const std::vector<FormField>& fields);

}  // namespace tavix
