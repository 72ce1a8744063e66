// Tests of the résumé card's rules: loads that overlap or are overtaken, the conditions that belong
// to one job, the derived status and titles, the tailor button's guard and what a finished tailoring
// tells the browser and the user.
#include "ui/resume/resume_card_rules.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

using namespace resume_card;

Job resumeCardJob(const std::string& id, const std::string& url) {
  Job job;
  job.id = id;
  job.url = url;
  job.targetURL = url;
  job.title = "Backend Developer";
  job.company = "Example";
  return job;
}

DocumentsResponse resumeDocumentsAt(std::optional<std::string> path, std::optional<bool> tailored,
                              std::optional<std::string> conditions = std::nullopt) {
  DocumentsResponse documents;
  documents.resume = std::move(path);
  documents.resumeIsTailored = tailored;
  documents.tailoringConditions = std::move(conditions);
  return documents;
}

PipelineRun resumeRunOf(const std::string& state, const std::string& action, const std::string& url) {
  PipelineRun run;
  run.state = state;
  run.action = action;
  run.jobURL = url;
  return run;
}

// Tests that a load overtaken by a later one (another job, or a Refresh of the same job) writes
// nothing, that only the newest load ends the loading, and that a cancelled load is dropped.
TEST(ResumeCardRulesTest, NewestLoadWins) {
  State state;
  const auto a = beginLoad(state, "A");
  const auto b = beginLoad(state, "B");
  EXPECT_FALSE(applyLoaded(state, a, false, "A", resumeDocumentsAt("/a.pdf", false)));
  endLoad(state, a);
  EXPECT_FALSE(state.documents);
  EXPECT_TRUE(state.isLoading) << "the newer load still runs";
  EXPECT_TRUE(applyLoaded(state, b, false, "B", resumeDocumentsAt("/b.pdf", true)));
  endLoad(state, b);
  EXPECT_EQ(resumePath(state), "/b.pdf");
  EXPECT_FALSE(state.isLoading);

  // Two loads of B overlap: the earlier one ends last and changes nothing, neither its error.
  const auto revision = beginLoad(state, "B");
  EXPECT_EQ(resumePath(state), "/b.pdf") << "the same job's documents stay while it reloads";
  const auto refresh = beginLoad(state, "B");
  applyLoadFailure(state, refresh, false, "offline");
  endLoad(state, refresh);
  EXPECT_FALSE(state.isLoading);
  EXPECT_FALSE(applyLoaded(state, revision, false, "B", resumeDocumentsAt("/old.pdf", false)));
  applyLoadFailure(state, revision, false, "late");
  endLoad(state, revision);
  EXPECT_EQ(state.documentLoadError, "offline");
  EXPECT_EQ(resumePath(state), "/b.pdf") << "a failed reload keeps the documents shown";

  // A cancelled load is dropped even when it is the newest; the next load clears the error.
  const auto cancelled = beginLoad(state, "B");
  EXPECT_FALSE(state.documentLoadError);
  EXPECT_FALSE(applyLoaded(state, cancelled, true, "B", resumeDocumentsAt("/c.pdf", true)));
  applyLoadFailure(state, cancelled, true, "cancelled");
  EXPECT_FALSE(state.documentLoadError);

  // A failed first load of another job leaves no documents and the upload-name row closed.
  state.isEditingResumeName = true;
  state.resumeRenameError = "too long";
  const auto other = beginLoad(state, "C");
  applyLoadFailure(state, other, false, "offline");
  EXPECT_FALSE(state.documents);
  EXPECT_FALSE(state.isEditingResumeName);
  EXPECT_FALSE(state.resumeRenameError);
  EXPECT_EQ(state.documentLoadError, "offline");
}

// Tests that conditions typed for one job go with a move to another, that loaded conditions fill
// only an empty field, and that untailored documents close the preview and the changes panel.
TEST(ResumeCardRulesTest, ConditionsAndPanelsFollowTheJob) {
  State state;
  enterJob(state, "A");
  state.tailoringConditions = "keep Java first";
  enterJob(state, "A");
  EXPECT_EQ(state.tailoringConditions, "keep Java first");
  applyLoaded(state, beginLoad(state, "A"), false, "A", resumeDocumentsAt("/a.pdf", true, "stored"));
  EXPECT_EQ(state.tailoringConditions, "keep Java first") << "typed conditions are never replaced";
  enterJob(state, "B");
  EXPECT_EQ(state.tailoringConditions, "");
  state.tailoringConditions = "  \n";
  state.isPreviewing = true;
  state.isShowingChanges = true;
  applyLoaded(state, beginLoad(state, "B"), false, "B", resumeDocumentsAt("/b.pdf", std::nullopt, " stored for B"));
  EXPECT_EQ(state.tailoringConditions, " stored for B");
  EXPECT_FALSE(state.isPreviewing);
  EXPECT_FALSE(state.isShowingChanges);
}

TEST(ResumeCardRulesTest, RevisionReloadsTheNamedJobOrEveryJob) {
  const Job job = resumeCardJob("A", "https://jobs.example/a");
  EXPECT_TRUE(revisionReloads(std::nullopt, job));
  EXPECT_TRUE(revisionReloads("https://jobs.example/a", job));
  EXPECT_FALSE(revisionReloads("https://jobs.example/b", job));
}

