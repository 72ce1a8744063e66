#include "app/startup_trace.h"

#include <glib.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"

namespace tavix {

bool startupTracing() {
  const char* path = std::getenv("TAVIX_STARTUP_TRACE");
  return path && *path;
}

namespace {

std::set<std::string>& written() {
  static std::set<std::string> events;
  return events;
}

// What waits for a mark not written yet.
std::multimap<std::string, std::function<void()>>& waiting() {
  static std::multimap<std::string, std::function<void()>> actions;
  return actions;
}

void probeFrameBridge(WebKitWebContext* context) {
  struct Probe {
    WebKitWebView* view = nullptr;
    std::unique_ptr<WebFrames> frames;
    sigc::connection appeared;
  };
  auto probe = std::make_shared<Probe>();
  probe->view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
  probe->frames = std::make_unique<WebFrames>(probe->view);
  probe->appeared = probe->frames->signalFrameAppeared().connect([probe](const FrameInfo& frame) {
    if (!frame.isMainFrame) return;
    startupMark("frame-bridge");
    // Released from the main loop, outside the tracker's own signal.
    Glib::signal_idle().connect_once([probe] {
      probe->appeared.disconnect();
      probe->frames.reset();
      g_object_unref(probe->view);
    });
  });
  webkit_web_view_load_html(probe->view, "<!doctype html><title>Tavix</title>", "https://startup.invalid/");
}

// Appends "<event> <value>" once per event; false when it was written before or nothing is traced.
bool writeOnce(const char* event, long long value) {
  static const char* path = std::getenv("TAVIX_STARTUP_TRACE");
  if (!path || !*path || !written().insert(event).second) return false;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %lld\n", event, value);
    std::fclose(file);
  }
  return true;
}

}  // namespace

void startupNote(const char* event, long long value) { writeOnce(event, value); }

void startupMark(const char* event) {
  if (!writeOnce(event, static_cast<long long>(g_get_monotonic_time()))) return;
  const auto [first, last] = waiting().equal_range(event);
  std::vector<std::function<void()>> due;
  for (auto entry = first; entry != last; ++entry) due.push_back(std::move(entry->second));
  waiting().erase(first, last);
  for (auto& action : due) action();
}

void startupMarkOnNextDraw(Gtk::Widget& widget, const char* event) {
  if (!startupTracing()) return;
  auto connection = std::make_shared<sigc::connection>();
  *connection = widget.signal_draw().connect(
      [connection, event](const Cairo::RefPtr<Cairo::Context>&) {
        startupMark(event);
        connection->disconnect();
        return false;
      },
      true);
}

void startupMarkFrameBridge(std::function<WebKitWebContext*()> context, const char* after) {
  if (!startupTracing()) return;
  if (!written().contains(after)) {
    waiting().emplace(after, [context = std::move(context), after] { startupMarkFrameBridge(context, after); });
    return;
  }
  Glib::signal_idle().connect_once([context = std::move(context)] { probeFrameBridge(context()); }, Glib::PRIORITY_LOW);
}

}  // namespace tavix
