// "Scan + tailor, then fill" in the running app, from the job's link to the application's review
// page, once for each family of job site: a one-page Greenhouse or Lever form in the employer's
// iframe, SmartRecruiters, Phenom, Oracle with its e-mailed code and Workday behind its account wall.
// Each journey has an account of its own (its own name, e-mail, phone and résumé, saved in the
// cloud as onboarding saves them), adds the posting by its link and presses the workspace's
// prepare control; it answers only what the app asks the user (the employer's code from the
// applicant's mail, the sensitive questions on the page) and waits for the run's own end. Then the
// site's own record must hold the applicant's values and résumé and no submission, and the app must
// show the prepared application.
#include <gmock/gmock.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>

#include "browser/prompts/browser_prompts.h"
#include "e2e/e2e_support.h"
#include "model/wire_review.h"
#include "platform/crypto/sha256.h"
#include "support/test_support/case_name.h"
#include "ui/resume/resume_document_card.h"

namespace tavix {
namespace {

using namespace e2e;

constexpr const char* kPrepare = "Scan + tailor, then fill";
constexpr const char* kReady = "Ready for your review and submission in this tab";
// The password the applicant chooses for an employer's own account.
constexpr const char* kEmployerPassword = "Own-Employer-Pass#7";
// A received value that stands for the day of the check, on this computer's clock ("MM/DD/YYYY").
constexpr const char* kToday = "<today>";
// A received value that is not checked: either the résumé's text or nothing is right.
constexpr const char* kEither = "*";

// The applicant of one journey: the facts saved in the cloud Context and the résumé uploaded there.
struct Applicant {
  std::string fullName;
  std::string email;
  std::string phone;
  std::string city;
  std::string resumeName;
  std::string state = "";       // saved only when given
  std::string postalCode = "";  // saved only when given
  // The résumé's further lines (its experience and education), each a line of its text.
  std::vector<std::string> history = {};
  // A résumé of the résumé table (standins/corvane-runtime/tests/resumes), uploaded as it is instead
  // of a PDF made of the lines above, and the name as that résumé writes it.
  std::string tableResume = "";
  std::string nameOnResume = "";
};

// The applicant's own choice of `option` in the control `id`: a list, a radio group, a check box
// ("Yes" or its label ticks it) or a picker whose options open on a click, at once or a moment later.
constexpr const char* kChooseOnThePage = R"(
  const element = document.getElementById(id);
  if (!element) return false;
  if (element.type === 'checkbox') {
    // "Yes" or the box's own label ticks it.
    const labelled = [...(element.labels || [])].some((label) => label.textContent.trim() === option);
    const ticked = option === 'Yes' || labelled;
    if (element.checked !== ticked) element.click();
    return element.checked === ticked;
  }
  if (element.tagName === 'SELECT') {
    // The option is named by its value, or by its text where the list's values are codes of its own.
    const chosen = [...element.options].find((o) => o.value === option)
      || [...element.options].find((o) => o.text.trim() === option);
    if (!chosen) return false;
    element.value = chosen.value;
    element.dispatchEvent(new Event('change', {bubbles: true}));
    return element.value === chosen.value;
  }
  const radio = [...element.querySelectorAll('input[type=radio]')].find((input) => input.value === option);
  if (radio) {
    radio.click();
    return radio.checked;
  }
  element.click();
  const drawn = () => [...document.querySelectorAll('[role=option]')].find((o) => o.textContent.trim() === option);
  // A list loaded when it opens: its rows are waited for (a few seconds at most).
  const listed = () => [...document.querySelectorAll('[role=listbox]')]
    .some((box) => box.getAttribute('aria-busy') !== 'true' && box.querySelector('[role=option]'));
  for (const until = Date.now() + 5000; !drawn() && !listed() && Date.now() < until;) {
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  // A list that draws only the rows in view is scrolled down until the option is drawn.
  const list = document.querySelector('[role=listbox][data-automation-id=activeListContainer]');
  for (let turn = 0; list && !drawn() && turn < 50 && list.scrollTop + list.clientHeight < list.scrollHeight; turn += 1) {
    list.scrollTop += list.clientHeight;
    list.dispatchEvent(new Event('scroll'));
  }
  const choice = drawn();
  if (!choice) return false;
  choice.click();
  return true;
)";

// One family of job site.
// A résumé as enscript prints it: each job's title, employer and place on a line above its dates,
// two starred bullets under each, the school above its degree and field.
std::vector<std::string> theoHistory() {
  return {"WORK HISTORY",
          "Senior Data Engineer - Green Mountain Outfitters - Burlington, VT",
          "June 2021 - Present",
          "* Built a streaming order pipeline in Kafka and Spark serving 40 stores.",
          "* Moved nightly reporting from cron scripts to Airflow with data tests.",
          "Data Engineer - Lakeview Health Partners - Albany, NY",
          "August 2017 - May 2021",
          "* Designed the claims warehouse in PostgreSQL and dbt for 12 analysts.",
          "* Cut report refresh time from six hours to forty minutes.",
          "EDUCATION",
          "University of Vermont - Burlington, VT",
          "Bachelor of Science, Computer Science, 2017",
          "TECHNICAL SKILLS",
          "Python, SQL, Apache Spark, Kafka, Airflow, dbt, PostgreSQL, AWS, Docker"};
}

struct Family {
  std::string label;
  Applicant applicant;
  std::string title;    // the queued job's title and employer
  std::string company;
  std::string posting;  // the job's posting, where its application starts
  std::string host;     // the site whose record tells what it received
  std::string application;
  // The values the site must have received, by step title, for a site that records its steps as
  // they are saved (a one-page form keeps them on its page until the submit: none here).
  std::map<std::string, nlohmann::json> received;
  // The values the application page holds at the end, by the element's id in the application frame.
  std::map<std::string, std::string> onPage;
  // Where the run stops for questions the applicant's data cannot answer (the sensitive ones), in
  // order: the questions it names, and the answers the applicant then chooses on the page (element
  // id, option) before continuing the preparation.
  struct Stop {
    std::vector<std::string> questions;
    std::vector<std::pair<std::string, std::string>> answers;
  };
  std::vector<Stop> stops;
  // The questions the ready run names as the applicant's though they keep nothing from being ready
  // (an optional "why us" the applicant's data does not answer).
  std::vector<std::string> questionsLeft = {};
  // The fixtureSiteVariant cookie of the site's host: its widgets drawn as real sites draw them
  // rather than as the kit does (empty: the kit's own).
  std::string variant = "";
  // The values a one-page form holds at the end, as the page would submit them, by field name (every
  // field but the résumé's): the page sends them to the site's record as a draft when the journey
  // asks (none: read `onPage`).
  nlohmann::json drafted = nullptr;
  // What the site must not have received: the facts of the other applicants.
  std::vector<std::string> foreign = {};
  // The values the site must have left empty, by step title: what the applicant's data does not say.
  std::map<std::string, std::vector<std::string>> leftEmpty = {};
  // The page's own call that sends what a one-page form holds as a draft (empty: the kit's).
  std::string draftCall = "";
  // Words the run ends with, not ready, on a site that does not take a step (empty: it reaches review).
  std::string endsSaying = "";
  // Whether the queue holds the job's description (a job added by a link whose page the local
  // service could not read holds none).
  bool describedInQueue = true;
  // What the ready run's message adds to the ready sentence (empty: nothing), and whether the résumé
  // attached is the applicant's master résumé as they uploaded it rather than one tailored.
  std::string readyNote = "";
  bool masterResume = false;
  // Whether one of the application's steps asks for a résumé upload: the site then holds the
  // prepared résumé in its record of files, else it holds no file of the application.
  bool asksForResume = true;
};

// The résumé a journey's applicant uploads: the résumé table's file, or a small PDF with the
// applicant's own lines.
std::string resumeOf(const Applicant& applicant) {
  if (!applicant.tableResume.empty()) {
    return files::readFile(std::filesystem::path(TAVIX_SOURCE_DIR) / "standins/corvane-runtime/tests/resumes" /
                           applicant.tableResume);
  }
  std::vector<std::string> lines = {applicant.fullName, applicant.email, "Software engineer"};
  lines.insert(lines.end(), applicant.history.begin(), applicant.history.end());
  return textPdf(lines);
}

// Today's date on this computer's clock, as a date's month, day and year parts show it.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%Y", &parts);
  return text;
}

// A question as the run names it, with or without its required mark, written close to its words
// or apart from them ("Veteran Status*", "Veteran Status *", "Veteran Status"): the same question,
// named by the label a person reads or by its control's own accessible name.
std::string questionAsNamed(std::string text) {
  std::string written;
  for (const char c : text) {
    if (c == '*') {
      while (!written.empty() && written.back() == ' ') written.pop_back();
      continue;
    }
    written.push_back(c);
  }
  return written;
}

// Whether the run's end names `question`: in its message or among what it lists as missing.
bool namesQuestion(const BrowserReviewRun& ended, const std::string& question) {
  const std::string wanted = questionAsNamed(question);
  if (questionAsNamed(ended.message).find(wanted) != std::string::npos) return true;
  return std::any_of(ended.missing.begin(), ended.missing.end(),
                     [&](const std::string& missing) { return questionAsNamed(missing) == wanted; });
}

// The value a site must have received, as compared with what it holds: a "*" anywhere in it (a
// job's description in an entry, say) takes the held text or nothing, "<today>" is today's date, and a
// list of plain values (the boxes ticked of a "select all that apply") is compared as a set, in the
// order of the held one.
nlohmann::json expectedAsHeld(const nlohmann::json& expected, const nlohmann::json& held) {
  if (expected == kEither) return held.is_string() || held.is_null() ? held : expected;
  if (expected == kToday) return today();
  if (expected.is_object() && held.is_object()) {
    nlohmann::json fitted = expected;
    for (auto& [key, value] : fitted.items()) {
      if (held.contains(key)) value = expectedAsHeld(value, held.at(key));
    }
    return fitted;
  }
  if (expected.is_array() && held.is_array() && expected.size() == held.size()) {
    nlohmann::json fitted = nlohmann::json::array();
    for (std::size_t index = 0; index < expected.size(); ++index) {
      fitted.push_back(expectedAsHeld(expected[index], held[index]));
    }
    const bool plain = std::all_of(fitted.begin(), fitted.end(), [](const nlohmann::json& item) {
      return item.is_primitive();
    });
    if (plain && std::is_permutation(fitted.begin(), fitted.end(), held.begin(), held.end())) return held;
    return fitted;
  }
  return expected;
}

// A job as the Phenom site's and the Oracle tenant's history rows record it: its dates "MM/YYYY",
// no end date: the current job.
nlohmann::json phenomJob(const std::string& title, const std::string& company, const std::string& location,
                         const std::string& from, const std::string& to, const std::string& description) {
  return {{"jobTitle", title}, {"company", company}, {"location", location}, {"currentlyWorkHere", to.empty()},
          {"startDate", from}, {"endDate", to}, {"roleDescription", description}};
}
nlohmann::json oracleJob(const std::string& title, const std::string& company, const std::string& from,
                         const std::string& to, const std::string& description) {
  return {{"employerName", company}, {"jobTitle", title}, {"startDate", from}, {"currentJob", to.empty()},
          {"endDate", to}, {"responsibilities", description}};
}

std::vector<Family> kitFamilies() {
  return {
      {"Greenhouse in an iframe",
       {"Jordan Ellis", "jordan.ellis@example.org", "303-555-0142", "Denver", "Jordan-Ellis-Resume.pdf"},
       "Site Reliability Engineer", "Tavix Test",
       "http://careers.tavix-test.test/jobs/5001/",
       "boards.greenhouse.io",
       "gh-5001",
       {},
       {{"first_name", "Jordan"}, {"last_name", "Ellis"}, {"email", "jordan.ellis@example.org"},
        {"phone", "303-555-0142"}, {"authorized", "Yes"}, {"sponsorship", "No"}}},
      {"Lever in an iframe",
       {"Morgan Reyes", "morgan.reyes@example.net", "415-555-0168", "Oakland", "Morgan-Reyes-CV.pdf"},
       "Product Designer", "Tavix Test",
       "http://careers.tavix-test.test/jobs/5002/",
       "jobs.lever.co",
       "lever-5002",
       {},
       {{"name", "Morgan Reyes"}, {"email", "morgan.reyes@example.net"}, {"phone", "415-555-0168"}}},
      {"SmartRecruiters",
       {"Riley Novak", "riley.novak@example.org", "312-555-0117", "Chicago", "Riley-Novak-Resume.pdf"},
       "Backend Engineer", "Tavix Test",
       "http://jobs.smartrecruiters.com/TavixTest/900100-backend-engineer/apply/",
       "jobs.smartrecruiters.com",
       "900100",
       {{"Personal information",
         {{"firstName", "Riley"}, {"lastName", "Novak"}, {"email", "riley.novak@example.org"},
          {"phoneNumber", "312-555-0117"}}},
        {"Screening questions", {{"q-authorized", "Yes"}, {"q-sponsorship", "No"}, {"q-notice", "Two weeks"}}}},
       {}},
      // Both jobs of the résumé are added as rows of My Experience, the current one first.
      {"Phenom",
       {"Casey Lind", "casey.lind@example.com", "206-555-0190", "Seattle", "Casey-Lind-Resume.pdf", "", "",
        {"EXPERIENCE", "Customer Success Lead, Rainier Cloud Software, Seattle, WA, Apr 2019 - Present",
         "Account Manager, Puget Sound Analytics, Tacoma, WA, Jun 2015 - Mar 2019", "EDUCATION",
         "University of Washington - B.A. Communications 2015"}},
       "Customer Success Manager", "Tavix Test Phenom",
       "http://careers.tavix-test-phenom.test/global/en/apply?jobSeqNo=PH-7001",
       "careers.tavix-test-phenom.test",
       "PH-7001",
       {{"My Information",
         {{"cntryFields.firstName", "Casey"}, {"cntryFields.lastName", "Lind"}, {"email", "casey.lind@example.com"},
          {"phone", "206-555-0190"}, {"cntryFields.city", "Seattle"}}},
        {"My Experience",
         {{"experience",
           {phenomJob("Customer Success Lead", "Rainier Cloud Software", "Seattle, WA", "04/2019", "", ""),
            phenomJob("Account Manager", "Puget Sound Analytics", "Tacoma, WA", "06/2015", "03/2019", "")}}}},
        {"Application Questions", {{"authorized", "Yes"}, {"salary", "$120,000"}}},
        {"Voluntary Information", {{"veteran", "I choose not to self-identify"}}}},
       {},
       {{{"Veteran Status*"}, {{"veteran", "I choose not to self-identify"}}}}},
      // The e-mail is typed and the run stops with "The employer's email or terms step needs
      // attention.": the terms are the applicant's own to accept. Once they tick the box, the code is
      // asked and entered; later the notice period takes the applicant's answer saved for another
      // wording of the question ("What is your notice period?"), as the site's list writes it.
      // The résumé's one job is added as the Experience step's row.
      {"Oracle",
       {"Sam Ortega", "sam.ortega@example.org", "720-555-0199", "Boulder", "Sam-Ortega-Resume.pdf", "Colorado",
        "80302",
        {"WORK EXPERIENCE", "Site Reliability Engineer, Flatirons Data, Boulder, CO, Jan 2022 - Present", "EDUCATION",
         "University of Colorado Boulder - B.S. Computer Science 2021"}},
       "Platform Engineer", "Tavix Test Cloud",
       "https://tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/",
       "tavix-test.fa.us2.oraclecloud.com",
       "CX-2",
       {{"Contact Information",
         {{"firstName", "Sam"}, {"lastName", "Ortega"}, {"phoneNumber", "720-555-0199"}, {"state", "Colorado"},
          {"city", "Boulder"}, {"postalCode", "80302"}}},
        {"Experience", {{"experience", {oracleJob("Site Reliability Engineer", "Flatirons Data", "01/2022", "", "")}}}},
        {"Application Questions", {{"noticePeriod", "2 weeks"}}}},
       {},
       {{{"email or terms step"}, {{"terms", "Yes"}}}}},
      // Behind its account wall: the account is made from the sheet, its activation mail read from the
      // applicant's Gmail inbox, and signed in. The source prompt takes the applicant's saved "Company
      // Website" as the careers site's leaf; My Experience gets the résumé's job and school; the run
      // stops for the voluntary disclosures and the disability question, the applicant's own; the
      // self-identification's date is today's.
      {"Workday",
       {"Taylor Brooks", "taylor.brooks@example.net", "617-555-0123", "Boston", "Taylor-Brooks-Resume.pdf", "", "",
        {"EXPERIENCE", "Platform Engineer, Harbor Point Logistics, Boston, MA, Mar 2020 - Present", "EDUCATION",
         "Northeastern University - B.S. Computer Science 2019"}},
       "Platform Engineer", "Tavix Test Workday",
       "https://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/",
       "tavix-test.wd5.myworkdayjobs.com",
       "R-20001",
       {{"My Information",
         {{"source", "Company Website > Careers Site"}, {"legalNameSection_firstName", "Taylor"},
          {"legalNameSection_lastName", "Brooks"}, {"email", "taylor.brooks@example.net"},
          {"phone-number", "617-555-0123"}}},
        {"My Experience",
         {{"workExperience",
           {{{"jobTitle", "Platform Engineer"}, {"companyName", "Harbor Point Logistics"}, {"location", "Boston, MA"},
             {"currentlyWorkHere", true}, {"startDate", "03/2020"}, {"endDate", ""}, {"roleDescription", ""}}}},
          {"education",
           {{{"schoolName", "Northeastern University"}, {"degree", "Bachelor's Degree"},
             {"fieldOfStudy", {"Computer Science"}}}}}}},
        {"Application Questions", {{"workAuthorization", "Yes"}, {"sponsorship", "No"}, {"relocation", "No"}}},
        {"Voluntary Disclosures", {{"veteranStatus", "I am not a protected veteran"}}},
        {"Self Identify",
         {{"selfIdentifiedName", "Taylor Brooks"}, {"selfIdentifiedDate", kToday},
          {"disabilityStatus", "I do not want to answer"}}}},
       {},
       {{{"I have read and consent to the terms and conditions*", "Gender",
          "Ethnicity", "Veteran Status"},
         {{"termsAndConditions", "Yes"}, {"gender", "I do not wish to answer"}, {"ethnicity", "I do not wish to answer"},
          {"veteranStatus", "I am not a protected veteran"}}},
        {{"Please check one of the boxes below*"}, {{"disabilityStatus", "I do not want to answer"}}}}},
      // Another tenant's rendering of a Workday application, with no account wall: Apply opens it in
      // a new tab, Back is drawn on its first step, each step's title is in its h1 (Review names
      // itself only there), Work Experience has only its numbered rows and Add control, Field of
      // Study is a plain text box, and Save and Continue and Submit share one automation id.
      {"Workday, another tenant's rendering",
       {"Dana Whitfield", "dana.whitfield@example.org", "720-555-0131", "Golden", "Dana-Whitfield-Resume.pdf", "", "",
        {"EXPERIENCE", "Build Engineer, Summit Rail Systems, Golden, CO, Jan 2021 - Present", "EDUCATION",
         "Colorado School of Mines - B.S. Computer Science 2020"}},
       "Platform Engineer", "Northwind Traders",
       "https://northwind.wd5.myworkdayjobs.com/en-US/External/job/Boulder-CO/Platform-Engineer_R-10240/"
       "?back&h1&rows&shared&resume",
       "northwind.wd5.myworkdayjobs.com",
       "R-10240",
       {{"My Information",
         {{"legalNameSection_firstName", "Dana"}, {"legalNameSection_lastName", "Whitfield"},
          {"email", "dana.whitfield@example.org"}, {"addressSection_city", "Golden"}}},
        {"My Experience",
         {{"workExperience", {{{"jobTitle", "Build Engineer"}, {"companyName", "Summit Rail Systems"}}}},
          {"education", {{{"schoolName", "Colorado School of Mines"}, {"fieldOfStudy", "Computer Science"}}}}}},
        {"Application Questions", {{"workAuthorization", "Yes"}, {"sponsorship", "No"}}}},
       {}},
  };
}

// Postings of the cloud's job catalog, as a search finds them: their pages and applications are
// drawn by the sites from the catalog itself, for an applicant of a state the kit families do not
// know.
std::vector<Family> catalogFamilies() {
  return {
      {"LeverCatalogPosting",
       {"Priya Raman", "priya.raman@example.com", "614-555-0148", "Columbus", "Priya-Raman-Resume.pdf", "Ohio"},
       "Frontend Engineer", "Willow Travel",
       "http://jobs.lever.co/willow-travel/7002101",
       "jobs.lever.co",
       "lever-7002101",
       {},
       {{"name", "Priya Raman"}, {"email", "priya.raman@example.com"}, {"phone", "614-555-0148"}}},
      {"GreenhouseCatalogPosting",
       {"Nadia Okafor", "nadia.okafor@example.org", "513-555-0126", "Cincinnati", "Nadia-Okafor-Resume.pdf", "Ohio"},
       "Product Manager", "Zephyr Wind",
       "http://boards.greenhouse.io/zephyr-wind/jobs/7002404",
       "boards.greenhouse.io",
       "gh-7002404",
       {},
       {{"first_name", "Nadia"}, {"last_name", "Okafor"}, {"email", "nadia.okafor@example.org"},
        {"phone", "513-555-0126"}}},
      {"AshbyCatalogPosting",
       {"Ethan Brandt", "ethan.brandt@example.com", "330-555-0191", "Akron", "Ethan-Brandt-Resume.pdf", "Ohio"},
       "Data Analyst", "Summit Insurance",
       "http://jobs.ashbyhq.com/summit-insurance/7001808",
       "jobs.ashbyhq.com",
       "ashby-7001808",
       {},
       {{"_systemfield_name", "Ethan Brandt"}, {"_systemfield_email", "ethan.brandt@example.com"},
        {"phone", "330-555-0191"}}},
      {"SmartRecruitersCatalogPosting",
       {"Owen Castillo", "owen.castillo@example.net", "216-555-0182", "Cleveland", "Owen-Castillo-Resume.pdf", "Ohio"},
       "Software Engineer", "Pinecrest Media",
       "http://jobs.smartrecruiters.com/pinecrest-media/7001505",
       "jobs.smartrecruiters.com",
       "sr-7001505",
       {{"Personal information",
         {{"firstName", "Owen"}, {"lastName", "Castillo"}, {"email", "owen.castillo@example.net"},
          {"phoneNumber", "216-555-0182"}, {"city", "Cleveland, OH, United States"}}},
        {"Screening questions", {{"q-authorized", "Yes"}, {"q-sponsorship", "No"}}}},
       {}},
  };
}

struct PrepareToReview : Journey, ::testing::WithParamInterface<Family> {
  std::string resume;  // the bytes of the applicant's résumé

