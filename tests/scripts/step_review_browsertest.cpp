// The review, missing-answer, step-advance and entry scripts on the fixture application pages.
#include <gtest/gtest.h>

#include <string>

#include "scripts/application_flow.h"
#include "scripts/resume_upload.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kReviewPage = "jobs.example-careers.test/apply/review-one-submit.html";
constexpr const char* kTwoSubmitPage = "jobs.example-careers.test/apply/review-two-submit.html";
constexpr const char* kStepDialog = "jobs.example-careers.test/apply/step-dialog.html";
constexpr const char* kPosting = "jobs.example-careers.test/jobs/posting-data-platform-engineer.html";

json scannedFields() {
  return json::array({
      {{"id", "f-first"}, {"label", "First name"}, {"type", "text"}, {"required", true}},
      {{"id", "f-last"}, {"label", "Last name"}, {"type", "text"}, {"required", true}},
      {{"id", "f-sponsor"}, {"label", "Will you require visa sponsorship?"}, {"type", "radio-group"}, {"required", true}},
      {{"id", "f-salary"}, {"label", "Salary expectation"}, {"type", "text"}, {"required", false}},
  });
}

json review(SecurePage& page, bool submit, json fields = scannedFields()) {
  const std::string bytes = resumeBytes();
  return page.run(applicationReviewScript(), {{"fields", std::move(fields)},
                                              {"resumeName", kResumeName},
                                              {"resumeHash", sha256Of(bytes)},
                                              {"expectedURL", std::string("http://") + kReviewPage},
                                              {"submit", submit}});
}

void answerEverything(SecurePage& page) {
  page.run("document.getElementById('last_name').value = 'Lovelace';"
           "document.querySelector('input[name=sponsorship][value=no]').checked = true;");
  const std::string bytes = resumeBytes();
  ASSERT_EQ(page.run(resumeUploadScript(), {{"resumeBase64", base64Of(bytes)}, {"resumeFilename", kResumeName}}), true);
}

TEST(ApplicationReview, ListsMissingAnswersByLabelAndPressesNothing) {
  SecurePage page;
  page.open(kReviewPage);
  const json result = review(page, /*submit=*/true);
  const json& missing = result.at("missing");
  EXPECT_TRUE(contains(missing, "Last name *")) << missing.dump(1);        // the control's own label
  EXPECT_TRUE(contains(missing, "Last name")) << missing.dump(1);          // the scanned field
  EXPECT_TRUE(contains(missing, "Will you require visa sponsorship?")) << missing.dump(1);
  EXPECT_TRUE(contains(missing, std::string("Attach the résumé (") + kResumeName + ")")) << missing.dump(1);
  EXPECT_FALSE(contains(missing, "Salary expectation"));
  EXPECT_FALSE(contains(missing, "First name"));
  EXPECT_EQ(result.at("canSubmit"), false);
  EXPECT_EQ(result.at("submitted"), false);
  EXPECT_EQ(page.run("return window.submitClicks;"), 0);
}

// A required lookup whose pick shows as a pill above the box it emptied holds its answer, for the
// review and for the fill's look at what it answered; the same lookup with no pill, or only text
// typed into it, does not.
TEST(ApplicationReview, ALookupsPillAboveItsEmptiedBoxIsItsAnswer) {
  struct Case {
    const char* name;
    const char* pills;
    const char* typed;
    bool missing;
  };
  const Case cases[] = {
      {"a pill with its remove button", R"(<span class="location-pill">Raleigh, NC, USA<button type="button" aria-label="Remove">×</button></span>)", "", false},
      {"a chip of a hashed class", R"(<span class="_chip_2f">Raleigh, NC, USA<button type="button" aria-label="Remove">×</button></span>)", "", false},
      {"no pill", "", "", true},
      {"only typed text", "", "Raleigh", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecurePage page;
    page.open(kReviewPage);
    page.run(R"JS(
      const field = document.createElement("div");
      field.innerHTML = `<label for="loc">Location (city)</label><div class="pills">${pills}</div>
        <input id="loc" type="text" role="combobox" aria-autocomplete="list" aria-controls="loc-results" required
          data-vorn-apply-field="f-loc"><div id="loc-results" role="listbox" hidden></div>`;
      document.querySelector("form").append(field);
      document.getElementById("loc").value = typed;
      return true;
    )JS", {{"pills", c.pills}, {"typed", c.typed}});
    json fields = scannedFields();
    fields.push_back({{"id", "f-loc"}, {"label", "Location (city)"}, {"type", "combobox"}, {"required", true}});
    const json missing = review(page, /*submit=*/false, fields).at("missing");
    EXPECT_EQ(contains(missing, "Location (city)"), c.missing) << missing.dump(1);
    // The fill's own look at what it answered reads the pick the same way.
    const json planned = json::array({{{"id", "f-loc"}, {"label", "Location (city)"}, {"type", "combobox"},
                                       {"value", "Raleigh, NC, USA"}, {"required", true}}});
    EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}),
              c.missing ? json::array({"f-loc"}) : json::array());
  }
}

