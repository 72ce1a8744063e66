// The builds of the flow, upload, observation, action, Workday, SmartRecruiters and LinkedIn
// scripts: every placeholder replaced, the DOM library carried exactly once where it is carried
// (a second copy redeclares `dom` and the whole script fails to parse), and each built once.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/test_support/occurrences.h"

#include "scripts/application_flow.h"
#include "scripts/embedded_actions.h"
#include "scripts/embedded_observation.h"
#include "scripts/fill_fragments.h"
#include "scripts/linked_in.h"
#include "scripts/resume_upload.h"
#include "scripts/smart_recruiters_history.h"
#include "scripts/workday_experience.h"
#include "scripts/workday_login.h"

namespace tavix::scripts {
namespace {

using tavix::testing::occurrences;

TEST(FlowScriptBuilds, PlaceholdersReplacedAndLibraryCarriedOnce) {
  struct Case {
    const char* name;
    const std::string& (*build)();
    std::size_t libraries;  // copies of the DOM library
    std::size_t guards;     // copies of the portal search guard
  };
  const Case cases[] = {
      {"applicationReview", &applicationReviewScript, 1, 1},
      {"missingAutoApplyAnswers", &missingAutoApplyAnswersScript, 1, 1},
      {"applicationStepAdvance", &applicationStepAdvanceScript, 1, 1},
      {"applicationEntry", &applicationEntryScript, 1, 1},
      {"resumeUploadCandidates", &resumeUploadCandidatesScript, 1, 0},
      {"resumeUpload", &resumeUploadScript, 1, 0},
      {"verifiedResumeAttachment", &verifiedResumeAttachmentScript, 1, 0},
      {"preserveExistingResumeForReview", &preserveExistingResumeForReviewScript, 1, 0},
      {"workdayDraftResumeReplacement", &workdayDraftResumeReplacementScript, 1, 0},
      {"embeddedControlHelpers", &embeddedControlHelpers, 1, 1},
      {"embeddedBrowserObservation", &embeddedBrowserObservationScript, 1, 1},
      {"embeddedBrowserAction", &embeddedBrowserActionScript, 1, 1},
      {"embeddedActionReadiness", &embeddedActionReadinessScript, 1, 0},
      {"nativeNavigationPoint", &nativeNavigationPointScript, 1, 0},
      {"nativeNavigationFlags", &nativeNavigationFlagsScript, 0, 0},
      {"workdayLogin", &workdayLoginScript, 1, 0},
      {"workdayNativeSignInPointerRetry", &workdayNativeSignInPointerRetryScript, 0, 0},
      {"workdaySectionMembership", &workdaySectionMembershipScript, 0, 0},
      {"workdayStepInspection", &workdayStepInspectionScript, 1, 0},
      {"workdayResumeEntryExpansion", &workdayResumeEntryExpansionScript, 1, 0},
      {"workdaySkillsFill", &workdaySkillsFillScript, 0, 0},
      {"smartRecruitersHistoryMonthFill", &smartRecruitersHistoryMonthFillScript, 0, 0},
      {"smartRecruitersHistory", &smartRecruitersHistoryScript, 1, 0},
      {"smartRecruitersSourceCountry", &smartRecruitersSourceCountryFunction, 0, 0},
      {"linkedInSelectedJob", &linkedInSelectedJobScript, 0, 0},
      {"linkedInSessionProbe", &linkedInSessionProbeScript, 0, 0},
      {"linkedInSignIn", &linkedInSignInScript, 0, 0},
      {"linkedInEasyApplyJobLinks", &linkedInEasyApplyJobLinksScript, 0, 0},
      {"uiTarsSafeLinkedInClick", &uiTarsSafeLinkedInClickScript, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& text = c.build();
    EXPECT_EQ(&text, &c.build());  // built once, then reused unchanged
    for (const char* placeholder : {"__APPLICATION_DOM__", "__PORTAL_SEARCH_GUARD__", "__WORKDAY_SECTION_MEMBERSHIP__",
                                    "__DOM__", "__RESUME_UPLOAD__", "__SOURCE_COUNTRY__"}) {
      EXPECT_EQ(text.find(placeholder), std::string::npos) << placeholder;
    }
    EXPECT_EQ(occurrences(text, "const dom = (() => {"), c.libraries);
    EXPECT_EQ(occurrences(text, "function isPortalSearchControl("), c.guards);
  }
  const std::string progress = workdayStepProgressScript();
  EXPECT_EQ(occurrences(progress, "function isPortalSearchControl("), 1u);
  EXPECT_EQ(occurrences(workdayStepInspectionScript(), "function sectionElements("), 1u);
}

}  // namespace
}  // namespace tavix::scripts