  void SetUp() override {
    const Applicant& applicant = GetParam().applicant;
    resume = resumeOf(applicant);
    // The cloud's made-up model time for a tailoring (four seconds, waited out by every run here)
    // is no part of what these journeys prove: the tailored résumé that reaches the site.
    cloud.configure({{"onboarding_complete", true}, {"tailoring_ms", 0}});
    cloud.createAccount(applicant.email, kPassword);
    ASSERT_NO_FATAL_FAILURE(saveContext(applicant));
    queueTheJob();
    launch();
  }

  // With TAVIX_JOURNEY_RECORDS naming a folder, each journey leaves there what its site received
  // (`<label>.json`), whatever the journey's result: how far a page went is read from it.
  void TearDown() override {
    if (const char* folder = std::getenv("TAVIX_JOURNEY_RECORDS"); folder && *folder) {
      nlohmann::json kept = record();
      try {
        if (!application || !workspace() || !workspace()->mainBrowser() || !shownTab()) throw std::runtime_error("no tab");
        kept["drafted"] = blockOn(shownTab()->callInApplicationFrame(
            "return typeof window.__fixtureDraft === 'function' ? await window.__fixtureDraft() : null;"));
        kept["drafts"] = record()["drafts"];
      } catch (const std::exception&) {
      }
      std::ofstream(std::filesystem::path(folder) / (std::string(GetParam().label) + ".json")) << kept.dump(1);
    }
    Journey::TearDown();
  }