// The form's final control drawn as a button, as a submit input or as an input of type button (a
// classic board's "Submit Application"): each is the one final control, pressed once.
TEST(ApplicationReview, SubmitsOnceThroughTheFormButtonAndRefusesASecondSubmission) {
  for (const char* control : {"", R"(<input type="submit" id="submit-application" value="Submit application">)",
                              R"(<input type="button" id="submit-application" value="Submit Application">)"}) {
    SCOPED_TRACE(*control ? control : "a button");
    SecurePage page;
    page.open(kReviewPage);
    if (*control) {
      page.run(R"JS(
        document.getElementById("submit-application").outerHTML = control;
        document.getElementById("submit-application").addEventListener("click", (event) => {
          event.preventDefault();
          window.submitClicks += 1;
        });
        return true;
      )JS", {{"control", control}});
    }
    answerEverything(page);

    const json dry = review(page, /*submit=*/false);
    EXPECT_EQ(dry.at("missing"), json::array()) << dry.dump(1);
    EXPECT_EQ(dry.at("canSubmit"), true);
    EXPECT_EQ(dry.at("submitted"), false);
    EXPECT_EQ(page.run("return window.submitClicks;"), 0);

    // The header's Apply button lies outside the form: only the form's button counts, and is pressed once.
    const json first = review(page, /*submit=*/true);
    EXPECT_EQ(first.at("submitted"), true) << first.dump(1);
    EXPECT_EQ(page.run("return [window.submitClicks, window.headerApplyClicks || 0];"), json::array({1, 0}));

    const json second = review(page, /*submit=*/true);
    EXPECT_EQ(second.at("submitted"), false);
    EXPECT_TRUE(contains(second.at("missing"),
                         "Apply was already clicked. Check the website for confirmation before submitting again."));
    EXPECT_EQ(page.run("return window.submitClicks;"), 1);
  }
}

TEST(ApplicationReview, RefusesTwoSubmitButtonsAndAnotherPage) {
  SecurePage page;
  page.open(kTwoSubmitPage);
  const json result = page.run(applicationReviewScript(), {{"fields", json::array()},
                                                          {"resumeName", ""},
                                                          {"resumeHash", ""},
                                                          {"requireResumeUpload", false},
                                                          {"expectedURL", std::string("http://") + kReviewPage},
                                                          {"submit", true}});
  EXPECT_TRUE(contains(result.at("missing"), "Multiple submit buttons found — review and submit on the page"));
  EXPECT_TRUE(contains(result.at("missing"), "The application page changed. Prepare this page again."));
  EXPECT_EQ(result.at("submitted"), false);
  EXPECT_EQ(page.run("return window.submitClicks;"), 0);
}

TEST(ApplicationReview, VanishedFieldsAndUploadAnnouncements) {
  SecurePage page;
  page.open(kReviewPage);
  answerEverything(page);
  json fields = scannedFields();
  fields.push_back({{"id", "f-gone"}, {"label", "Portfolio URL"}, {"type", "url"}, {"required", true}});
  // Required fields the page itself hid or disabled since (an end date an "I currently work here"
  // hides) ask nothing.
  fields.push_back({{"id", "f-hidden"}, {"label", "End Year"}, {"type", "text"}, {"required", true}});
  fields.push_back({{"id", "f-disabled"}, {"label", "End Month"}, {"type", "text"}, {"required", true}});
  page.run("document.getElementById('application').insertAdjacentHTML('beforeend',"
           "'<div hidden style=\"display: flex\"><input data-vorn-apply-field=f-hidden required></div>"
           "<input data-vorn-apply-field=f-disabled required disabled>');");
  // The site acknowledges the verified upload in an alert; another file's acknowledgement is a problem.
  page.run(std::string("const form = document.getElementById('application');"
                       "for (const text of [name + ' successfully uploaded.', 'Old-CV.pdf successfully uploaded.']) {"
                       "  const alert = document.createElement('div'); alert.setAttribute('role', 'alert');"
                       "  alert.textContent = text; form.append(alert); }"),
           {{"name", kResumeName}});
  const json missing = review(page, false, fields).at("missing");
  EXPECT_TRUE(contains(missing, "Portfolio URL — field changed; scan again")) << missing.dump(1);
  for (const char* setAside : {"End Year", "End Month"}) {
    for (const json& item : missing) EXPECT_EQ(item.get<std::string>().find(setAside), std::string::npos) << missing.dump(1);
  }
  EXPECT_TRUE(contains(missing, "Old-CV.pdf successfully uploaded.")) << missing.dump(1);
  EXPECT_FALSE(contains(missing, std::string(kResumeName) + " successfully uploaded.")) << missing.dump(1);

  // The missing-answer script never reports a field the page no longer shows.
  const json planned = json::array({{{"id", "f-gone"}, {"label", "Portfolio URL"}, {"type", "url"}, {"value", "x"}, {"required", true}}});
  EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}), json::array());
}

