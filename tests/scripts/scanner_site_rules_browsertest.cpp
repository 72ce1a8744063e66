// Site rules of the field scanner: field types and labels that depend on the kind of site.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scripts/script_page.h"

namespace tavix::scripts::testing {
namespace {

json scanOf(ScriptPage& page, const std::string& html) {
  page.run("document.getElementById('root').innerHTML = html; return true;", {{"html", html}});
  return page.scan();
}

// The parts are inputs of the spinbutton role, or elements of that role with no input (their
// number shown through aria-valuetext), as tenants draw them.
TEST(ScannerSiteRules, WorkdaySelfIdentificationDateGivesThreeDateParts) {
  struct Case {
    const char* label;
    const char* parts;
  };
  const Case cases[] = {
      {"inputs", R"(
        <input type="text" role="spinbutton" aria-label="Month" name="month">
        <input type="text" role="spinbutton" aria-label="Day" name="day">
        <input type="text" role="spinbutton" aria-label="Year" name="year">)"},
      {"spinbutton elements", R"(
        <style>[role=spinbutton] { display: inline-block; min-width: 48px; height: 28px; border: 1px solid #999; }</style>
        <div role="spinbutton" tabindex="0" aria-label="Month" aria-valuemin="1" aria-valuemax="12"></div>
        <div role="spinbutton" tabindex="0" aria-label="Day" aria-valuemin="1" aria-valuemax="31"></div>
        <div role="spinbutton" tabindex="0" aria-label="Year" aria-valuenow="2026" aria-valuetext="2026">2026</div>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptPage page;
    page.open("acme.wd5.myworkdayjobs.com/blank.html");
    const json fields = scanOf(page, std::string(R"(
      <h3>Self Identify</h3>
      <div data-automation-id="formField-dateSignedOn">
        <div><label>Date<abbr title="required">*</abbr></label></div>
        <div data-automation-id="dateInputWrapper">)") + c.parts + "</div></div>");
    ASSERT_EQ(fields.size(), 3u) << fields.dump(1);
    const char* parts[] = {"month", "day", "year"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(fields[i].at("label"), std::string("Application date – ") + parts[i]);
      EXPECT_EQ(fields[i].at("type"), std::string("workday-current-date-") + parts[i]);
    }
  }
}

TEST(ScannerSiteRules, PhoneCountryCodePickerIsTypedAndNotOpened) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  page.run("window.__opened = 0; return true;");
  const json fields = scanOf(page, R"(
    <fieldset class="phone-input"><legend>Phone</legend>
      <div style="display:flex;gap:8px">
        <div onmousedown="window.__opened += 1"><label for="code">Country code</label>
          <input id="code" role="combobox" aria-expanded="false" value="+1" name="phone_country"></div>
        <div><label for="tel">Phone number</label><input id="tel" type="tel" name="phone"></div>
      </div>
    </fieldset>)");
  ASSERT_EQ(fields.size(), 2u) << fields.dump(1);
  EXPECT_EQ(fields[0].at("type"), "phone-country-code");
  EXPECT_EQ(fields[0].at("label"), "Phone country code");
  EXPECT_TRUE(fields[0].at("options").empty());
  EXPECT_EQ(page.run("return window.__opened;"), 0);
  EXPECT_EQ(fields[1].at("type"), "tel");
}

// A code list beside the phone box, under the phone's own question and none of its own, is the
// phone's country code while no code is chosen yet: a native list each of whose choices is a dial
// code, or a listbox button labelled by the phone's question and itself whose caption says it holds
// the country code. A list of other things beside it is not.
TEST(ScannerSiteRules, AListOfDialCodesBesideAPhoneBoxIsItsCountryCode) {
  struct Case {
    const char* label;
    const char* phone;
  };
  const Case cases[] = {
      {"native list", R"(
        <div class="input-row"><div class="input-row__label">Mobile Phone *</div>
          <div class="phone-row">
            <select id="code" name="code"><option value="">Select…</option><option value="+1">+1 (US)</option>
              <option value="+1-CA">+1 (CA)</option><option value="+52">+52 (MX)</option></select>
            <input id="local" type="tel" aria-label="Phone number"></div></div>)"},
      {"listbox button", R"(
        <div class="field"><span id="phone-label">Phone *</span>
          <div class="phone-row"><div class="cc"><button type="button" id="code" aria-haspopup="listbox"
            aria-expanded="false" aria-labelledby="phone-label code">Country code</button></div>
            <input id="local" type="tel" aria-labelledby="phone-label" aria-required="true"></div></div>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptPage page;
    page.open("jobs.example-careers.test/blank.html");
    const json fields = scanOf(page, std::string(c.phone) + R"(
      <div class="input-row"><label for="size">Team size</label>
        <select id="size"><option value="">Select…</option><option>1-10</option><option>11-50</option></select></div>)");
    ASSERT_EQ(fields.size(), 3u) << fields.dump(1);
    std::map<std::string, std::string> typeOf;
    for (const json& field : fields) typeOf[field.at("type").get<std::string>()] = field.at("label").get<std::string>();
    EXPECT_EQ(typeOf["phone-country-code"], "Phone country code") << fields.dump(1);
    EXPECT_TRUE(typeOf.contains("tel")) << fields.dump(1);
    EXPECT_EQ(typeOf["select-one"], "Team size") << fields.dump(1);
  }
}

// A list named only "Country" is the phone's country code inside the phone's own group, beside its
// number; the address's Country in another section of the same step, which holds the phone among
// its other questions, is the country the applicant lives in.
TEST(ScannerSiteRules, AnAddressCountryOutsideThePhonesGroupIsNoPhoneCode) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  const json fields = scanOf(page, R"(
    <div class="step"><section><h3>Legal Name</h3>
      <div class="row"><span id="country-label">Country</span>
        <div role="button" tabindex="0" id="country" aria-haspopup="listbox" aria-labelledby="country-label">United States of America</div></div>
      <div class="row"><label for="first">First Name</label><input id="first" type="text"></div>
      <div class="row"><label for="last">Last Name</label><input id="last" type="text"></div></section>
    <section><h3>Phone</h3>
      <div class="phone-row"><span id="code-label">Country</span>
        <div role="button" tabindex="0" id="code" aria-haspopup="listbox" aria-labelledby="code-label">+1</div>
        <label for="number">Phone Number</label><input id="number" type="tel" autocomplete="tel"></div></section></div>)");
  std::map<std::string, std::string> typeOf;
  for (const json& field : fields) {
    const json id = page.run("return document.querySelector(`[data-vorn-apply-field=\"${id}\"]`)?.id ?? null;",
                             {{"id", field.at("id")}});
    typeOf[id.is_string() ? id.get<std::string>() : ""] = field.at("type").get<std::string>();
  }
  EXPECT_NE(typeOf["country"], "phone-country-code") << fields.dump(1);
  EXPECT_EQ(typeOf["code"], "phone-country-code") << fields.dump(1);
}

TEST(ScannerSiteRules, SmartRecruitersHistoryInputs) {
  ScriptPage page;
  page.open("jobs.smartrecruiters.com/blank.html");
  const json fields = scanOf(page, R"(
    <div data-tavix-history-section="work" data-tavix-history-index="1">
      <label for="t">Title</label><input id="t" type="text" data-tavix-history-section="work" data-tavix-history-index="1" data-tavix-history-key="title">
      <label for="s">From</label><input id="s" type="month" data-tavix-history-section="work" data-tavix-history-index="1" data-tavix-history-key="start_date">
      <label for="e">To</label><input id="e" type="text" data-tavix-history-format="month-picker" data-tavix-history-section="work" data-tavix-history-index="1" data-tavix-history-key="end_date">
      <label for="x">Bad index</label><input id="x" type="text" data-tavix-history-section="work" data-tavix-history-index="40" data-tavix-history-key="title">
    </div>)");
  ASSERT_EQ(fields.size(), 4u) << fields.dump(1);
  struct Expected {
    const char* type;
    json key;
  };
  const Expected expected[] = {{"text", "title"}, {"month", "start_date"}, {"smart-history-month", "end_date"}, {"text", nullptr}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i].at("type"), expected[i].type);
    if (expected[i].key.is_null()) {
      EXPECT_FALSE(fields[i].contains("historySection"));
    } else {
      EXPECT_EQ(fields[i].at("historySection"), "work");
      EXPECT_EQ(fields[i].at("historyIndex"), 1);
      EXPECT_EQ(fields[i].at("historyKey"), expected[i].key);
    }
  }
}

// On a LinkedIn page only the Easy Apply dialog is read, and a question reported twice (a native
// radio group and its semantic wrapper) becomes one field: the later one's members join the
// earlier, its options merge by label, and the question is required when either was.
TEST(ScannerSiteRules, LinkedInReadsOnlyTheEasyApplyDialogAndMergesRepeatedQuestions) {
  ScriptPage page;
  page.open("www.linkedin.com/blank.html");
  const json fields = scanOf(page, R"(
    <form><label for="search">Search jobs</label><input id="search" name="keywords">
      <label for="note">Note to self</label><textarea id="note"></textarea></form>
    <div role="dialog" aria-label="Apply to Acme">
      <div class="jobs-easy-apply-modal__content">
        <label for="phone">Mobile phone number</label><input id="phone" type="tel" name="phone">
        <fieldset><legend>Are you legally authorized to work here?</legend>
          <label><input type="radio" name="auth" value="yes"> Yes</label>
          <label><input type="radio" name="auth" value="no"> No</label></fieldset>
        <div role="radiogroup" aria-label="Are you legally authorized to work here? *" aria-required="true">
          <div role="radio" aria-checked="false" tabindex="0">Yes</div>
          <div role="radio" aria-checked="false" tabindex="0">Prefer not to say</div></div>
        <button type="button" aria-label="Continue to next step">Next</button>
      </div>
    </div>)");
  ASSERT_EQ(fields.size(), 2u) << fields.dump(1);
  EXPECT_EQ(fields[1].at("label"), "Mobile phone number");  // groups are reported first
  const json& question = fields[0];
  EXPECT_EQ(question.at("type"), "radio-group");
  EXPECT_EQ(question.at("required"), true) << "the wrapper was required";
  std::vector<std::string> labels;
  for (const auto& option : question.at("options")) labels.push_back(option.at("label"));
  EXPECT_EQ(labels, (std::vector<std::string>{"Yes", "No", "Prefer not to say"}));
  // Every member of both groups now carries the one identifier that was reported.
  EXPECT_EQ(page.run("return [...document.querySelectorAll('[data-vorn-apply-radio-group]')]"
                     ".filter(e => e.getAttribute('data-vorn-apply-radio-group') === id).length;",
                     {{"id", question.at("id")}}),
            json(4));
}

TEST(ScannerSiteRules, TextAreasOfAnUnassistedWritingPageAreManualWriting) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  const json fields = scanOf(page, R"(
    <p>Answers to this question must be your own original, unassisted writing.</p>
    <label for="essay">Tell us about a hard problem you solved</label><textarea id="essay"></textarea>)");
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].at("type"), "manual-writing");
}

TEST(ScannerSiteRules, AnEmbeddedGreenhouseApplicationLeavesTheParentPageEmpty) {
  ScriptPage page;
  page.open("jobs.example-careers.test/blank.html");
  const json fields = scanOf(page, R"(
    <label for="name">Your name</label><input id="name" name="full_name">
    <iframe style="width:400px;height:300px" src="https://job-boards.greenhouse.io/embed/job_app?for=acme&token=12345"></iframe>)");
  EXPECT_EQ(fields, json::array());
  // A token that is not all digits is not the embedded application.
  const json other = scanOf(page, R"(
    <label for="name">Your name</label><input id="name" name="full_name">
    <iframe style="width:400px;height:300px" src="https://job-boards.greenhouse.io/embed/job_app?for=acme&token=12a45"></iframe>)");
  EXPECT_EQ(other.size(), 1u);
}

}  // namespace
}  // namespace tavix::scripts::testing
