// A new user adds postings of every family by their addresses: each job's card names the job, the
// employer and the place its posting page states (in its structured data, its microdata, a labelled
// fact, the element it names as the place, its header, the state its script draws it from, or its
// page title's words), never the site's host, the platform's own name or the site's words.
#include <map>
#include <span>
#include <tuple>

#include "e2e/e2e_onboarding.h"
#include "ui/sidebar/queue_views.h"

namespace tavix {
namespace cards_read_the_page {

using namespace e2e;

struct Posting {
  const char* address;
  const char* title;
  const char* company;
  const char* location;  // as the card shows it
};

const Posting kPostings[] = {
    {"http://jobs.smartrecruiters.com/SonoranSystems/744000099887766-firmware-engineer", "Firmware Engineer",
     "Sonoran Systems", "Tucson, AZ, United States"},
    {"http://career5.successfactors.eu/career", "Warehouse Operations Lead", "Acme Analytics", "Location not listed"},
    {"http://mesa.fa.us6.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/30412",
     "Embedded Software Engineer", "Mesa Grid Works", "Tucson, AZ, United States"},
    {"http://jobs.ashbyhq.com/copperline-labs/8f3c2a10-5b7e-4d21-9a44-2e6b1c0d9f35", "Embedded Firmware Engineer",
     "Copperline Labs", "Tucson, AZ (Hybrid)"},
    {"http://bluecrest.wd3.myworkdayjobs.com/en-US/Bluecrest_External/job/Tucson-AZ/Embedded-Systems-Engineer_JR-2207",
     "Embedded Systems Engineer", "Bluecrest", "Tucson, AZ"},
    {"http://job-boards.greenhouse.io/copperline/jobs/4419305007", "Firmware Engineer", "Copperline", "Tucson, AZ"},
    {"http://careers.copperline-health.test/us/en/job/CH-2207/Firmware-Engineer", "Firmware Engineer",
     "Copperline Health", "Tucson, Arizona, United States"},
    {"http://jobs.lever.co/tailspin/5d1f0c2e-7a41-4d8e-9f3a-2b6c8e1d4a90", "Site Reliability Engineer", "Tailspin Toys",
     "Remote, US"},
    {"http://careers-acmeanalytics.icims.com/jobs/5521/senior-data-analyst/job", "Senior Data Analyst",
     "Acme Analytics", "Denver, CO"},
};

// A second batch: the Jobs list shows ten cards at a time.
const Posting kDrawnAndTitledPostings[] = {
    // Boards drawn by their script: the state the page carries names the job, its employer and place.
    {"http://jobs.ashbyhq.com/cindervale/2a9d5e71-c4b8-4f36-9e0a-7b3f1d6c8e52",
     "Platform Engineer, Data Orchestration", "Cindervale Energy", "Raleigh-Durham"},
    {"http://job-boards.greenhouse.io/saltmarsh/jobs/8124407", "Senior Data Platform Engineer", "Saltmarsh Bio",
     "Raleigh, NC (Hybrid)"},
    // The place in the page title's words; the site's words and the requisition's number around the
    // title (a page whose place its script alone draws states none).
    {"http://careers-briarwood.icims.com/jobs/5127/data-platform-engineer/job", "Data Platform Engineer",
     "Briarwood Health", "Raleigh, NC"},
    {"http://career19.successfactors.com/career", "Data Platform Engineer", "Larkspur Utilities",
     "Location not listed"},
    // The place among the facts of one line, after the team.
    {"http://jobs.ashbyhq.com/fernhollow/b71e4c09-2d3a-4f6e-8a51-90c7d2e6f4ab", "Data Platform Engineer",
     "Fernhollow Bio", "Raleigh, NC (Hybrid)"},
};

struct CardsReadThePage : NewAccountJourney {
  void SetUp() override {
    std::ofstream(home.path() / "Rosa-Montoya.pdf", std::ios::binary) << textPdf({"Rosa Montoya", "Data analyst"});
    launch();
  }
  // Adds `postings` by their addresses and reads each one's card.
  void checkCards(std::span<const Posting> postings, const char* snapshot);
};

void CardsReadThePage::checkCards(std::span<const Posting> postings, const char* snapshot) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({"rosa.cards@example.org", "Rosa Montoya", "rosa.montoya@example.net",
                                            (home.path() / "Rosa-Montoya.pdf").string()}));
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue("Rosa Montoya"));
  std::string links;
  for (const Posting& posting : postings) links += std::string(posting.address) + "\n";
  press(find<Gtk::Button>(window(), "sidebar.addJob"), "Add a job URL");
  auto& presented = workspace()->presentations();
  ASSERT_TRUE(runUntil([&] { return presented.addJobWindow() && shown(*presented.addJobWindow()); }));
  presented.addJobSheet()->urlField().get_buffer()->set_text(links);
  settle();
  press(find<Gtk::Button>(*presented.addJobWindow(), "addJob.submit"), "Add to Auto Apply queue");
  ASSERT_TRUE(runUntil([&] { return workspace()->sidebar().rows().size() == postings.size(); }, 120s)) << toast();
  settle();
  snap(snapshot);

  // What each card shows: its company line and its facts line (state · place).
  std::map<std::string, std::tuple<std::string, std::string, std::string>> shownByAddress;
  for (auto* row : workspace()->sidebar().rows()) {
    const std::string facts = labelText(*row, "job.facts");
    const std::string place = facts.substr(facts.find(" \u00B7 ") == std::string::npos ? 0 : facts.find(" \u00B7 ") + 4);
    shownByAddress[row->job().url] = {row->job().displayTitle(), row->job().company, place};
    EXPECT_NE(row->get_accessible()->get_name().find(row->job().company + ", "), std::string::npos);
  }
  for (const Posting& posting : postings) {
    SCOPED_TRACE(posting.address);
    ASSERT_TRUE(shownByAddress.contains(posting.address));
    EXPECT_EQ(shownByAddress[posting.address],
              std::make_tuple(std::string(posting.title), std::string(posting.company), std::string(posting.location)));
  }
}

TEST_F(CardsReadThePage, EachCardNamesTheEmployerAndThePlaceItsPostingStates) {
  checkCards(kPostings, "cards-read-the-page");
}

TEST_F(CardsReadThePage, CardsOfPagesDrawnByTheirScriptOrNamedByTheirTitle) {
  checkCards(kDrawnAndTitledPostings, "cards-read-the-page-drawn");
}

}  // namespace cards_read_the_page
}  // namespace tavix
