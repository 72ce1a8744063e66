#include "app/startup_trace.h"

#include <glib.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace tavix {

void startupMark(const char* event) {
  static const char* path = std::getenv("TAVIX_STARTUP_TRACE");
  static std::set<std::string> written;
  if (!path || !*path || !written.insert(event).second) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %lld\n", event, static_cast<long long>(g_get_monotonic_time()));
    std::fclose(file);
  }
}

void startupMarkOnNextDraw(Gtk::Widget& widget, const char* event) {
  if (const char* path = std::getenv("TAVIX_STARTUP_TRACE"); !path || !*path) return;
  auto connection = std::make_shared<sigc::connection>();
  *connection = widget.signal_draw().connect(
      [connection, event](const Cairo::RefPtr<Cairo::Context>&) {
        startupMark(event);
        connection->disconnect();
        return false;
      },
      true);
}

}  // namespace tavix
