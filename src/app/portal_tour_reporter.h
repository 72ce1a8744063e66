#pragma once

// What the browser's tabs and the local service report to the guided tour goes to the one tour
// progress: a catalog page applied, a tailored résumé ready, a scan that found fields, a fill that
// filled fields and failed none, a job recorded as applied. The application hands one to the
// service it makes and to the main browser. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "browser/tour_events.h"
#include "service/desktop_service.h"
#include "ui/tour/portal_tour_progress.h"

namespace tavix {

class PortalTourReporter final : public TourEvents, public ServiceTourEvents {
 public:
  explicit PortalTourReporter(PortalTourProgress& progress = PortalTourProgress::shared()) : progress_(progress) {}

  void recordSearched() override { progress_.record(PortalTourProgress::Event::searched); }
  void recordTailored(const std::string& jobURL) override {
    progress_.record(PortalTourProgress::Event::tailored, jobURL);
  }
  void recordScannedTourStep(const std::optional<std::string>& jobURL) override {
    progress_.record(PortalTourProgress::Event::scanned, jobURL);
  }
  void recordFilledTourStep(const std::optional<std::string>& jobURL) override {
    progress_.record(PortalTourProgress::Event::filled, jobURL);
  }
  void recordAppliedTourStep(const std::string& jobURL) override {
    progress_.record(PortalTourProgress::Event::applied, jobURL);
  }

 private:
  PortalTourProgress& progress_;
};

}  // namespace tavix