  // The local service's queue holds the family's job, found for the applicant with its full
  // description, as discovery leaves a job to apply to.
  void queueTheJob() {
    const Family& family = GetParam();
    const std::time_t now = std::time(nullptr);
    const auto utc = [&](const char* format) {
      char text[32];
      std::tm parts{};
      gmtime_r(&now, &parts);
      std::strftime(text, sizeof text, format, &parts);
      return std::string(text);
    };
    const std::string afterScheme = family.posting.substr(family.posting.find("//") + 2);
    const nlohmann::json job = {
        {"id", "journey-" + family.application},
        {"url", family.posting},
        {"target_url", family.posting},
        {"title", family.title},
        {"company", family.company},
        {"site", family.label},
        {"strategy", "ats_feed"},
        {"state", "scored"},
        {"fit_score", 8},
        {"has_resume", false},
        {"has_cover_letter", false},
        {"posted_at", utc("%Y-%m-%d")},
        {"discovered_at", utc("%Y-%m-%dT%H:%M:%SZ")},
        {"description", family.describedInQueue
                            ? family.company + " is hiring a " + family.title +
                                  " to build and run the services its customers rely on: design the systems, write "
                                  "the code in Python and Go, keep deployments healthy and explain the trade-offs."
                            : std::string()},
        {"policy", {{"mode", "guided"},
                    {"host", afterScheme.substr(0, afterScheme.find('/'))},
                    {"reason", "The application may assist on this site; you review and submit."}}}};
    std::filesystem::create_directories(home.path() / "corvane" / "standin");
    std::ofstream(home.path() / "corvane" / "standin" / "jobs.json") << nlohmann::json::array({job}).dump();
  }

  // What onboarding and the Context panel would have saved for the applicant: the profile facts,
  // the answers to the usual screening questions and the résumé.
  void saveContext(const Applicant& applicant) {
    const test::HttpReply signedIn =
        cloud.call("POST", "v1/auth/sign-in", {{"email", applicant.email}, {"password", kPassword}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.dump();
    const std::string token = signedIn.body.at("access_token");
    nlohmann::json facts = nlohmann::json::array();
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"personal.full_name", applicant.fullName},
             {"personal.email", applicant.email},
             {"personal.phone", applicant.phone},
             {"personal.city", applicant.city},
             {"personal.country", "United States"},
             {"work_authorization.legally_authorized_to_work", "Yes"},
             {"work_authorization.require_sponsorship", "No"}}) {
      facts.push_back({{"key", key}, {"value", value}});
    }
    if (!applicant.state.empty()) facts.push_back({{"key", "personal.province_state"}, {"value", applicant.state}});
    if (!applicant.postalCode.empty()) {
      facts.push_back({{"key", "personal.postal_code"}, {"value", applicant.postalCode}});
    }
    const test::HttpReply onboarded =
        cloud.call("POST", "v1/onboarding", {{"profile_fields", facts}, {"complete", true}}, token);
    ASSERT_EQ(onboarded.status, 200) << onboarded.body.dump();
    nlohmann::json answers = nlohmann::json::array();
    // Saved as the application card shows the sites' questions, with their required mark.
    for (const auto& [question, answer] : std::vector<std::pair<std::string, std::string>>{
             {"What is your notice period?*", "Two weeks"},
             {"What are your salary expectations?*", "$120,000"},
             {"How Did You Hear About Us?*", "Company Website"},
             {"Are you willing to relocate?*", "No"}}) {
      answers.push_back({{"label", question}, {"value", answer}, {"type", "text"}});
    }
    const test::HttpReply saved = cloud.call("POST", "v1/context", {{"answers", answers}}, token);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const bool docx = applicant.resumeName.ends_with(".docx");
    const test::HttpReply uploaded = test::httpSend(
        cloud.port(), "POST", "v1/documents?filename=" + applicant.resumeName, resume,
        docx ? "application/vnd.openxmlformats-officedocument.wordprocessingml.document" : "application/pdf", token);
    ASSERT_EQ(uploaded.status, 201) << uploaded.body.dump();
    const test::HttpReply chosen =
        cloud.call("POST", "v1/context/resume/" + uploaded.body.at("id").get<std::string>(), nullptr, token);
    ASSERT_EQ(chosen.status, 200) << chosen.body.dump();
    // The applicant connected their Gmail inbox for employers' verification e-mails earlier.
    const nlohmann::json connection = {{"connected", true}, {"verification", true}};
    std::filesystem::create_directories(home.path() / "corvane" / "standin");
    std::ofstream(home.path() / "corvane" / "standin" / "gmail.json")
        << nlohmann::json{{"account:" + signedIn.body.at("user").at("id").get<std::string>(), connection}}.dump();
  }

