#pragma once
// The default AutoApplyActivityManaging: while a queue is active it holds one inhibition of the
// desktop session (the application maps ActivityInhibitor to Gtk::Application::inhibit for
// suspend), so a long preparation is not cut off by the system going to sleep.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "queue/auto_apply_driving.h"

namespace tavix {

// The desktop's inhibit call. inhibit() returns a cookie, or 0 when the session refused.
class ActivityInhibitor {
 public:
  virtual ~ActivityInhibitor() = default;
  virtual std::uint32_t inhibit(const std::string& reason) = 0;
  virtual void uninhibit(std::uint32_t cookie) = 0;
};

class AutoApplyBackgroundActivity final : public AutoApplyActivityManaging {
 public:
  static constexpr const char* kReason = "Preparing queued job applications in Tavix";

  // Uses the process's inhibitor (see setProcessInhibitor) when none is given.
  AutoApplyBackgroundActivity();
  explicit AutoApplyBackgroundActivity(std::shared_ptr<ActivityInhibitor> inhibitor);
  ~AutoApplyBackgroundActivity() override;
  AutoApplyBackgroundActivity(const AutoApplyBackgroundActivity&) = delete;
  AutoApplyBackgroundActivity& operator=(const AutoApplyBackgroundActivity&) = delete;

  // Holds one inhibition; a second begin() while one is held does nothing.
  void begin() override;
  // Releases the inhibition when one is held; otherwise does nothing.
  void end() override;
  [[nodiscard]] bool isHeld() const { return cookie_.has_value(); }

  // The application installs the desktop's inhibitor once at start; without one, begin() holds
  // nothing (a process without a session, such as a unit test).
  static void setProcessInhibitor(std::shared_ptr<ActivityInhibitor> inhibitor);
  [[nodiscard]] static std::shared_ptr<ActivityInhibitor> processInhibitor();

 private:
  std::shared_ptr<ActivityInhibitor> inhibitor_;
  std::optional<std::uint32_t> cookie_;
};

}  // namespace tavix