TEST(ApplicationReview, ConsumedUploadCountsOnlyWithAMatchingReceipt) {
  SecurePage page;
  page.open("jobs.example-careers.test/apply/upload-consuming.html");
  const std::string bytes = resumeBytes();
  ASSERT_EQ(page.run(resumeUploadScript(), {{"resumeBase64", base64Of(bytes)}, {"resumeFilename", kResumeName}}), true);
  const json arguments = {{"fields", json::array()}, {"resumeName", kResumeName}, {"resumeHash", sha256Of(bytes)},
                          {"expectedURL", "http://jobs.example-careers.test/apply/upload-consuming.html"}, {"submit", false}};
  const std::string attach = std::string("Attach the résumé (") + kResumeName + ")";
  // The input is empty again; the uploader shows the name and the receipt vouches for the bytes.
  EXPECT_FALSE(contains(page.run(applicationReviewScript(), arguments).at("missing"), attach));
  // A receipt of other bytes is no proof, whatever name the page shows.
  page.run("window.__vornApplyUploadedResume.hash = '0'.repeat(64);");
  EXPECT_TRUE(contains(page.run(applicationReviewScript(), arguments).at("missing"), attach));
}

// A board whose résumé uploader sits above the application form, outside it (the file goes up on
// its own as soon as it is chosen): the verified résumé there is attached; the same uploader empty
// still asks for it.
TEST(ApplicationReview, AResumeUploadedBesideTheFormIsAttached) {
  const std::string attach = std::string("Attach the résumé (") + kResumeName + ")";
  for (const bool uploaded : {false, true}) {
    SCOPED_TRACE(uploaded ? "uploaded" : "not uploaded");
    SecurePage page;
    page.open(kReviewPage);
    page.run("const form = document.getElementById('application');"
             "form.parentElement.insertBefore(document.getElementById('resume-upload'), form);");
    page.run("document.getElementById('last_name').value = 'Lovelace';"
             "document.querySelector('input[name=sponsorship][value=no]').checked = true;");
    if (uploaded) {
      const std::string bytes = resumeBytes();
      ASSERT_EQ(page.run(resumeUploadScript(), {{"resumeBase64", base64Of(bytes)}, {"resumeFilename", kResumeName}}), true);
    }
    const json result = review(page, /*submit=*/false);
    EXPECT_EQ(contains(result.at("missing"), attach), !uploaded) << result.at("missing").dump(1);
    EXPECT_EQ(result.at("canSubmit"), uploaded) << result.at("missing").dump(1);
  }
}