  nlohmann::json record() { return sites.record(GetParam().host); }

  // Answers what the run asks the user while it runs: an account for the employer's site (the
  // applicant's e-mail, which the sheet offers, and a password of their own), and the employer's
  // code, read from the newest mail the site sent to the applicant; each typed into its sheet and
  // sent with Return.
  void answerPrompts() {
    if (sheetShowing("workday.signIn")) {
      answerWorkdayAccount(kEmployerPassword);
      return;
    }
    Gtk::Window* sheet = sheetShowing("application.verification");
    if (!sheet) return;
    const nlohmann::json mails = record()["mails"];
    ASSERT_FALSE(mails.empty()) << "the app asks for a code the site never sent";
    auto* field = find<Gtk::Entry>(*sheet, "application.verification.code");
    ASSERT_NE(field, nullptr);
    field->grab_focus();
    field->set_text(mails.back()["verification"]["code"].get<std::string>());
    settle();
    pressKey(*field, GDK_KEY_Return);
    ASSERT_TRUE(runUntil([] { return sheetShowing("application.verification") == nullptr; }));
  }

  // The browser that prepared the application and the run it ended with, once it has ended.
  std::optional<BrowserReviewRun> endedRun() {
    auto browser = workspace()->mainBrowser();
    const auto& run = browser->preparation().browserAutomationResult.get();
    if (!run || run->isRunning() || browser->preparation().isPreparingApplication.get()) return std::nullopt;
    return run;
  }

  // Presses the workspace's control titled `control` and waits for the run it starts (or
  // continues) to end, answering what it asks on the way; `ended` is the run's record then.
  void runFrom(const std::string& control, std::optional<BrowserReviewRun>& ended) {
    ASSERT_TRUE(runUntil([&] {
      auto* button = buttonTitled(control);
      return button && button->get_sensitive();
    })) << control << "; " << seen();
    press(buttonTitled(control), control);
    ASSERT_TRUE(runUntil([&] { return workspace()->mainBrowser()->preparation().isPreparingApplication.get(); }))
        << seen();
    ASSERT_TRUE(runUntil(
        [&] {
          answerPrompts();
          return (ended = endedRun()).has_value() || ::testing::Test::HasFatalFailure();
        },
        240s))
        << "the run did not end: \"" << workspace()->mainBrowser()->preparation().preparationMessage.get()
        << "\" at " << shownTab()->address.get();
    ASSERT_TRUE(ended);
  }

  // Signs the applicant in and opens the queued job's posting in the main browser, drawn with the
  // family's variant.
  void openTheJob() {
    const Family& family = GetParam();
    ASSERT_NO_FATAL_FAILURE(signIn(family.applicant.email));
    ASSERT_TRUE(runUntil([&] {
      return workspace() && find(*workspace(), "launch.overlay") == nullptr && card(family.title) != nullptr;
    })) << (workspace() ? labelText(*workspace(), "launch.detail") : ::testing::PrintToString(shownTexts(window())));
    settle();
    ASSERT_NO_FATAL_FAILURE(leaveGuidedTour());
    EXPECT_TRUE(runUntil([&] { return labelText(window(), "sidebar.applicantName") == family.applicant.fullName; }))
        << labelText(window(), "sidebar.applicantName");

    // ---- The queued job: selected, its posting opens in a tab of the main browser ----
    card(family.title)->click();
    ASSERT_TRUE(runUntil([&] {
      auto tab = shownTab();
      return accessibleNamed(window(), "Reload page") && tab->applicationPageLoaded && tab->selectedJob.get() &&
             tab->selectedJob.get()->url == family.posting;
    })) << shownTab()->address.get();
    settle();

    if (!family.variant.empty()) {
      // The site draws its widgets as it loads: the posting is loaded again with the variant's cookie.
      page("document.cookie = 'fixtureSiteVariant=" + family.variant + "; path=/'; setTimeout(() => location.reload(), 0); return true;");
      ASSERT_TRUE(runUntil([&] {
        try {
          return page("return document.readyState === 'complete'"
                      " && performance.getEntriesByType('navigation')[0].type === 'reload';") == true;
        } catch (const std::exception&) {
          return false;  // the page is being replaced
        }
      }));
      settle();
    }
  }

  // The value of the element `id` of the working tab's application frame.
  nlohmann::json frameValue(const std::string& id) {
    return blockOn(shownTab()->callInApplicationFrame(
        "const element = document.getElementById(id); return element ? element.value : null;", {{"id", id}}));
  }
};

TEST_P(PrepareToReview, PrepareFillsTheApplicationUpToItsReviewPage) {
  const Family& family = GetParam();
  ASSERT_NO_FATAL_FAILURE(openTheJob());

  // ---- Prepare: the run opens, signs in, tailors, fills and walks the steps ----
  std::optional<BrowserReviewRun> ended;
  ASSERT_NO_FATAL_FAILURE(runFrom(kPrepare, ended));
  for (const Family::Stop& stop : family.stops) {
    // ---- The run stops for questions only the applicant answers; they answer them on the page ----
    EXPECT_FALSE(ended->ready) << ended->message;
    for (const std::string& question : stop.questions) {
      EXPECT_TRUE(namesQuestion(*ended, question))
          << question << " is not named: " << ended->message << " " << ::testing::PrintToString(ended->missing);
    }
    EXPECT_TRUE(record()["submissions"].empty());
    for (const auto& [id, option] : stop.answers) {
      EXPECT_EQ(blockOn(shownTab()->callInApplicationFrame(kChooseOnThePage, {{"id", id}, {"option", option}})), true)
          << id;
    }
    ASSERT_NO_FATAL_FAILURE(runFrom("Continue preparation", ended));
  }
  snap("prepared-" + family.application);

  // ---- The run ended ready at the review page, and the app says so ----
  EXPECT_TRUE(ended->ready) << ended->message << " " << ::testing::PrintToString(ended->missing) << "; the site refused "
                            << record()["refusals"].dump(1);
  const std::string readyMessage = family.readyNote.empty() ? std::string(kReady) : std::string(kReady) + ". " + family.readyNote;
  EXPECT_EQ(ended->message, readyMessage) << ::testing::PrintToString(ended->missing);
  EXPECT_EQ(shownTab()->preparation().preparationMessage.get(), readyMessage);
  EXPECT_NE(buttonTitled("Review in this browser"), nullptr) << seen();
  for (const std::string& question : family.questionsLeft) {
    EXPECT_TRUE(namesQuestion(*ended, question))
        << question << " is not among the run's questions: " << ::testing::PrintToString(ended->missing);
  }

  // ---- What the site received: the applicant's own values and résumé, and no submission ----
  const nlohmann::json seenBySite = record();
  EXPECT_TRUE(seenBySite["submissions"].empty()) << seenBySite.dump(1);
  for (const auto& [step, values] : family.received) {
    nlohmann::json saved;
    for (const auto& entry : seenBySite["steps"]) {
      if (entry["step"] == step) saved = entry["values"];
    }
    ASSERT_FALSE(saved.is_null()) << "no step \"" << step << "\" in " << seenBySite["steps"].dump(1);
    for (const auto& [field, value] : values.items()) {
      if (value == kEither) continue;
      EXPECT_EQ(saved[field], expectedAsHeld(value, saved[field])) << step << " / " << field;
    }
  }
  for (const auto& [step, fields] : family.leftEmpty) {
    for (const auto& entry : seenBySite["steps"]) {
      if (entry["step"] != step) continue;
      for (const std::string& field : fields) {
        const nlohmann::json& held = entry["values"].contains(field) ? entry["values"][field] : nlohmann::json();
        EXPECT_TRUE(held.is_null() || held == "" || held == false || (held.is_array() && held.empty()))
            << step << " / " << field << " holds " << held.dump();
      }
    }
  }
  const nlohmann::json uploads = seenBySite["files"];
  if (family.asksForResume) {
    ASSERT_FALSE(uploads.empty()) << seenBySite.dump(1);
    EXPECT_EQ(uploads.back()["application"], family.application);
    EXPECT_THAT(uploads.back()["name"].get<std::string>(), ::testing::EndsWith(".pdf"));
    // The file the site received is, byte for byte, the résumé prepared for this job, which is the
    // applicant's own: their uploaded lines, tailored (or, for a job whose description cannot be read,
    // the master résumé as they uploaded it).
    std::string prepared = resume;
    if (!family.masterResume) {
      auto* resumeCard = find<ResumeDocumentCard>(window(), "inspector.resumeCard");
      ASSERT_TRUE(resumeCard && resumeCard->state().documents && resumeCard->state().documents->resume);
      prepared = files::readFile(*resumeCard->state().documents->resume);
      EXPECT_NE(prepared, resume) << "a résumé tailored for the job";
    }
    EXPECT_EQ(uploads.back()["sha256"], crypto::sha256Hex(std::string_view(prepared)));
    EXPECT_EQ(uploads.back()["size"], prepared.size());
    const std::string& nameOnResume =
        family.applicant.nameOnResume.empty() ? family.applicant.fullName : family.applicant.nameOnResume;
    EXPECT_NE(prepared.find("(" + nameOnResume + ")"), std::string::npos);
  } else {
    // An application with no résumé step: the site was sent no file of it.
    for (const auto& upload : uploads) {
      EXPECT_NE(upload["application"], family.application) << "a file the page never asked for: " << upload.dump();
    }
  }
  for (const auto& [id, value] : family.onPage) EXPECT_EQ(frameValue(id), value) << id;
  if (!family.drafted.is_null()) {
    // What the one-page form holds, as the site has it: the page sends it without submitting it.
    const std::string call = family.draftCall.empty() ? "return await fixtureSite.saveDraft();" : family.draftCall;
    EXPECT_NE(blockOn(shownTab()->callInApplicationFrame(call)), false);
    const nlohmann::json drafts = record()["drafts"];
    ASSERT_FALSE(drafts.empty()) << record().dump(1);
    EXPECT_EQ(drafts.back()["application"], family.application);
    // Every question of the form, the résumé's field aside: each answer right and none invented.
    nlohmann::json held = drafts.back()["values"];
    held.erase("resume");
    if (family.draftCall.empty()) {
      EXPECT_EQ(held, family.drafted) << drafts.back().dump(1);
    } else {
      // A page written apart from the kit: each question it lists, with the value it must hold.
      for (const auto& [field, value] : family.drafted.items()) {
        if (value != kEither) {
          EXPECT_EQ(held[field], expectedAsHeld(value, held[field])) << field << " in " << drafts.back().dump(1);
        }
      }
    }
    EXPECT_TRUE(record()["submissions"].empty());
  }
  // Nothing of another applicant reached the site.
  EXPECT_EQ(seenBySite.dump().find("Avery"), std::string::npos) << seenBySite.dump(1);
  for (const std::string& other : family.foreign) {
    EXPECT_EQ(seenBySite.dump().find(other), std::string::npos) << other << " in " << seenBySite.dump(1);
  }
}

