// A new user adds postings of every family by their addresses: each job's card names the employer and
// the place its posting page states (in its structured data, its microdata, a labelled fact, the
// element it names as the place, or its header), never the site's host or the platform's own name.
#include <map>

#include "e2e/e2e_onboarding.h"
#include "ui/sidebar/queue_views.h"

namespace tavix {
namespace cards_read_the_page {

using namespace e2e;

struct Posting {
  const char* address;
  const char* company;
  const char* location;  // as the card shows it
};

const Posting kPostings[] = {
    {"http://jobs.smartrecruiters.com/SonoranSystems/744000099887766-firmware-engineer", "Sonoran Systems",
     "Tucson, AZ, United States"},
    {"http://career5.successfactors.eu/career", "Acme Analytics", "Location not listed"},
    {"http://mesa.fa.us6.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/30412", "Mesa Grid Works",
     "Tucson, AZ, United States"},
    {"http://jobs.ashbyhq.com/copperline-labs/8f3c2a10-5b7e-4d21-9a44-2e6b1c0d9f35", "Copperline Labs",
     "Tucson, AZ (Hybrid)"},
    {"http://bluecrest.wd3.myworkdayjobs.com/en-US/Bluecrest_External/job/Tucson-AZ/Embedded-Systems-Engineer_JR-2207",
     "Bluecrest", "Tucson, AZ"},
    {"http://job-boards.greenhouse.io/copperline/jobs/4419305007", "Copperline", "Tucson, AZ"},
    {"http://careers.copperline-health.test/us/en/job/CH-2207/Firmware-Engineer", "Copperline Health",
     "Tucson, Arizona, United States"},
    {"http://jobs.lever.co/tailspin/5d1f0c2e-7a41-4d8e-9f3a-2b6c8e1d4a90", "Tailspin Toys", "Remote, US"},
    {"http://careers-acmeanalytics.icims.com/jobs/5521/senior-data-analyst/job", "Acme Analytics", "Denver, CO"},
};

struct CardsReadThePage : NewAccountJourney {
  void SetUp() override {
    std::ofstream(home.path() / "Rosa-Montoya.pdf", std::ios::binary) << textPdf({"Rosa Montoya", "Data analyst"});
    launch();
  }
};

TEST_F(CardsReadThePage, EachCardNamesTheEmployerAndThePlaceItsPostingStates) {
  ASSERT_NO_FATAL_FAILURE(createAndOnboard({"rosa.cards@example.org", "Rosa Montoya", "rosa.montoya@example.net",
                                            (home.path() / "Rosa-Montoya.pdf").string()}));
  ASSERT_NO_FATAL_FAILURE(waitForOwnEmptyQueue("Rosa Montoya"));
  std::string links;
  for (const Posting& posting : kPostings) links += std::string(posting.address) + "\n";
  press(find<Gtk::Button>(window(), "sidebar.addJob"), "Add a job URL");
  auto& presented = workspace()->presentations();
  ASSERT_TRUE(runUntil([&] { return presented.addJobWindow() && shown(*presented.addJobWindow()); }));
  presented.addJobSheet()->urlField().get_buffer()->set_text(links);
  settle();
  press(find<Gtk::Button>(*presented.addJobWindow(), "addJob.submit"), "Add to Auto Apply queue");
  constexpr std::size_t kCount = std::size(kPostings);
  ASSERT_TRUE(runUntil([&] { return workspace()->sidebar().rows().size() == kCount; }, 120s)) << toast();
  settle();
  snap("cards-read-the-page");

  // What each card shows: its company line and its facts line (state · place).
  std::map<std::string, std::pair<std::string, std::string>> shownByAddress;
  for (auto* row : workspace()->sidebar().rows()) {
    const std::string facts = labelText(*row, "job.facts");
    const std::string place = facts.substr(facts.find(" \u00B7 ") == std::string::npos ? 0 : facts.find(" \u00B7 ") + 4);
    shownByAddress[row->job().url] = {row->job().company, place};
    EXPECT_NE(row->get_accessible()->get_name().find(row->job().company + ", "), std::string::npos);
  }
  for (const Posting& posting : kPostings) {
    SCOPED_TRACE(posting.address);
    ASSERT_TRUE(shownByAddress.contains(posting.address));
    EXPECT_EQ(shownByAddress[posting.address], std::make_pair(std::string(posting.company), std::string(posting.location)));
  }
}

}  // namespace cards_read_the_page
}  // namespace tavix
