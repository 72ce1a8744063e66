// The field scanner on application pages written the way the applicant-tracking sites render
// them: what a person reads as each question's label, type and required mark, and the boxes that
// are not questions at all (anti-spam traps, captcha responses, résumé import, a closed panel).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kGreenhouse = "job-boards.greenhouse.io/acmerobotics/jobs/4455667";
constexpr const char* kOracle =
    "eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/2451/apply/section/1";
constexpr const char* kAshby = "jobs.ashbyhq.com/acme-analytics/5f3c8a2e-6b1d-4c8e-9f0a-2d7e1b4c9a13/application";
constexpr const char* kLever = "jobs.lever.co/northwind/8b2f4c1a-3e5d-4f7a-9c0b-1d2e3f4a5b6c/apply";
constexpr const char* kIcims = "careers-acmeanalytics.icims.com/jobs/5521/senior-data-analyst/questions";
constexpr const char* kSuccessFactors = "career5.successfactors.eu/career?career_ns=job_application&company=AcmeAnalyt";

struct Question {
  std::string selector;  // the control (for a group: one of its members)
  std::string label;
  std::string type;
  bool required;
};

class ScannerOnJobSites : public ::testing::Test {
 protected:
  // A scan that opens no picker: these pages are about labels and marks, not options.
  json scanOf(const char* page) {
    page_.open(page);
    return page_.scan({{"eagerOptionDiscovery", false}});
  }

  // The field the scanner reported for the element, through the identifier it wrote on it.
  json fieldOf(const json& fields, const std::string& selector) {
    const json id = page_.run(R"JS(
      const element = document.querySelector(selector);
      if (!element) return "missing element";
      return element.getAttribute("data-vorn-apply-field") ?? element.getAttribute("data-vorn-apply-radio-group") ??
             element.getAttribute("data-vorn-apply-group");
    )JS",
                              {{"selector", selector}});
    for (const auto& field : fields) {
      if (field.at("id") == id) return field;
    }
    return nullptr;
  }

  void expectQuestions(const json& fields, const std::vector<Question>& questions) {
    for (const auto& question : questions) {
      SCOPED_TRACE(question.selector);
      const json field = fieldOf(fields, question.selector);
      ASSERT_TRUE(field.is_object()) << fields.dump(1);
      EXPECT_EQ(field.at("label"), question.label);
      EXPECT_EQ(field.at("type"), question.type);
      EXPECT_EQ(field.at("required"), question.required);
    }
  }

  // Whether the scanner tagged the element as (part of) a field.
  bool tagged(const std::string& selector) {
    return page_.run(R"JS(
      const element = document.querySelector(selector);
      return ["data-vorn-apply-field", "data-vorn-apply-group", "data-vorn-apply-radio-group"].some(
        (name) => element.hasAttribute(name));
    )JS",
                     {{"selector", selector}})
        .get<bool>();
  }

  ScriptPage page_;
};

// The file input's own label is the visually hidden caption of the Attach button; the question is
// the name of the uploader's group.
TEST_F(ScannerOnJobSites, GreenhouseUploaderIsNamedByItsGroup) {
  const json fields = scanOf(kGreenhouse);
  expectQuestions(fields, {{"#resume", "Resume/CV*", "file", true},
                           {"#cover_letter", "Cover Letter", "file", false},
                           {"#first_name", "First Name", "text", true}});
}

// The star is drawn by the style sheet on an empty element inside a label classed "--required".
TEST_F(ScannerOnJobSites, OracleRequiredMarkDrawnByTheStyleSheet) {
  const json fields = scanOf(kOracle);
  expectQuestions(fields, {{"#lastName-12", "Last Name", "text", true},
                           {"#firstName-13", "First Name", "text", true},
                           {"#middleNames-14", "Middle Name", "text", false},
                           {"#email-15", "Email Address", "email", true},
                           {"#preferredContact-16", "Preferred Contact Method", "select-one", true}});
}

