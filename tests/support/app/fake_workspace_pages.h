#pragma once

// What the workspace's parts reach of its two pages, for the app tests: a page's jobs (its
// selection, job tabs and queue start), a page's selection following its browser, the LinkedIn
// browser's search, the reactions' questions and what the sheets read. Each keeps what it was told in plain fields; a page's tab closings and queue
// starts may go to logs the test shares between both pages.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/workspace_actions.h"
#include "app/workspace_presentations.h"
#include "app/workspace_reactions.h"
#include "cloud/desktop_service_error.h"

namespace tavix::test {

struct FakePageJobs final : WorkspacePageJobs {
  std::string name;       // "<name>:<job id or *>" in `tabClosures` for each closing
  std::string queueName;  // in `queueStarts` for each start
  std::vector<std::string>* tabClosures = nullptr;
  std::vector<std::string>* queueStarts = nullptr;
  std::optional<std::string> selection;
  std::vector<std::string> selected;  // the ids selected, in order

  FakePageJobs() = default;
  FakePageJobs(std::string pageName, std::string queue, std::vector<std::string>* closings,
               std::vector<std::string>* starts)
      : name(std::move(pageName)), queueName(std::move(queue)), tabClosures(closings), queueStarts(starts) {}
  [[nodiscard]] std::optional<std::string> selectionID() const override { return selection; }
  void clearSelection() override { selection.reset(); }
  void selectJob(const Job& job) override { selected.push_back(job.id); }
  void removeJobTabs(const std::optional<std::string>& jobID) override {
    if (tabClosures) tabClosures->push_back(name + ":" + jobID.value_or("*"));
  }
  void startQueue() override {
    if (queueStarts) queueStarts->push_back(queueName);
  }
};

struct FakePageFollowing final : PageJobFollowing {
  std::vector<std::optional<std::string>> followed;  // the ids the selection followed

  void followBrowserJob(const std::optional<Job>& job) override {
    followed.push_back(job ? std::optional<std::string>(job->id) : std::nullopt);
  }
};

// A LinkedIn browser that is signed in, finds `discovered` (or fails with the service's
// `discoveryFailure`) and lists `listed`; a search asked for other than `expectedLimit` results,
// when one is set, fails the test.
struct FakeLinkedInJobSearch final : LinkedInJobSearch {
  bool discovering = false;
  bool signedIn = true;
  std::vector<std::string> discovered;
  std::optional<std::string> discoveryFailure;
  std::optional<int> expectedLimit;
  std::vector<Job> listed;
  int opens = 0;

  [[nodiscard]] bool isDiscoveringLinkedInJobs() const override { return discovering; }
  Task<std::vector<std::string>> discoverLinkedInJobURLs(std::string, std::string, int limit) override {
    if (discoveryFailure) throw DesktopServiceError::server(*discoveryFailure);
    if (expectedLimit) {
      EXPECT_EQ(limit, *expectedLimit);
    }
    co_return discovered;
  }
  bool linkedInBrowserSignedIn() override { return signedIn; }
  Task<bool> openLinkedInWorkspace() override {
    ++opens;
    co_return true;
  }
  [[nodiscard]] std::vector<Job> listedLinkedInJobs() const override { return listed; }
};

// What the reactions ask about the tour and the starts that wait: plain fields, a LinkedIn start
// waiting at first.
struct FakeReactionsWorkspace final : WorkspaceReactionsDelegate {
  bool restoring = false, touring = false, autoStartPending = true, openingReview = false;
  int linkedInOpened = 0, linkedInStarts = 0;

  bool consumeRestoringTourPage() override { return std::exchange(restoring, false); }
  [[nodiscard]] bool tourShowing() const override { return touring; }
  [[nodiscard]] bool linkedInAutoStartPending() const override { return autoStartPending; }
  void dropLinkedInAutoStart() override { autoStartPending = false; }
  void startLinkedInAutoApply() override { ++linkedInStarts; }
  void openLinkedInInItsBrowser() override { ++linkedInOpened; }
  [[nodiscard]] bool openingGPTReview() const override { return openingReview; }
  void clearOpeningGPTReview() override { openingReview = false; }
};

// What the sheets read of the applications page: a service holding `jobCount` jobs.
struct FakeSheetsWorkspace final : WorkspacePresentationsDelegate {
  std::size_t jobCount = 2;
  int passwordSaves = 0;

  [[nodiscard]] std::size_t serviceJobCount() const override { return jobCount; }
  void workdayPasswordSaved() override { ++passwordSaves; }
};

}  // namespace tavix::test