TEST(MissingAutoApplyAnswers, ListsUnansweredDueAndInvalidFields) {
  SecurePage page;
  page.open(kReviewPage);
  // A work-history row's current-role box planned as "no", and a gender question with a planned answer.
  page.run("const form = document.getElementById('application');"
           "form.insertAdjacentHTML('beforeend',"
           " '<label><input type=checkbox id=current data-vorn-apply-field=f-current> I currently work here</label>'"
           " + '<label for=gender>Gender</label><select id=gender data-vorn-apply-field=f-gender><option value=\"\"></option><option>Female</option></select>'"
           " + '<label for=mail2>Backup email</label><input id=mail2 type=email data-vorn-apply-field=f-mail2 value=not-an-address>'"
           " + '<span id=phone-label>Phone</span><button type=button id=code aria-haspopup=listbox'"
           " + ' aria-labelledby=\"phone-label code\" data-vorn-apply-field=f-code>Country code</button>');");
  const json planned = json::array({
      {{"id", "f-first"}, {"label", "First name"}, {"type", "text"}, {"value", "Ada"}, {"required", true}},
      {{"id", "f-last"}, {"label", "Last name"}, {"type", "text"}, {"value", "Lovelace"}, {"required", true}},
      {{"id", "f-sponsor"}, {"label", "Visa sponsorship"}, {"type", "radio-group"}, {"value", "No"}, {"required", true}},
      {{"id", "f-salary"}, {"label", "Salary expectation"}, {"type", "text"}, {"value", "100000"}, {"required", false}},
      {{"id", "f-current"}, {"label", "I currently work here"}, {"type", "checkbox"}, {"value", "no"}, {"required", false},
       {"historySection", "work"}, {"historyKey", "current"}},
      {{"id", "f-gender"}, {"label", "Gender"}, {"type", "select"}, {"value", "Female"}, {"required", false}},
      {{"id", "f-mail2"}, {"label", "Backup email"}, {"type", "email"}, {"value", ""}, {"required", false}},
      {{"id", "f-code"}, {"label", "Phone country code"}, {"type", "phone-country-code"}, {"value", "United States"},
       {"required", true}},
  });
  // Optional salary: not due. Unchecked current-role box planned "no": answered. Invalid e-mail: listed.
  // A code picker showing what it holds, not a code: listed.
  EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}),
            json::array({"f-last", "f-sponsor", "f-gender", "f-mail2", "f-code"}));
  // Asked for every field given, the empty optional salary is listed too; the answered first name
  // is not.
  EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}, {"everyFieldDue", true}}),
            json::array({"f-last", "f-sponsor", "f-salary", "f-gender", "f-mail2", "f-code"}));

  page.run("document.getElementById('current').checked = true;"
           "document.getElementById('last_name').value = 'Lovelace';"
           "document.querySelector('input[name=sponsorship][value=no]').checked = true;"
           "document.getElementById('gender').value = 'Female';"
           "document.getElementById('mail2').value = 'ada@example.org';"
           "document.getElementById('code').textContent = '+44 (UK)';");
  // A code picker showing another country's code: still listed.
  EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}), json::array({"f-current", "f-code"}));
  // Showing the planned country's code, or the country itself, also beside the caption's arrow or
  // flag: held.
  for (const char* shown : {"+1 (US)", "United States +1", "United States", "US +1 ▾", "🇺🇸 +1"}) {
    SCOPED_TRACE(shown);
    page.run("document.getElementById('code').textContent = shown;", {{"shown", shown}});
    EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}), json::array({"f-current"}));
  }
}

// Tests that a field whose own row shows the page's refusal ("This field is required.") is listed
// whatever the fill took it to hold (a lookup whose pick the fill counted, the page not), that a
// neighbour's message or a hidden one is no field's, and that a radio question's row is the row of
// all its buttons.
TEST(MissingAutoApplyAnswers, AFieldThePageRefusesBesideItIsListed) {
  SecurePage page;
  page.open(kReviewPage);
  page.run(R"JS(
    const row = (id, label, control) => `<div class="input-row"><label for="${id}">${label}</label>
      <div class="input-row__control-container">${control}</div>
      <div class="input-row__validation" id="${id}-error" role="alert"></div></div>`;
    document.getElementById('application').insertAdjacentHTML('beforeend', `<section>
      ${row('city', 'City', '<input id="city" role="combobox" aria-required="true" data-vorn-apply-field="f-city" value="Madison" data-vorn-apply-committed-choice="Madison">')}
      ${row('zip', 'ZIP Code', '<input id="zip" role="combobox" aria-required="true" data-vorn-apply-field="f-zip" value="53703" data-vorn-apply-committed-choice="53703">')}
      <fieldset><legend>Willing to relocate?</legend>
        <label><input type="radio" name="move" value="yes" data-vorn-apply-radio-group="f-move"> Yes</label>
        <label><input type="radio" name="move" value="no" data-vorn-apply-radio-group="f-move" checked> No</label>
        <div class="field-error" id="move-error"></div></fieldset>
      <div class="input-row__validation" id="stale" role="alert" hidden>Enter a valid ZIP code</div></section>`);
  )JS");
  const json planned = json::array({
      {{"id", "f-city"}, {"label", "City"}, {"type", "combobox"}, {"value", "Madison"}, {"required", true}},
      {{"id", "f-zip"}, {"label", "ZIP Code"}, {"type", "combobox"}, {"value", "53703"}, {"required", true}},
      {{"id", "f-move"}, {"label", "Willing to relocate?"}, {"type", "radio-group"}, {"value", "No"}, {"required", true}},
  });
  const auto listed = [&] { return page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}); };
  const json before = listed();
  page.run("document.getElementById('zip-error').textContent = 'This field is required.';"
           "document.getElementById('move-error').textContent = 'Please choose an answer.';");
  EXPECT_EQ(listed(), json::array({"f-zip", "f-move"})) << "the page's words beside its fields; before them: " << before;
  page.run("document.getElementById('zip-error').textContent = '';"
           "document.getElementById('move-error').textContent = '';");
  EXPECT_EQ(listed(), before);
  EXPECT_EQ(before, json::array());
}

