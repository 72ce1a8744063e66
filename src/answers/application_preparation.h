// ApplicationPreparation: the page an application starts on (the entry URL of a posting), and the
// timing and comparison rules of one application step: scan and tailor together, then fill; fill,
// settle and rescan until the form stops changing; which fields of a rescan to fill again.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/form_field.h"
#include "platform/async/task.h"

namespace tavix::ApplicationPreparation {

// The URL to open for a posting: the saved page of a resumed review when one is given (nothing when
// it is no URL); else the posting, turned into its application page on Lever, SmartRecruiters and
// the Greenhouse-hosted career pages the rules know; nothing when the posting is no URL.
[[nodiscard]] std::optional<std::string> entryURL(const std::string& posting,
                                                  const std::optional<std::string>& savedPage = std::nullopt);

// Scans and tailors at the same time, then fills. The first failure of the scan or the tailoring
// cancels the other and is passed on, and the fill does not run; a cancelled caller fails with
// CancellationError before the fill.
Task<void> run(std::function<Task<void>()> scan, std::function<Task<void>()> tailor, std::function<Task<void>()> fill);

// A form as one scan saw it; equal signatures mean the same form.
using Signature = std::vector<std::string>;
// Scan (unless `initial` is given), then fill, settle and scan again until a scan gives the
// signature of the one before it (true), or a signature comes back or the deadline passes (false).
// The deadline is tested before each pass; errors of the three steps are passed on.
Task<bool> fillRevealedFields(std::chrono::milliseconds timeout, std::optional<Signature> initial,
                              std::function<Task<Signature>()> scan, std::function<Task<void>()> fill,
                              std::function<Task<void>()> settle);

// The ids of the current scan's fields to fill again: every field without an identical control
// (all but the id compared) left over from the previous scan once the stale ids are dropped.
[[nodiscard]] std::set<std::string> fieldsToFillAfterRescan(const std::vector<FormField>& previous,
                                                            const std::vector<FormField>& current,
                                                            const std::set<std::string>& stale);

}  // namespace tavix::ApplicationPreparation
