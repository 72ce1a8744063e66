// When autopilot may take over from learning mode, and the verdicts the next prompt is told about.
#include <cmath>

#include "learning/browser_learning_store.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr std::size_t kRateWindow = 20;
constexpr std::int64_t kReadyReviews = 20;
constexpr std::int64_t kReadyRate = 90;

bool isReviewed(const BrowserLearningEvent& event) {
  return event.phase == BrowserLearningEvent::kProposalPhase && event.reward.has_value();
}

// The newest `limit` reviewed proposals, newest first.
std::vector<const BrowserLearningEvent*> newestReviewed(const std::vector<BrowserLearningEvent>& events,
                                                        std::size_t limit) {
  std::vector<const BrowserLearningEvent*> reviewed;
  for (auto it = events.rbegin(); it != events.rend() && reviewed.size() < limit; ++it) {
    if (isReviewed(*it)) reviewed.push_back(&*it);
  }
  return reviewed;
}

}  // namespace

std::int64_t BrowserLearningStore::reviewedProposalCount() const {
  return std::count_if(events->begin(), events->end(), isReviewed);
}

std::int64_t BrowserLearningStore::approvedProposalCount() const {
  return std::count_if(events->begin(), events->end(),
                       [](const auto& event) { return isReviewed(event) && event.reward == 1; });
}

std::optional<std::int64_t> BrowserLearningStore::recentApprovalRate() const {
  const auto window = newestReviewed(events.get(), kRateWindow);
  if (window.empty()) return std::nullopt;
  const auto approved = std::count_if(window.begin(), window.end(), [](const auto* event) { return event->reward == 1; });
  // std::round rounds halves away from zero.
  return static_cast<std::int64_t>(std::round(static_cast<double>(approved) / static_cast<double>(window.size()) * 100.0));
}

bool BrowserLearningStore::autopilotReady() const {
  return reviewedProposalCount() >= kReadyReviews && recentApprovalRate().value_or(0) >= kReadyRate;
}

std::string BrowserLearningStore::readinessSummary() const {
  const auto rate = recentApprovalRate();
  const std::string rateText = rate ? std::to_string(*rate) + "% approved" : "awaiting first reward";
  if (autopilotReady()) return "AUTOPILOT READY · " + rateText + " across the latest reviewed actions";
  return "AUTOPILOT LOCKED · " + std::to_string(std::min(reviewedProposalCount(), kReadyReviews)) + "/20 reviewed · " +
         rateText;
}

void BrowserLearningStore::requestLearningMode(bool on) {
  if (!on && !autopilotReady()) return;
  setLearningMode(on);
}

std::string BrowserLearningStore::guidanceSummary(std::size_t limit) const {
  const auto reviewed = newestReviewed(events.get(), limit);
  if (reviewed.empty()) return "No reviewed visual-model examples yet.";
  std::string summary;
  for (const auto* event : reviewed) {
    if (!summary.empty()) summary += '\n';
    if (event->reward == 1) {
      summary += "Approved on step " + std::to_string(event->step) + ": " + event->action + ".";
    } else {
      const bool guided = event->correction && !text::isBlank(*event->correction);
      summary += "Rejected on step " + std::to_string(event->step) + ": " + event->action +
                 ". User guidance: " + (guided ? *event->correction : std::string("choose a different control")) + ".";
    }
  }
  return summary;
}

}  // namespace tavix