// The job boards' own renderings of their applications, each with an applicant of its own: the
// newer Greenhouse board (react-select comboboxes whose choice is a sibling element, their menus at
// the end of body), Lever's board (named inputs inside wrapping labels, a custom question card, the
// pronouns and the voluntary survey, both left to the applicant) and SmartRecruiters drawn with
// custom elements whose inputs, lists and city autocomplete sit in open shadow roots.
std::vector<Family> boardFamilies() {
  Family greenhouse{"GreenhouseJobBoard",
                    {"Priya Raman", "priya.raman@example.org", "512-555-0176", "Austin", "Priya-Raman-Resume.pdf"},
                    "Infrastructure Engineer", "Tavix Test",
                    "http://job-boards.greenhouse.io/tavixtest/jobs/5003",
                    "job-boards.greenhouse.io",
                    "gh-5003"};
  greenhouse.drafted = {{"first_name", "Priya"},         {"last_name", "Raman"},
                        {"email", "priya.raman@example.org"}, {"phone", "512-555-0176"},
                        {"question_31240001", ""},       {"question_31240002", "Yes"},
                        {"question_31240003", "No"},     {"question_31240004", ""}};
  Family lever{"LeverJobBoard",
               {"Alex Moreau", "alex.moreau@example.net", "971-555-0144", "Portland", "Alex-Moreau-CV.pdf"},
               "Frontend Engineer", "Tavix Test",
               "http://jobs.lever.co/tavixtest/7a1c3e5b-9d2f-4b6a-8c0e-2f4a6b8d0c13/apply",
               "jobs.lever.co",
               "lever-5006"};
  const std::string card = "cards[5e0a2f47-1b9c-4d3e-8a6f-7c2b9d1e4f08]";
  lever.drafted = {{"name", "Alex Moreau"},        {"email", "alex.moreau@example.net"},
                   {"phone", "971-555-0144"},      {"pronouns", nlohmann::json::array()},
                   {"org", ""},                    {"urls[LinkedIn]", ""},
                   {card + "[field0]", "Yes"},     {card + "[field1]", "No"},
                   {"eeo[gender]", ""}};
  Family smartRecruiters{"SmartRecruitersShadowElements",
                         {"Jamie Okafor", "jamie.okafor@example.com", "612-555-0189", "Minneapolis",
                          "Jamie-Okafor-Resume.pdf", "Minnesota"},
                         "Site Engineer", "Tavix Test",
                         "http://jobs.smartrecruiters.com/TavixTest/900300-site-engineer/apply/",
                         "jobs.smartrecruiters.com",
                         "900300",
                         {{"Personal information",
                           {{"firstName", "Jamie"}, {"lastName", "Okafor"}, {"email", "jamie.okafor@example.com"},
                            {"phoneNumber", "612-555-0189"}, {"city", "Minneapolis, MN, United States"}}},
                          {"Screening questions",
                           {{"q-authorized", "Yes"}, {"q-sponsorship", "No"}, {"q-notice", "Two weeks"}}}}};
  // The newer board's posting added by its link, its description not in the queue: drawn by the
  // board's script in blocks of its own markup (read there, and the résumé tailored for it), or not
  // shown at all (the master résumé goes in, and the run says so).
  Family drawnDescription = greenhouse;
  drawnDescription.label = "GreenhouseBoardDescriptionDrawnByScript";
  drawnDescription.variant = "description-by-script";
  drawnDescription.describedInQueue = false;
  Family noDescription = greenhouse;
  noDescription.label = "GreenhouseBoardWithoutDescription";
  noDescription.variant = "no-description";
  noDescription.describedInQueue = false;
  noDescription.readyNote =
      "The job description could not be read, so your master résumé was attached instead of a tailored one.";
  noDescription.masterResume = true;
  // The same job on a form that asks for no résumé file: nothing is attached, and the run says so.
  Family noDescriptionNorResume = noDescription;
  noDescriptionNorResume.label = "GreenhouseBoardWithoutDescriptionOrResumeField";
  noDescriptionNorResume.variant = "no-description+no-resume-field";
  noDescriptionNorResume.asksForResume = false;
  noDescriptionNorResume.readyNote =
      "The job description could not be read and this application asks for no résumé, so none was attached.";
  // The school asked from a catalogue that answers each search about four seconds later: the fill
  // waits for the list to answer the search, and takes the school of the résumé.
  Family slowSchools = greenhouse;
  slowSchools.label = "GreenhouseBoardSlowSchoolList";
  slowSchools.variant = "slow-school-list";
  slowSchools.applicant.history = {"EDUCATION", "Rice University - B.S. Computer Science 2018"};
  slowSchools.drafted["school"] = "Rice University";
  return {greenhouse, lever, smartRecruiters, drawnDescription, noDescription, noDescriptionNorResume, slowSchools};
}

// The applicant of the application pages written apart from the project, from public descriptions
// of how each family renders (fixtures/outside): each page says what this applicant's data makes
// it receive.
Applicant outsideApplicant() {
  return {"Marisol Vantongeren", "marisol.vantongeren@example.com", "520-555-0164", "Tucson",
          "Marisol-Vantongeren-Resume.pdf", "Arizona", "85701",
          {"EXPERIENCE", "Senior Firmware Engineer, Saguaro Devices, Tucson, AZ, Feb 2020 - Present",
           "* Shipped Bluetooth firmware for 300,000 irrigation controllers.",
           "Firmware Engineer, Desert Peak Robotics, Phoenix, AZ, Jul 2016 - Jan 2020",
           "* Wrote motor-control drivers in C for warehouse robots.", "EDUCATION",
           "University of Arizona - B.S. Computer Engineering 2016"}};
}

// The applicant of the later pages written apart from the project (a manifest's "applicant":
// "tobias"): another state, a résumé whose jobs put their dates on a line of their own, two jobs and
// two schools, and a list of skills.
Applicant secondOutsideApplicant() {
  return {"Tobias Ferreira", "tobias.ferreira@example.net", "919-555-0148", "Raleigh",
          "Tobias-Ferreira-Resume.pdf", "North Carolina", "27601",
          {"PROFESSIONAL EXPERIENCE", "Data Platform Engineer - Pinecrest Analytics - Raleigh, NC",
           "March 2021 - Present", "* Built ingestion pipelines in Python and Airflow for 60 hospital clients.",
           "* Cut nightly load time from five hours to fifty minutes.",
           "Software Engineer - Tarheel Freight Systems - Durham, NC", "June 2017 - February 2021",
           "* Wrote route-planning services in Go handling two million stops a month.",
           "* Moved the team's deploys to Kubernetes with blue-green releases.", "EDUCATION",
           "North Carolina State University - Raleigh, NC", "Master of Science, Computer Science, 2017",
           "Appalachian State University - Boone, NC", "Bachelor of Science, Mathematics, 2015", "SKILLS",
           "Python, Go, SQL, Apache Airflow, Kubernetes, PostgreSQL, Terraform"}};
}

