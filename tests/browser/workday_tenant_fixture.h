// The Workday tenant fixture over https for the preparation suites: the tenant's posting and
// application, the applicant's verified account there with the shared sign-in saved for it, and a
// preparation run of the posting's job to its end. The Corvane stand-in is the suite's own (it may
// be started with an environment of its own, e.g. the address of a cloud stand-in).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/browser_test_support.h"
#include "browser/corvane_standin.h"
#include "browser/preparation/preparation_driver.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"

namespace tavix::testing {

class WorkdayTenantFixture : public BrowserFixture {
 protected:
  static constexpr const char* kHost = "tavix-test.wd5.myworkdayjobs.com";
  static constexpr const char* kPostingPath =
      "tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/";
  static constexpr const char* kApplyPath =
      "tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/";

  // The applicant signs in to the tenant with `email` and `password`.
  WorkdayTenantFixture(std::string email, std::string password,
                       const std::vector<std::pair<std::string, std::string>>& standInEnvironment = {})
      : BrowserFixture(freshMailSpool()),
        standIn_(standInEnvironment),
        email_(std::move(email)),
        password_(std::move(password)) {
    fakes_->on.automaticCheckboxesEnabled = [] { return false; };
    driver_ = BrowserModel::create(standIn_.service(), fakes_->dependencies(), store_);
    show(driver_);
    posting_ = secureSite(kPostingPath);
    apply_ = secureSite(kApplyPath);
  }
  ~WorkdayTenantFixture() override {
    std::error_code ignored;
    std::filesystem::remove_all(server_.sites().mailSpool().parent_path(), ignored);
  }

  json record() { return server_.record(kHost); }

  // The applicant's account on the tenant, verified through the link the tenant mailed, and the
  // shared sign-in saved for it.
  void tenantAccount() {
    load(driver_, apply_);
    const json created = run(driver_,
                             "return await fixtureSite.post('accounts', {email, password, password_confirmation: password,"
                             " terms: true, return_to: location.pathname, confirm_path: '/en-US/careers/login/ok'});",
                             {{"email", email_}, {"password", password_}});
    ASSERT_EQ(created.at("status"), 201) << created.dump();
    driver_->navigate(record()["mails"].back()["verification"]["url"].get<std::string>());
    waitForPage(driver_, "/login/ok");
    ASSERT_EQ(record()["accounts"].back()["verified"], true) << record()["accounts"].dump(1);
    ASSERT_TRUE(driver_->prompts().saveSharedWorkdaySignIn({email_, password_}));
  }

  // Runs the driver for the posting's job to its end with `options` (no stage after the gate: the
  // driver's own stages). `months`: what the applicant gave in the questions popup for the
  // résumé's entries (history placement "section:index:key" → answer), the months the résumé
  // leaves out. Answers the error the run ended with, "" when it returned.
  std::string prepareWith(PreparationOptions options, const std::map<std::string, std::string>& months = {},
                          std::chrono::seconds limit = 240s) {
    job_ = blockOn(standIn_.service()->addJob(posting_, false));
    driver_->selectedJob = job_;
    BrowserPrompts& prompts = driver_->prompts();
    prompts.ensurePopupAnswerScope();
    for (const auto& [placement, month] : months) prompts.popupAnswerOverrides[job_.url]["history:" + placement] = month;
    const TaskHandle<void> running = spawn(prepareInsideTavix(*driver_, std::nullopt, options));
    EXPECT_TRUE(waitUntil([&] { return driver_->embeddedApplicationTab != nullptr; }));
    tab_ = driver_->embeddedApplicationTab;
    if (tab_) show(tab_);
    EXPECT_TRUE(waitUntil([&] { return running.isDone(); }, limit)) << "the driver did not end";
    return running.isDone() ? failureOf(running.value()) : "the driver did not end";
  }

  // The run's review as the local service keeps it, or none.
  std::optional<BrowserReviewRun> finalReview() {
    blockOn(standIn_.service()->refreshApplicationReviews());
    for (const auto& review : standIn_.service()->applicationReviews.get()) {
      if (tab_ && review.id == tab_->preparation().embeddedRunID) return review;
    }
    return std::nullopt;
  }
  std::string finalMessage() {
    const std::optional<BrowserReviewRun> review = finalReview();
    return review ? review->message : "(no review)";
  }

  CorvaneStandIn standIn_;
  std::string email_;
  std::string password_;
  std::shared_ptr<BrowserModel> driver_;
  std::shared_ptr<BrowserModel> tab_;
  Job job_;
  std::string posting_;
  std::string apply_;
};

}  // namespace tavix::testing
