#include "browser/agent/workday_native_input.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cmath>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform_ui/native_input/native_input.h"

namespace tavix {

namespace WorkdayNativeInput {

namespace {

bool inMainFrame(const std::optional<FrameInfo>& frame) { return !frame || frame->isMainFrame; }

bool holdsFocus(WebKitWebView* webView) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(webView));
  if (!GTK_IS_WINDOW(top)) return false;
  GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(top));
  return focused && (focused == GTK_WIDGET(webView) || gtk_widget_is_ancestor(focused, GTK_WIDGET(webView)));
}

void writeDiagnostics(const std::string& name, const json::Json& value) {
  try {
    const auto folder = folders::home() / ".corvane" / "diagnostics";
    files::createDirectories(folder);
    files::writeAtomically(folder / name, value.dump(2));
  } catch (...) {
    // Diagnostics never stop the work they describe.
  }
}

}  // namespace

bool structureDiagnosticsEnabled() { return Bundle::main().isTrue("TavixWorkdayStructureDiagnostics"); }

bool focus(WebKitWebView* webView) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(webView));
  if (!gtk_widget_is_toplevel(top)) return false;
  return focusWebView(webView);
}

void activateFocusedButton(WebKitWebView* webView, const std::optional<FrameInfo>& frame,
                           const std::function<void()>& check) {
  check();
  if (!inMainFrame(frame) || !holdsFocus(webView)) return;
  sendKey(webView, GDK_KEY_space);
}

void click(WebKitWebView* webView, const std::optional<FrameInfo>& frame, const json::Json& point,
           const std::function<void()>& check) {
  if (!gtk_widget_is_toplevel(gtk_widget_get_toplevel(GTK_WIDGET(webView)))) return;
  check();
  if (!inMainFrame(frame) || !point.is_object()) return;
  const auto x = point.find("x");
  const auto y = point.find("y");
  if (x == point.end() || y == point.end() || !x->is_number() || !y->is_number()) return;
  const double px = x->get<double>();
  const double py = y->get<double>();
  const double zoom = webkit_web_view_get_zoom_level(webView);
  if (!std::isfinite(px) || !std::isfinite(py) || px < 0 || py < 0 ||
      px * zoom >= gtk_widget_get_allocated_width(GTK_WIDGET(webView)) ||
      py * zoom >= gtk_widget_get_allocated_height(GTK_WIDGET(webView))) {
    return;
  }
  sendClick(webView, PagePoint{px, py});
}

void recordNavigation(const std::string& phase, const std::map<std::string, bool>& flags) {
  if (!structureDiagnosticsEnabled()) return;
  json::Json record = {{"phase", phase}, {"flags", flags}};
  const auto file = folders::home() / ".corvane" / "diagnostics" / "workday-navigation.json";
  json::Json records = json::Json::array();
  try {
    if (auto text = files::readFileIfExists(file)) records = json::Json::parse(*text);
  } catch (...) {
  }
  if (!records.is_array()) records = json::Json::array();
  records.push_back(std::move(record));
  writeDiagnostics("workday-navigation.json", records);
}

void recordObservation(const EmbeddedBrowserSnapshot& snapshot) {
  if (!structureDiagnosticsEnabled()) return;
  writeDiagnostics("workday-missing-fields.json", json::Json(snapshot.missing));
}

}  // namespace WorkdayNativeInput

namespace WorkdayCatalogRecovery {

Task<EmbeddedBrowserSnapshot> addingCapabilities(EmbeddedBrowserSnapshot snapshot, WebKitWebView*,
                                                 std::optional<FrameInfo>, std::vector<PlannedField>,
                                                 std::map<std::string, std::string>, std::string) {
  co_return snapshot;
}

Task<Result> search(WebKitWebView*, std::optional<FrameInfo>, EmbeddedBrowserSnapshot, EmbeddedBrowserAction,
                    std::string, std::function<void()> check) {
  check();
  throw DesktopServiceError::server("This catalog search is no longer authorized. Observe the field again.");
  co_return Result{};
}

}  // namespace WorkdayCatalogRecovery

}  // namespace tavix