// Location's label points at an id that does not exist, and the required mark sits on the field
// entry rather than on the question title.
TEST_F(ScannerOnJobSites, AshbyLocationRequiredByItsFieldEntry) {
  const json fields = scanOf(kAshby);
  expectQuestions(fields, {{"._locationField_1ad3k_1 input", "Location", "combobox", true},
                           {"#_systemfield_name", "Name", "text", true},
                           {"[name='3c7f2a1e-0b9d-4f6a-8e21-5d4c3b2a1f00']", "LinkedIn Profile", "text", false}});
}

// Lever marks required questions with a heavy asterisk (U+2731), in the row's title.
TEST_F(ScannerOnJobSites, LeverHeavyAsteriskMarksRequired) {
  const json fields = scanOf(kLever);
  expectQuestions(fields, {{"[name=name]", "Full name✱", "text", true},
                           {"[name=email]", "Email✱", "email", true},
                           {"[name=phone]", "Phone", "text", false},
                           {"[name$='[field1]']", "What are your salary expectations?✱", "text", true},
                           {"[name$='[field0]']", "Are you authorized to work in the United States?✱", "radio-group",
                            true}});
}

// The uploader and the location picker keep status lines inside their labels and show them only
// while that state lasts.
TEST_F(ScannerOnJobSites, LeverLabelsLeaveOutHiddenStatusLines) {
  const json fields = scanOf(kLever);
  expectQuestions(fields, {{"#resume-upload-input", "Resume/CV✱ Attach resume/CV", "file", true},
                           {"#location-input", "Current location✱", "text", true}});
}

// The help paragraph between the title and the choices is not the question.
TEST_F(ScannerOnJobSites, IcimsYesNoQuestionIsTitledNotByItsHelpLine) {
  const json fields = scanOf(kIcims);
  expectQuestions(fields, {{"[name=rcf3048]", "Are you at least 18 years of age?*", "radio-group", true},
                           {"[name=rcf3051]", "Will you now or in the future require visa sponsorship?*", "radio-group",
                            true},
                           {"#rcf3055", "What are your salary expectations?", "text", false}});
}

// A consent and a newsletter opt-in at the end of a section stay two questions: one group would
// offer the opt-in as an answer to the consent.
TEST_F(ScannerOnJobSites, SuccessFactorsConsentAndJobAlertsAreNotOneGroup) {
  const json fields = scanOf(kSuccessFactors);
  for (const auto& field : fields) EXPECT_NE(field.at("type"), "checkbox-group") << field.dump();
  expectQuestions(fields, {{"#fbclc_dataPrivacyConsent", "I have read and accept the Data Privacy Statement.*",
                            "checkbox", true},
                           {"#fbclc_jobAlerts", "Yes, send me job alerts and news from Acme Analytics.", "checkbox",
                            false}});
}

// The résumé import at the top of the form is a tool of the site; the résumé question stays.
TEST_F(ScannerOnJobSites, AshbyAutofillUploaderIsNotAQuestion) {
  const json fields = scanOf(kAshby);
  EXPECT_FALSE(tagged("._uploader_2jl13_32 input[type=file]"));
  expectQuestions(fields, {{"#_systemfield_resume", "Resume", "file", true}});
  int uploads = 0;
  for (const auto& field : fields) uploads += field.at("type") == "file";
  EXPECT_EQ(uploads, 1);
}

// Anti-spam traps (a field labelled to be left empty, one moved off-screen, one faded out), a
// closed slide-in panel and a captcha's response box shown by the site's style sheet: none is a
// field, so nothing can fill them.
TEST_F(ScannerOnJobSites, TrapsCaptchaBoxesAndClosedPanelsAreNotFields) {
  const json fields = scanOf(kSuccessFactors);
  for (const char* selector : {"#fbclc_confirmEmail", "#fbclc_website", "#fbclc_fax", "#feedbackText"}) {
    EXPECT_FALSE(tagged(selector)) << selector;
  }
  expectQuestions(fields, {{"#fbclc_phone", "Cell Phone", "text", false},
                           {"#fbclc_email", "Email*", "email", true}});

  const json greenhouse = scanOf(kGreenhouse);
  EXPECT_FALSE(tagged("#g-recaptcha-response"));
  expectQuestions(greenhouse, {{"#question_30412119002", "Why do you want to build robots at Acme?", "textarea", false}});
}

}  // namespace
}  // namespace tavix::scripts::testing
