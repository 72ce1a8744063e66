// The override that keeps a working tab's page running at full speed while nobody sees it.
//
// On this platform a hidden working view stays mapped in an offscreen window, which WebKitGTK never
// throttles; the policy is therefore bookkeeping kept on the view's settings object, so the
// preparation driver's use/restore and the popup rule behave as specified.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

namespace tavix {

enum class InactiveSchedulingPolicy { suspend, throttle, none };

// The policy recorded on a settings object (suspend when none was recorded).
[[nodiscard]] InactiveSchedulingPolicy inactiveSchedulingPolicy(WebKitSettings* settings);
void setInactiveSchedulingPolicy(WebKitSettings* settings, InactiveSchedulingPolicy policy);

// What WebKit hands over for a window a page opens: the opener's view (the new view is built as
// its related view) and the settings the new view starts from.
struct PopupConfiguration {
  WebKitWebView* relatedView = nullptr;  // borrowed: alive while the create signal runs
  WebKitSettings* settings = nullptr;    // owned reference once set by setSettings
  PopupConfiguration() = default;
  PopupConfiguration(const PopupConfiguration& other);
  PopupConfiguration& operator=(const PopupConfiguration& other);
  ~PopupConfiguration();
  void setSettings(WebKitSettings* copy);  // takes a new reference
};

// A new settings object with every property of `source` copied.
[[nodiscard]] WebKitSettings* copySettings(WebKitSettings* source);

class EmbeddedBrowserScheduling {
 public:
  EmbeddedBrowserScheduling() = default;
  EmbeddedBrowserScheduling(const EmbeddedBrowserScheduling&) = delete;
  EmbeddedBrowserScheduling& operator=(const EmbeddedBrowserScheduling&) = delete;
  ~EmbeddedBrowserScheduling();  // releases without restoring

  void use(WebKitWebView* webView);
  void restore();
  void configurePopup(PopupConfiguration& configuration, WebKitWebView* from);

  [[nodiscard]] WebKitSettings* preferences() const { return preferences_; }
  [[nodiscard]] std::optional<InactiveSchedulingPolicy> originalPolicy() const { return originalPolicy_; }

 private:
  WebKitSettings* preferences_ = nullptr;  // owned reference
  std::optional<InactiveSchedulingPolicy> originalPolicy_;
};

}  // namespace tavix
