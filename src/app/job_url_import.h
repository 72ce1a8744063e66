#pragma once

// Importing jobs from pasted links: the parser of the pasted text, and the texts the add-jobs sheet
// shows for an import's progress and outcome.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavix {

namespace JobURLImport {
inline constexpr std::size_t kMaximumLinks = 50;
// The links of the pasted text: one per non-blank line, trimmed, in input order, repeats dropped.
// Throws DesktopServiceError (server) "Paste up to 50 job URLs, one per line." for no line or more
// than 50, and "Line <n> needs a valid http(s) job URL." for a line that is not an http or https
// address with a host and without user name or password (n counts the non-blank lines from 1).
[[nodiscard]] std::vector<std::string> parse(const std::string& text);
}  // namespace JobURLImport

struct JobImportProgress {
  enum class Phase { importing, refreshing };
  std::int64_t total = 0, attempted = 0, added = 0, failed = 0;
  std::optional<std::string> currentHost;
  bool isStopping = false;
  Phase phase = Phase::importing;
};

struct JobImportFailure {
  std::string url;
  std::string message;
};

struct JobImportOutcome {
  std::int64_t added = 0;
  std::vector<JobImportFailure> failures;
  std::vector<std::string> unattempted;
  bool stopped = false;
  std::optional<std::string> refreshError;

  // The failed links followed by the untried ones.
  [[nodiscard]] std::vector<std::string> remainingURLs() const;
};

// The sheet's progress headline and counts line.
[[nodiscard]] std::string importProgressHeadline(const JobImportProgress& progress);
[[nodiscard]] std::string importProgressCounts(const JobImportProgress& progress);
// The primary button's title: "Adding…", "Add to Auto Apply queue" (the text holds a line break) or
// "Add to workspace".
[[nodiscard]] std::string addJobsButtonTitle(const std::string& text, bool submitting);

// What a finished import leaves: the toast of a full success, or the sheet's error line and the links
// left in the field.
struct ImportResult {
  bool closeSheet = false;
  std::optional<std::string> toast;
  std::optional<std::string> errorLine;
  std::string remainingText;  // the field's text afterwards
};
[[nodiscard]] ImportResult importResult(std::size_t parsedLinks, const JobImportOutcome& outcome);
// The error line after a cancelled import.
[[nodiscard]] std::string importCanceledMessage(std::int64_t added);
// What a cancelled import leaves: the sheet stays open with that error line and the links that
// were not confirmed (the cancelled one among them) in the field.
[[nodiscard]] ImportResult importCanceledResult(const JobImportOutcome& outcome);

}  // namespace tavix