struct ResumeNameCase {
  std::optional<DocumentsResponse> documents;
  std::string name;
};

TEST(ResumeCardRulesTest, ResumeName) {
  DocumentsResponse named = resumeDocumentsAt("/tmp/docs/Ada-Backend.pdf", true);
  named.resumeName = "Ada Lovelace.pdf";
  DocumentsResponse blankName = resumeDocumentsAt("/tmp/docs/Ada-Backend.pdf", true);
  blankName.resumeName = "  ";
  const ResumeNameCase cases[] = {
      {named, "Ada Lovelace.pdf"},
      {blankName, "Ada-Backend.pdf"},
      {resumeDocumentsAt(" ", false), "Résumé"},
      {std::nullopt, "Résumé"},
  };
  for (const auto& c : cases) {
    State state;
    state.documents = c.documents;
    EXPECT_EQ(resumeName(state), c.name);
  }
}

struct ResumeStatusCase {
  const char* name;
  std::optional<std::string> jobState;
  std::optional<bool> tailored;
  Facts facts;
  bool starting;
  std::string status;
  std::string title;
  bool disabled;
};

// Tests the header's status, the tailor button's title and its guard for each situation of the job,
// the service and the browser.
TEST(ResumeCardRulesTest, StatusTitleAndGuard) {
  const std::string url = "https://jobs.example/a";
  Facts cloud;
  cloud.cloudTailoringThisJob = true;
  Facts ownRun;
  ownRun.pipeline = resumeRunOf("running", "tailor-job", url);
  Facts otherRun;
  otherRun.pipeline = resumeRunOf("running", "tailor-job", "https://jobs.example/b");
  Facts finishedRun;
  finishedRun.pipeline = resumeRunOf("completed", "tailor-job", url);
  Facts preparing;
  preparing.isPreparingApplication = true;
  Facts reviewing;
  reviewing.isReviewingApplication = true;
  const ResumeStatusCase cases[] = {
      {"idle", std::nullopt, std::nullopt, {}, false, "not tailored", "Tailor résumé", false},
      {"tailored", std::nullopt, true, {}, false, "ready", "Tailor again", false},
      {"failed job", "tailor_failed", false, {}, false, "needs retry", "Tailor résumé", false},
      {"failed job, tailored", "tailor_failed", true, {}, false, "ready", "Tailor again", false},
      {"job tailoring", "tailoring", false, {}, false, "tailoring", "Tailor résumé", false},
      {"starting", std::nullopt, false, {}, true, "tailoring", "Preparing résumé…", true},
      {"cloud run", std::nullopt, false, cloud, false, "tailoring", "Tailoring in Tavix Cloud…", true},
      {"own pipeline run", std::nullopt, false, ownRun, false, "tailoring", "Preparing résumé…", true},
      {"another job's run", std::nullopt, false, otherRun, false, "not tailored", "Tailor résumé", true},
      {"finished run", std::nullopt, false, finishedRun, false, "not tailored", "Tailor résumé", false},
      {"preparing", std::nullopt, false, preparing, false, "not tailored", "Preparing application…", true},
      {"reviewing", std::nullopt, true, reviewing, false, "ready", "Reviewing application…", true},
  };
  for (const auto& c : cases) {
    Job job = resumeCardJob("A", url);
    job.state = c.jobState;
    State state;
    if (c.tailored) state.documents = resumeDocumentsAt("/a.pdf", c.tailored);
    state.isStartingTailor = c.starting;
    EXPECT_EQ(topResumeStatus(job, state, c.facts), c.status) << c.name;
    EXPECT_EQ(tailorButtonTitle(job, state, c.facts), c.title) << c.name;
    EXPECT_EQ(isTailorButtonDisabled(job, state, c.facts), c.disabled) << c.name;
  }
}

TEST(ResumeCardRulesTest, ProgressLabelFollowsTheIndex) {
  const Job job = resumeCardJob("A", "https://jobs.example/a");
  State state;
  state.isStartingTailor = true;
  std::vector<std::string> titles;
  for (std::size_t index = 0; index < kTailoringProgressLabels.size(); ++index) {
    state.tailoringProgressIndex = index;
    titles.push_back(tailorButtonTitle(job, state, {}));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Preparing résumé…", "Working on job alignment…",
                                              "Preparing your document…", "Tailoring is still running…"}));
}

struct ResumeLinkedInCase {
  std::optional<std::string> fullDescription;
  std::optional<std::string> description;
  bool disabled;
};