// One family a page of fixtures/outside, read from its manifest. A one-page form (its values under
// the step "Application" and sent by the page's own draft call) is checked as the page holds it.
// The pages the application does not take to their review page yet wait in fixtures/outside/pending
// (see its README), and run only with TAVIX_OUTSIDE_PENDING=1 in the environment.
std::vector<Family> outsideFamilies() {
  std::vector<Family> all;
  const std::filesystem::path outside = std::filesystem::path(TAVIX_SOURCE_DIR) / "fixtures/outside";
  std::vector<std::filesystem::path> manifests;
  const char* pending = std::getenv("TAVIX_OUTSIDE_PENDING");
  for (const auto& folder : {outside, outside / "pending"}) {
    if (folder != outside && !(pending && std::string(pending) == "1")) continue;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".json") manifests.push_back(entry.path());
    }
  }
  std::sort(manifests.begin(), manifests.end());
  for (const auto& path : manifests) {
    const nlohmann::json manifest = nlohmann::json::parse(files::readFile(path), nullptr, false);
    const auto field = [&](const char* key, const nlohmann::json& otherwise) {
      return manifest.is_object() && manifest.contains(key) ? manifest.at(key) : otherwise;
    };
    const auto text = [&](const char* key) {
      const nlohmann::json value = field(key, "");
      return value.is_string() ? value.get<std::string>() : std::string();
    };
    // A manifest that cannot be read is a journey that fails and names the file.
    Family family{text("label").empty() ? "Unreadable" + path.stem().string() : text("label"),
                  text("applicant") == "tobias" ? secondOutsideApplicant() : outsideApplicant(), text("title"), text("company"), text("posting"), text("host"),
                  text("application")};
    const nlohmann::json received = field("received", nlohmann::json::object());
    const bool onePage = field("one_page", false) == true ||
                         (received.size() == 1 && received.contains("Application") &&
                          (text("family") == "Ashby" || text("family") == "Greenhouse"));
    if (onePage) {
      family.drafted = received["Application"];
      family.draftCall = "return await window.__fixtureDraft();";
    } else if (received.is_object()) {
      for (const auto& [step, values] : received.items()) family.received[step] = values;
    }
    const nlohmann::json leftEmpty = field("left_empty", nlohmann::json::object());
    for (const auto& [step, fields] : leftEmpty.items()) {
      for (const auto& name : fields) {
        if (name.is_string()) family.leftEmpty[step].push_back(name.get<std::string>());
      }
    }
    // The manifest describes each step its page draws; a page that asks for a résumé sends the file
    // to the site's file endpoint, which the description names.
    family.asksForResume = text("notes").find("/__fixture/files") != std::string::npos;
    const nlohmann::json stops = field("stops", nlohmann::json::array());
    for (const auto& stop : stops) {
      Family::Stop next;
      const nlohmann::json questions = stop.value("questions", nlohmann::json::array());
      const nlohmann::json answers = stop.value("answers", nlohmann::json::array());
      for (const auto& question : questions) {
        if (question.is_string()) next.questions.push_back(question.get<std::string>());
      }
      for (const auto& answer : answers) {
        if (answer.is_array() && answer.size() == 2 && answer[0].is_string() && answer[1].is_string()) {
          next.answers.emplace_back(answer[0].get<std::string>(), answer[1].get<std::string>());
        }
      }
      family.stops.push_back(std::move(next));
    }
    for (const auto& question : field("questions_left", nlohmann::json::array())) {
      if (question.is_string()) family.questionsLeft.push_back(question.get<std::string>());
    }
    all.push_back(std::move(family));
  }
  return all;
}

// Every family on the kit's widgets, and families again on a variant of them: Workday's pickers
// showing their choice only as their caption, their lists in a popup layer drawing only the rows in
// view, its dates as spinbutton parts, My Experience opening with its rows already drawn (no section
// heading, no Add control), its account wall's buttons under click layers, its notice in other
// words and its sign-in answering after 1.8 s; Phenom's and Oracle's radio questions drawn as Yes/No
// toggle buttons (Phenom's also with a class as their only pressed state), and their steps with Back
// from the first on and one automation id for Next and Submit; Phenom's work experience drawn with
// its first entry open and an icon-led "+ Add Another".
std::vector<Family> families() {
  std::vector<Family> all = kitFamilies();
  for (Family& posting : catalogFamilies()) all.push_back(std::move(posting));
  const struct {
    const char* family;
    const char* label;
    const char* variant;
  } variants[] = {{"Workday", "WorkdayCaptionPickers", "caption-pickers"},
                  {"Workday", "WorkdayPortalLists", "portal-lists"},
                  {"Workday", "WorkdaySpinDates", "spin-dates+back-first+shared-id"},
                  {"Workday", "WorkdayOpenRows", "open-rows"},
                  // Each Add draws My Experience anew (the uploaded résumé's input too), one row more;
                  // an applicant of two jobs, whose second row is added after the résumé went up.
                  {"WorkdaySpelledOutDegree", "WorkdayStepDrawnAnewOnAdd", "redraw-on-add"},
                  {"Workday", "WorkdayAccountWallDrawnElsewhere", "click-filter+sent-wording+slow-sign-in"},
                  // Back, Save and Continue and Submit under transparent layers of their own that
                  // take the clicks: a continuation pressed where a person presses it.
                  {"Workday", "WorkdayFilteredButtons", "filtered-buttons"},
                  // A screening question asked in other words than the applicant saved its answer under.
                  {"Workday", "WorkdayRewordedQuestions", "reworded-questions"},
                  {"Phenom", "PhenomToggleChoices", "toggle-choices"},
                  // The toggle buttons carry no pressed state at all; a class marks the pressed one.
                  {"Phenom", "PhenomClassToggles", "class-toggles"},
                  {"Phenom", "PhenomBackFirstSharedId", "back-first+shared-id"},
                  {"Phenom", "PhenomOpenEntry", "open-entry"},
                  {"Oracle", "OracleToggleChoices", "toggle-choices"},
                  {"Oracle", "OracleBackFirstSharedId", "back-first+shared-id"},
                  // The e-mail step draws the code's field from the start: the address goes first, and
                  // the code only once the page says it was sent.
                  {"Oracle", "OracleCodeFieldFirst", "code-field-first"},
                  // A posting whose form is on its Application tab: no Apply link on the posting, and a
                  // posting drawn by its script a second after load.
                  {"AshbyCatalogPosting", "AshbyPostingTabsOnly", "tabs-only"},
                  {"AshbyCatalogPosting", "AshbyPostingDrawnLate", "late-posting+tabs-only"},
                  // A one-page form with neither a next nor a submit button, its answers kept as typed:
                  // judged by what it holds once filled.
                  {"AshbyCatalogPosting", "AshbyFormSavedAsTyped", "saved-as-typed"},
                  // A slow site: each next step is drawn a while after Save and Continue, the page still
                  // meanwhile. The run waits for the page's own change, however long it takes.
                  // The application behind an e-mail check of a site that keeps no accounts: the
                  // code it mails, in one box marked as a one-time code or in six digit boxes, read
                  // from the applicant's inbox and typed as a person types it.
                  {"SmartRecruiters", "SmartRecruitersCodeGate", "code-gate"},
                  {"SmartRecruiters", "SmartRecruitersDigitCodeGate", "digit-code-gate"},
                  {"SmartRecruiters", "SmartRecruitersNextStepAfter400ms", "next-step-after-400"},
                  {"SmartRecruiters", "SmartRecruitersNextStepAfter1500ms", "next-step-after-1500"},
                  {"SmartRecruiters", "SmartRecruitersNextStepAfter3000ms", "next-step-after-3000"}};
  // An applicant whose city shares its name with a dozen others (the geocoder lists Burlington,
  // VT ninth of twelve, its answer arriving after the typing): the city of the applicant's own
  // state is picked, however far down the list it is drawn.
  Family sharedCityName = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "SmartRecruiters";
  });
  sharedCityName.label = "SmartRecruitersCityOfManyStates";
  sharedCityName.applicant = {"Theo Marchetti", "theo.marchetti@example.com", "802-555-0173", "Burlington",
                              "Theo-Marchetti-Resume.pdf", "Vermont", "05401", theoHistory()};
  sharedCityName.received.at("Personal information") = {{"firstName", "Theo"},
                                                          {"lastName", "Marchetti"},
                                                          {"email", "theo.marchetti@example.com"},
                                                          {"phoneNumber", "802-555-0173"},
                                                          {"city", "Burlington, VT, United States"}};
  // Both jobs of the résumé reach the site with their offices and start months (the job that ended
  // with its end month), and the school with its field.
  sharedCityName.received["Experience"] = {
      {"experience",
       {{{"title", "Senior Data Engineer"},
         {"company", "Green Mountain Outfitters"},
         {"location", "Burlington, VT"},
         {"current", true},
         {"from", "2021-06"},
         {"to", ""},
         {"description",
          "Built a streaming order pipeline in Kafka and Spark serving 40 stores. Moved nightly reporting from cron "
          "scripts to Airflow with data tests."}},
        {{"title", "Data Engineer"},
         {"company", "Lakeview Health Partners"},
         {"location", "Albany, NY"},
         {"current", false},
         {"from", "2017-08"},
         {"to", "2021-05"},
         {"description",
          "Designed the claims warehouse in PostgreSQL and dbt for 12 analysts. Cut report refresh time from six hours "
          "to forty minutes."}}}},
      {"education",
       {{{"institution", "University of Vermont"},
         {"degree", "Bachelor of Science"},
         {"major", "Computer Science"},
         {"from", ""},
         {"to", "2017"}}}}};
  // The city autocomplete shows only the city of the place it took: the site keeps the place.
  Family cityOnly = sharedCityName;
  cityOnly.label = "SmartRecruitersCityOnly";
  cityOnly.variant = "city-only";
  // The history sections titled by data-test spans, their Add, Save and Delete controls known only
  // by their data-test hooks and words: both jobs and the school still reach the site.
  // A page that takes each key in its own time: the city is picked for all that was typed.
  Family busyKeys = sharedCityName;
  busyKeys.label = "SmartRecruitersBusyKeys";
  busyKeys.variant = "busy-keys";
  Family hookedHistory = sharedCityName;
  hookedHistory.label = "SmartRecruitersHookedHistory";
  hookedHistory.variant = "hooked-history";
  all.push_back(std::move(sharedCityName));
  all.push_back(std::move(cityOnly));
  all.push_back(std::move(busyKeys));
  all.push_back(std::move(hookedHistory));
  // The same applicant on Workday: a degree the résumé spells out, its field on a line apart.
  Family workdayTheo = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "Workday";
  });
  workdayTheo.label = "WorkdaySpelledOutDegree";
  workdayTheo.applicant = {"Theo Marchetti", "theo.marchetti@example.com", "802-555-0173", "Burlington",
                           "Theo-Marchetti-Resume.pdf", "Vermont", "05401", theoHistory()};
  workdayTheo.received.at("My Information") = {{"source", "Company Website > Careers Site"},
                                               {"legalNameSection_firstName", "Theo"},
                                               {"legalNameSection_lastName", "Marchetti"},
                                               {"email", "theo.marchetti@example.com"},
                                               {"phone-number", "802-555-0173"}};
  workdayTheo.received.at("My Experience") = {
      {"education",
       {{{"schoolName", "University of Vermont"}, {"degree", "Bachelor's Degree"},
         {"fieldOfStudy", {"Computer Science"}}}}}};
  workdayTheo.received.at("Self Identify")["selfIdentifiedName"] = "Theo Marchetti";
  all.push_back(std::move(workdayTheo));
  // A tenant whose degree picker lists degrees by name: the résumé's "B.S." is its "Bachelor of
  // Science", not the level.
  Family degreeNames = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "Workday";
  });
  degreeNames.label = "WorkdayDegreeNames";
  degreeNames.variant = "degree-names";
  degreeNames.received.at("My Experience")["education"][0]["degree"] = "Bachelor of Science";
  all.push_back(std::move(degreeNames));
  // A source prompt of several levels whose company website is a row under a category named for
  // neither, after a category without it: each category is looked into in turn, and left by its
  // back control, until the row shows.
  Family sourceLevels = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "Workday";
  });
  sourceLevels.label = "WorkdaySourceUnderACategory";
  sourceLevels.variant = "source-levels";
  sourceLevels.received.at("My Information")["source"] = "Advertisement > Company Website";
  all.push_back(std::move(sourceLevels));
  // SmartRecruiters asking the e-mail a second time and wording its screening answers as sentences:
  // the confirmation takes the same e-mail, each answer the sentence that says it.
  Family confirming = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "SmartRecruiters";
  });
  confirming.label = "SmartRecruitersConfirmEmailSentenceAnswers";
  confirming.variant = "confirm-email+sentence-answers";
  confirming.received.at("Personal information")["emailConfirmation"] = confirming.applicant.email;
  confirming.received.at("Screening questions") = {
      {"q-authorized", "Yes, I am authorized to work in the United States"},
      {"q-sponsorship", "No, I will not require sponsorship"},
      {"q-notice", "Two weeks"}};
  all.push_back(std::move(confirming));
  // Phenom asking the country, then the state from a list that stays disabled and empty until a
  // country is chosen and loads its regions a moment later: the state is chosen from the loaded list
  // (the site keeps its code).
  Family regionList = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "Phenom";
  });
  regionList.label = "PhenomRegionListAfterCountry";
  regionList.variant = "region-list";
  regionList.applicant.state = "Washington";
  regionList.received.at("My Information")["cntryFields.country"] = "United States";
  regionList.received.at("My Information")["cntryFields.state"] = "WA";
  all.push_back(std::move(regionList));
  // The Oracle tenant's experience drawn as a timeline: Add opens one inline form
  // a moment later, its fields' ids without the entry's number, and Save makes the entry a tile with
  // Edit and Delete. Both jobs of the résumé are added, each saved before the next Add.
  Family timeline = *std::find_if(all.begin(), all.end(), [](const Family& family) {
    return std::string(family.label) == "Oracle";
  });
  timeline.label = "OracleTimelineEntries";
  timeline.variant = "timeline-entries";
  timeline.applicant.history = {"WORK EXPERIENCE",
                                "Site Reliability Engineer, Flatirons Data, Boulder, CO, Jan 2022 - Present",
                                "Systems Engineer, Pearl Street Networks, Denver, CO, Jun 2018 - Dec 2021",
                                "EDUCATION", "University of Colorado Boulder - B.S. Computer Science 2018"};
  timeline.received.at("Experience") = {
      {"experience",
       {oracleJob("Site Reliability Engineer", "Flatirons Data", "01/2022", "", ""),
        oracleJob("Systems Engineer", "Pearl Street Networks", "06/2018", "12/2021", "")}}};
  all.push_back(std::move(timeline));
  for (const auto& variant : variants) {
    const auto base = std::find_if(all.begin(), all.end(),
                                   [&](const Family& family) { return std::string(family.label) == variant.family; });
    Family copy = *base;
    copy.label = variant.label;
    copy.variant = variant.variant;
    all.push_back(std::move(copy));
  }
  for (Family& board : boardFamilies()) all.push_back(std::move(board));
  for (Family& outside : outsideFamilies()) all.push_back(std::move(outside));
  return all;
}

