// The local service client the application makes saves a reviewed city choice as the Context
// keeps it, so the location questions the choice settles are not asked again.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/service_options.h"
#include "service/service_test_support.h"

namespace tavix {
namespace service_options {

TEST(ApplicationServiceOptions, AReviewedCitySavesTheResidenceChoiceAndCounty) {
  auto cloud = std::make_shared<FakeCloudAccount>();
  cloud->configured_ = true;
  cloud->reply = [](const FakeCloudAccount::Call& call) -> json::Json {
    if (call.path == "v1/context") return nullptr;  // the reload after the save
    const auto count = static_cast<std::int64_t>(call.body->at("answers").size());
    return {{"saved", count}, {"skipped", 0}};
  };
  DesktopServiceOptions options = applicationServiceOptions();
  options.cloud = cloud;
  auto service = DesktopService::create(options);

  PlannedField city{.id = "q7", .label = "City *", .type = "select", .value = "Fairfax, Fairfax County, VA",
                    .source = "human popup", .required = true};
  city.options = std::vector<FormOption>{{"Fairfax, Fairfax County, VA", "Fairfax, Fairfax County, VA"},
                                         {"Fairfax, Loudoun County, VA", "Fairfax, Loudoun County, VA"}};
  blockOn(service->saveReviewedAnswers("https://acme.example/apply", {city}));

  ASSERT_FALSE(cloud->calls.empty());
  std::map<std::string, std::string> saved;
  for (const auto& answer : cloud->calls.front().body->at("answers")) {
    saved[answer.at("id").get<std::string>()] = answer.value("value", "");
  }
  EXPECT_EQ(saved, (std::map<std::string, std::string>{{"q7", "Fairfax"},
                                                       {"q7-residence", "Fairfax, Fairfax County, VA"},
                                                       {"q7-county", "Fairfax County"}}));
}

}  // namespace service_options
}  // namespace tavix