// Tests that on a LinkedIn page a job without description text cannot be tailored, and that a present
// but blank full description counts as none even beside a short description.
TEST(ResumeCardRulesTest, LinkedInNeedsADescription) {
  Facts linkedIn;
  linkedIn.isLinkedInApplication = true;
  const ResumeLinkedInCase cases[] = {
      {std::string(" "), std::string("Short text"), true},
      {std::nullopt, std::string("Short text"), false},
      {std::string("Full text"), std::nullopt, false},
      {std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    Job job = resumeCardJob("A", "https://jobs.example/a");
    job.fullDescription = c.fullDescription;
    job.description = c.description;
    EXPECT_EQ(isTailorButtonDisabled(job, State{}, linkedIn), c.disabled);
    EXPECT_FALSE(isTailorButtonDisabled(job, State{}, Facts{})) << "only a LinkedIn page asks for it";
  }
}

TEST(ResumeCardRulesTest, ShownTexts) {
  const Job job = resumeCardJob("A", "https://jobs.example/a");
  State state;
  EXPECT_EQ(headerTitle(state), "RÉSUMÉ");
  EXPECT_EQ(provenance(job, state), "Master résumé from Context · tailoring has not produced a job-specific file yet");
  EXPECT_EQ(changesButtonTitle(state), "Changes after tailoring");
  state.documents = resumeDocumentsAt("/a.pdf", true);
  state.documents->tailoringChanges = TailoringChanges{};
  EXPECT_EQ(changesButtonTitle(state), "Changes after tailoring");
  state.documents->tailoringChanges->experienceChangeCount = 2;
  state.documents->tailoringChanges->skillCategoryChangeCount = 1;
  EXPECT_EQ(changesButtonTitle(state), "Changes after tailoring (3)");
  EXPECT_EQ(headerTitle(state), "TAILORED RÉSUMÉ");
  EXPECT_EQ(provenance(job, state), "Generated for Backend Developer");
  Job untitled = job;
  untitled.title = " ";
  EXPECT_EQ(provenance(untitled, state), "Generated for Untitled role");

  EXPECT_FALSE(failedAttemptNotice(state));
  state.documents->latestTailoringAttempt = LatestTailoringAttempt{"Approved", std::nullopt, {"one", "two", "three"}};
  EXPECT_EQ(failedAttemptNotice(state), (std::vector<std::string>{"Latest résumé attempt failed. one two",
                                                                  "The available PDF is from an earlier successful attempt."}));
  state.documents->resumeIsTailored = false;
  EXPECT_EQ(failedAttemptNotice(state), (std::vector<std::string>{"Latest résumé attempt failed. one two"}));
  state.documents->latestTailoringAttempt->status = "success";
  EXPECT_FALSE(failedAttemptNotice(state));
}

struct ResumeOutcomeCase {
  const char* name;
  std::optional<DocumentsResponse> before;  // the documents when the tailoring started
  std::optional<DocumentsResponse> after;   // the documents the reload brought
  std::string shownJobID;                   // the job the card shows at the end
  std::optional<std::string> told;          // the new résumé the browser hears of
  std::string toast;
};

// Tests what a finished cloud tailoring tells the browser and the user: only a tailored file replaced
// by a new one is news for the browser, never a first tailored file.
// A card that moved to another job meanwhile holds that job's documents: they are neither the
// tailored job's new file nor a sign that its tailoring failed.
TEST(ResumeCardRulesTest, TailoringOutcome) {
  const Job job = resumeCardJob("A", "https://jobs.example/a");
  const std::string ready = "Tailored résumé ready for Backend Developer";
  const std::string unloaded = "Tailoring finished, but the résumé could not be loaded. Select the job again.";
  const ResumeOutcomeCase cases[] = {
      {"first tailoring", resumeDocumentsAt("/master.pdf", false), resumeDocumentsAt("/tailored.pdf", true), "A", std::nullopt, ready},
      {"again, new file", resumeDocumentsAt("/t1.pdf", true), resumeDocumentsAt("/t2.pdf", true), "A", "/t2.pdf", ready},
      {"again, same file", resumeDocumentsAt("/t1.pdf", true), resumeDocumentsAt("/t1.pdf", true), "A", std::nullopt, ready},
      {"no résumé before", std::nullopt, resumeDocumentsAt("/t1.pdf", true), "A", std::nullopt, ready},
      {"reload not tailored", resumeDocumentsAt("/master.pdf", false), resumeDocumentsAt("/master.pdf", false), "A", std::nullopt,
       unloaded},
      {"reload failed", resumeDocumentsAt("/master.pdf", false), std::nullopt, "A", std::nullopt, unloaded},
      {"card moved on", resumeDocumentsAt("/master.pdf", false), resumeDocumentsAt("/b.pdf", false), "B", std::nullopt, ready},
      {"card moved to a tailored job", resumeDocumentsAt("/master.pdf", false), resumeDocumentsAt("/b-tailored.pdf", true),
       "B", std::nullopt, ready},
  };
  for (const auto& c : cases) {
    State state;
    if (c.before) applyLoaded(state, beginLoad(state, "A"), false, "A", *c.before);
    const auto previous = resumeBeforeTailoring(state);
    if (c.after) applyLoaded(state, beginLoad(state, c.shownJobID), false, c.shownJobID, *c.after);
    EXPECT_EQ(changedResume(job, state, previous), c.told) << c.name;
    EXPECT_EQ(tailoredToast(job, c.shownJobID, state), c.toast) << c.name;
  }
}

}  // namespace
}  // namespace tavix