INSTANTIATE_TEST_SUITE_P(Families, PrepareToReview, ::testing::ValuesIn(families()),
                         testing::caseName<Family>);

// A site that does not take the first step: the run ends on that step, not ready, with the page's own
// error or with the control it did not answer, and the site has saved nothing.
using PrepareEndsOnAStepTheSiteDoesNotTake = PrepareToReview;

TEST_P(PrepareEndsOnAStepTheSiteDoesNotTake, TheRunEndsWithThePagesAnswer) {
  const Family& family = GetParam();
  ASSERT_NO_FATAL_FAILURE(openTheJob());
  std::optional<BrowserReviewRun> ended;
  ASSERT_NO_FATAL_FAILURE(runFrom(kPrepare, ended));
  EXPECT_FALSE(ended->ready);
  EXPECT_THAT(ended->message, ::testing::HasSubstr(family.endsSaying));
  const nlohmann::json seenBySite = record();
  EXPECT_TRUE(seenBySite["steps"].empty()) << seenBySite.dump(1);
  EXPECT_TRUE(seenBySite["submissions"].empty()) << seenBySite.dump(1);
  EXPECT_EQ(frameValue("firstName"), family.applicant.fullName.substr(0, family.applicant.fullName.find(' ')))
      << "the step the site did not take is still on screen, filled";
}

// History sections whose controls the run cannot tell: the run ends on that step, not ready, saying
// the résumé history was not entered, and the site has no entry and no Experience step.
using PrepareEndsWhereTheHistoryIsNotEntered = PrepareToReview;

TEST_P(PrepareEndsWhereTheHistoryIsNotEntered, TheRunSaysTheHistoryWasNotEntered) {
  const Family& family = GetParam();
  ASSERT_NO_FATAL_FAILURE(openTheJob());
  std::optional<BrowserReviewRun> ended;
  ASSERT_NO_FATAL_FAILURE(runFrom(kPrepare, ended));
  EXPECT_FALSE(ended->ready);
  EXPECT_THAT(ended->message, ::testing::HasSubstr(family.endsSaying));
  const nlohmann::json seenBySite = record();
  EXPECT_FALSE(seenBySite["steps"].contains("Experience")) << seenBySite.dump(1);
  EXPECT_TRUE(seenBySite["submissions"].empty()) << seenBySite.dump(1);
}

std::vector<Family> historyNotEntered() {
  const std::vector<Family> kit = families();
  Family unnamed = *std::find_if(kit.begin(), kit.end(), [](const Family& family) {
    return std::string(family.label) == "SmartRecruitersCityOfManyStates";
  });
  unnamed.label = "SmartRecruitersUnnamedHistoryControls";
  unnamed.variant = "unnamed-history";
  unnamed.endsSaying = "Your résumé history was not entered: the experience and education sections of this page "
                       "could not be filled.";
  return {unnamed};
}

INSTANTIATE_TEST_SUITE_P(Sites, PrepareEndsWhereTheHistoryIsNotEntered, ::testing::ValuesIn(historyNotEntered()),
                         testing::caseName<Family>);

std::vector<Family> stepsNotTaken() {
  const std::vector<Family> kit = kitFamilies();
  const Family& smartRecruiters = *std::find_if(kit.begin(), kit.end(), [](const Family& family) {
    return std::string(family.label) == "SmartRecruiters";
  });
  Family fails = smartRecruiters;
  fails.label = "SaveAnsweredWithTheSitesError";
  fails.variant = "save-fails";
  fails.endsSaying = "We could not save your application right now. Please try again later.";
  Family unanswered = smartRecruiters;
  unanswered.label = "SaveNeverAnswered";
  unanswered.variant = "save-unanswered";
  unanswered.endsSaying = "did not answer “Next” within 10 seconds";
  return {fails, unanswered};
}

INSTANTIATE_TEST_SUITE_P(Sites, PrepareEndsOnAStepTheSiteDoesNotTake, ::testing::ValuesIn(stepsNotTaken()),
                         testing::caseName<Family>);

// An applicant of the résumé table, with what their résumé says: its jobs (the current one first)
// and its school, as the table's own test reads them.
struct TableApplicant {
  Applicant applicant;
  struct Job {
    std::string title, company;
    std::string startMonth, startYear, endMonth, endYear;  // "" where the résumé names none; no end: current
    std::string description;
    std::string location = "";  // the job's town and state, or "Remote"; "" where the résumé names none
  };
  std::vector<Job> jobs;
  std::string school, degree, level, field, graduated;  // level: the degree's level as a menu of levels names it
};