TEST(ApplicationStepAdvance, BlocksThenWaitsForTheLateNextButtonAndReportsTheFinalStep) {
  ScriptPage page;
  page.open(kStepDialog);
  const json blocked = page.run(applicationStepAdvanceScript(), {{"requiredFields", {{"f-phone", "Mobile phone"}}}});
  EXPECT_EQ(blocked.at("kind"), "blocked");
  EXPECT_EQ(blocked.at("reason"), "Complete the required fields before continuing.");
  EXPECT_TRUE(contains(blocked.at("missing"), "Mobile phone number")) << blocked.dump(1);
  EXPECT_TRUE(contains(blocked.at("missing"), "Mobile phone")) << blocked.dump(1);

  // The site enables Next one second after the answer: the script waits and presses it once.
  page.run("const phone = document.getElementById('phone');"
           "phone.value = '+1 512 555 0100'; phone.dispatchEvent(new Event('input', {bubbles: true}));");
  const json advanced = page.run(applicationStepAdvanceScript(), {{"requiredFields", {{"f-phone", "Mobile phone"}}}});
  EXPECT_EQ(advanced.at("kind"), "advanced") << advanced.dump(1);
  EXPECT_EQ(page.run("return window.nextClicks;"), 1);

  const json look = page.run(applicationStepAdvanceScript(), {{"visualOnly", true}});
  EXPECT_EQ(look.at("kind"), "ready");
  EXPECT_EQ(page.run("return window.nextClicks;"), 1);

  page.run("window.showReviewStep();");
  const json final = page.run(applicationStepAdvanceScript());
  EXPECT_EQ(final.at("kind"), "final");
  EXPECT_EQ(page.run("return window.submitClicks || 0;"), 0);  // a final control is never pressed
}

TEST(ApplicationStepAdvance, ReportsWhenNoContinuationAppears) {
  ScriptPage page;
  page.open(kStepDialog);
  page.run("const phone = document.getElementById('phone'); phone.value = '+1 512 555 0100';"
           "document.getElementById('next').remove();");
  const json result = page.run(applicationStepAdvanceScript(), json::object(), std::chrono::seconds(20));
  EXPECT_EQ(result.at("kind"), "blocked");
  EXPECT_EQ(result.at("reason"), "No safe continuation control was found.");
}

TEST(ApplicationEntry, NavigatesToTheOneDestinationOrSeesTheOpenApplication) {
  ScriptPage page;
  page.open(kPosting);
  const json entry = page.run(applicationEntryScript());
  EXPECT_EQ(entry.at("kind"), "navigate");
  EXPECT_EQ(entry.at("url"), "http://jobs.example-careers.test/apply/review-one-submit.html");

  page.run("const other = document.createElement('button'); other.textContent = 'Easy Apply'; document.body.append(other);");
  EXPECT_EQ(page.run(applicationEntryScript()).at("kind"), "needs-user");

  page.open(kReviewPage);
  EXPECT_EQ(page.run(applicationEntryScript()).at("kind"), "ready");

  // A single entry button (no link) is clicked.
  page.open(kPosting);
  page.run("document.querySelectorAll('a.apply').forEach((a) => a.remove());"
           "const b = document.createElement('button'); b.type = 'button'; b.textContent = 'Apply for this job';"
           "b.addEventListener('click', () => { window.entryClicked = window.__vornApplyApplicationEntry === b; });"
           "document.querySelector('main').append(b);");
  EXPECT_EQ(page.run(applicationEntryScript()).at("kind"), "opened");
  EXPECT_EQ(page.run("return [window.entryClicked, window.__vornApplyApplicationEntry];"), json::array({true, nullptr}));
}

TEST(MissingAutoApplyAnswers, WorkdaySelectionClearsItsSearchBox) {
  ScriptPage page;
  page.open("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/fill-skills.html");
  page.run("const input = document.getElementById('skills-input');"
           "input.required = true; input.setAttribute('data-vorn-apply-field', 'f-school');");
  const json planned = json::array({{{"id", "f-school"}, {"label", "School or University"}, {"type", "combobox"},
                                     {"value", "University of London"}, {"required", true}}});
  EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}), json::array({"f-school"}));
  // Workday empties the search box after the selection; the committed token is the answer.
  page.run("window.addToken('University of London');");
  EXPECT_EQ(page.run(missingAutoApplyAnswersScript(), {{"fields", planned}}), json::array());
}

}  // namespace
}  // namespace tavix::scripts::testing