// The résumé table's applicants, each living in a state no family's own applicant lives in; the
// word processor's DOCX and its PDF are the same applicant.
std::vector<TableApplicant> tableApplicants() {
  const TableApplicant okafor = {
      {"Chidi Okafor", "chidi.okafor@example.com", "412-555-0190", "Pittsburgh", "Chidi-Okafor-Resume.docx", "Pennsylvania",
       "15213", {}, "okafor-word.docx"},
      {{"Backend Developer", "Allegheny Transit Labs", "03", "2021", "", "",
        "Moved the fare service from cron jobs to a Kafka queue. Wrote the Go services behind the rider app's trip planner.",
        "Pittsburgh, PA"},
       {"Software Engineer", "Three Rivers Bank", "08", "2018", "02", "2021",
        "Maintained the Java payment gateway and its PostgreSQL schema.", "Pittsburgh, PA"}},
      "Carnegie Mellon University", "Master of Science in Software Engineering", "Master's Degree", "Software Engineering",
      "2018"};
  TableApplicant okaforPdf = okafor;
  okaforPdf.applicant.resumeName = "Chidi-Okafor-Resume.pdf";
  okaforPdf.applicant.tableResume = "okafor-word.pdf";
  return {
      {{"Dana Harper", "dana.harper@example.net", "(614) 555-0148", "Columbus", "Dana-Harper-Resume.pdf", "Ohio", "43215",
        {}, "harper-libreoffice.pdf"},
       {{"Senior Data Analyst", "Buckeye Freight Systems", "03", "2021", "", "",
         "Built the weekly demand forecast in Python and SQL for 40 depots. Cut the month-end reporting from three days to "
         "four hours.",
         "Columbus, OH"},
        {"Data Analyst", "Scioto Health Partners", "06", "2017", "02", "2021",
         "Kept the claims dashboards in Tableau current for the finance team."}},
       "The Ohio State University", "Bachelor of Science in Statistics", "Bachelor's Degree", "Statistics", "2017"},
      okafor,
      okaforPdf,
      {{"Ingrid Lindqvist", "ingrid.lindqvist@example.org", "218-555-0123", "Duluth", "Ingrid-Lindqvist-CV.pdf", "Minnesota",
        "55802", {}, "lindqvist-latex.pdf"},
       {{"Mechanical Engineer", "North Shore Turbines", "", "2021", "", "",
         "Designed the blade test rig and its data acquisition in MATLAB. Led the fatigue study that certified the 3 MW "
         "rotor.",
         "Duluth, MN"},
        {"Design Engineer", "Iron Range Fabrication", "", "2017", "", "2021",
         "Drew the conveyor frames in SolidWorks for the taconite plants.", "Remote"}},
       "University of Minnesota Duluth", "B.S. Mechanical Engineering", "Bachelor's Degree", "Mechanical Engineering", "2017"},
      {{"Morgan Brennan", "morgan.brennan@example.com", "937-555-0172", "Dayton", "Morgan-Brennan-Resume.pdf", "Ohio", "45402",
        {}, "brennan-enscript.pdf", "MORGAN BRENNAN"},
       {{"Registered Nurse", "Miami Valley Medical Center", "01", "2019", "", "",
         "Charge nurse for a 24-bed cardiac step-down unit. Trained new graduates on the telemetry monitors.", "Dayton, OH"},
        {"Staff Nurse", "Kettering Family Clinic", "08", "2015", "12", "2018", "Ran the clinic\u2019s vaccination days.",
         "Kettering, OH"}},
       "Wright State University", "BSN Nursing", "Bachelor's Degree", "Nursing", "2015"},
      {{"Lucia Reyes", "lucia.reyes@example.com", "(615) 555-0134", "Nashville", "Lucia-Reyes-Resume.docx", "Tennessee",
        "37203", {}, "reyes-word-table.docx"},
       {{"Operations Manager", "Cumberland Logistics", "05", "2020", "", "",
         "Ran the night shift of a 300,000 sq ft cross-dock. Cut mis-picks by a third with a slotting plan.", "Nashville, TN"},
        {"Inventory Analyst", "Music Row Distribution", "09", "2016", "04", "2020", "Kept the cycle counts for two warehouses.",
         "Nashville, TN"}},
       "Belmont University", "Bachelor of Science in Supply Chain Management", "Bachelor's Degree", "Supply Chain Management",
       "2016"},
  };
}

// What each family's site must have received from an applicant of the table: the family's own
// journey with that applicant, their values in its record (or on its one-page form) and none of
// the other applicants' facts.
Family tableJourney(const Family& kit, const TableApplicant& person, const std::vector<TableApplicant>& everyone) {
  Family journey = kit;
  const Applicant& who = person.applicant;
  journey.label = kit.label + " " + who.tableResume;
  journey.applicant = who;
  const std::string first = who.fullName.substr(0, who.fullName.find(' '));
  const std::string last = who.fullName.substr(who.fullName.find(' ') + 1);
  const TableApplicant::Job& current = person.jobs.front();
  // A month and year as each site's control shows it ("03/2021", "2021-03"), "" without a month.
  const auto slashed = [](const std::string& month, const std::string& year) {
    return month.empty() ? std::string() : month + "/" + year;
  };
  const auto dashed = [](const std::string& month, const std::string& year) {
    return month.empty() ? std::string() : year + "-" + month;
  };
  nlohmann::json workdayJobs = nlohmann::json::array(), smartJobs = nlohmann::json::array(),
                 titledJobs = nlohmann::json::array(), phenomJobs = nlohmann::json::array(),
                 oracleJobs = nlohmann::json::array();
  for (const auto& job : person.jobs) {
    const bool now = job.endYear.empty();
    workdayJobs.push_back({{"jobTitle", job.title}, {"companyName", job.company}, {"location", job.location},
                           {"currentlyWorkHere", now}, {"startDate", slashed(job.startMonth, job.startYear)},
                           {"endDate", slashed(job.endMonth, job.endYear)}, {"roleDescription", job.description}});
    phenomJobs.push_back(phenomJob(job.title, job.company, job.location, slashed(job.startMonth, job.startYear),
                                   slashed(job.endMonth, job.endYear), job.description));
    oracleJobs.push_back(oracleJob(job.title, job.company, slashed(job.startMonth, job.startYear),
                                   slashed(job.endMonth, job.endYear), job.description));
    smartJobs.push_back({{"title", job.title}, {"company", job.company}, {"location", job.location},
                         {"description", job.description},
                         {"from", dashed(job.startMonth, job.startYear)},
                         {"to", job.endMonth.empty() ? job.endYear : dashed(job.endMonth, job.endYear)}, {"current", now}});
    titledJobs.push_back({{"jobTitle", job.title}, {"companyName", job.company}});
  }
  const std::string host = kit.host;
  if (host == "boards.greenhouse.io") {
    journey.onPage = {{"first_name", first}, {"last_name", last}, {"email", who.email}, {"phone", who.phone},
                      {"linkedin", ""}, {"authorized", "Yes"}, {"sponsorship", "No"}};
  } else if (host == "jobs.lever.co") {
    journey.onPage = {{"name", who.fullName}, {"email", who.email}, {"phone", who.phone}, {"org", current.company}};
  } else if (host == "jobs.smartrecruiters.com") {
    journey.received["Personal information"] = {
        {"firstName", first}, {"lastName", last}, {"email", who.email}, {"phoneNumber", who.phone}};
    journey.received["Experience"] = {
        {"experience", smartJobs},
        {"education", {{{"institution", person.school}, {"major", person.field}, {"degree", person.degree}, {"from", ""},
                        {"to", person.graduated}}}}};
  } else if (host == "careers.tavix-test-phenom.test") {
    journey.received["My Information"] = {{"cntryFields.firstName", first}, {"cntryFields.lastName", last},
                                          {"email", who.email}, {"phone", who.phone}, {"cntryFields.city", who.city}};
    journey.received["My Experience"] = {{"experience", phenomJobs}};
  } else if (host == "tavix-test.fa.us2.oraclecloud.com") {
    journey.received["Contact Information"] = {{"firstName", first}, {"lastName", last}, {"phoneNumber", who.phone},
                                               {"state", who.state}, {"city", who.city}, {"postalCode", who.postalCode}};
    journey.received["Experience"] = {{"experience", oracleJobs}};
  } else if (host == "tavix-test.wd5.myworkdayjobs.com") {
    journey.received["My Information"] = {{"source", "Company Website > Careers Site"}, {"legalNameSection_firstName", first},
                                          {"legalNameSection_lastName", last}, {"email", who.email}, {"phone-number", who.phone}};
    journey.received["My Experience"] = {
        {"workExperience", workdayJobs},
        {"education", {{{"schoolName", person.school}, {"degree", person.level}, {"fieldOfStudy", {person.field}}}}}};
    journey.received["Self Identify"]["selfIdentifiedName"] = who.fullName;
  } else if (host == "northwind.wd5.myworkdayjobs.com") {
    journey.received["My Information"] = {{"legalNameSection_firstName", first}, {"legalNameSection_lastName", last},
                                          {"email", who.email}, {"addressSection_city", who.city}};
    journey.received["My Experience"] = {
        {"workExperience", titledJobs}, {"education", {{{"schoolName", person.school}, {"fieldOfStudy", person.field}}}}};
  }
  for (const TableApplicant& other : everyone) {
    if (other.applicant.email == who.email) continue;
    const Applicant& them = other.applicant;
    journey.foreign.insert(journey.foreign.end(), {them.fullName, them.email, them.phone, other.school});
    for (const auto& job : other.jobs) journey.foreign.push_back(job.company);
  }
  return journey;
}

// The journeys this walk leaves out: on the Workday tenant, the Phenom site and the Oracle tenant, a
// résumé that dates its jobs by years alone. Their history rows' start dates are month and year
// controls, and the résumé gives no month: the run stops for the months and names them, for only the
// applicant knows them (a month made up would be a wrong date sent out in their name), and the
// journey answers choices on the page only.
bool walked(const Family& kit, const TableApplicant& person) {
  if (kit.host != "tavix-test.wd5.myworkdayjobs.com" && kit.host != "careers.tavix-test-phenom.test" &&
      kit.host != "tavix-test.fa.us2.oraclecloud.com") {
    return true;
  }
  return std::all_of(person.jobs.begin(), person.jobs.end(), [](const auto& job) { return !job.startMonth.empty(); });
}

std::vector<Family> resumeTableJourneys() {
  const std::vector<TableApplicant> everyone = tableApplicants();
  std::vector<Family> all;
  for (const TableApplicant& person : everyone) {
    for (const Family& kit : kitFamilies()) {
      if (walked(kit, person)) all.push_back(tableJourney(kit, person, everyone));
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(ResumeTable, PrepareToReview, ::testing::ValuesIn(resumeTableJourneys()),
                         testing::caseName<Family>);

}  // namespace
}  // namespace tavix
