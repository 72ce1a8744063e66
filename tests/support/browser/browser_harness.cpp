#include "support/browser/browser_harness.h"

#include <stdexcept>
#include <utility>

#include "platform/async/task.h"
#include "platform_ui/web/web_context.h"

namespace tavix::testing {

using nlohmann::json;

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 850;

}  // namespace

BrowserHarness::BrowserHarness(Options options) : options_(options) {
  // The test main initialises GTK only; the C++ wrappers need their own set-up once.
  Gtk::Main::init_gtkmm_internals();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  // Made-up job-site hosts go through the fixture server; the two loopback origins stay direct.
  useHttpProxy(data, server_.proxyUri(), {"127.0.0.1", "localhost", "::1"});
  context_ = makeWebContext(data);
  g_object_unref(data);
  if (options_.sandbox) webkit_web_context_set_sandbox_enabled(context_, TRUE);

  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr)));
  applyCompositingDefault(webkit_web_view_get_settings(view_));
  frames_ = std::make_unique<WebFrames>(view_);
  if (options_.window == WindowKind::kOffscreen) {
    window_ = std::make_unique<Gtk::OffscreenWindow>();
  } else {
    window_ = std::make_unique<Gtk::Window>();
  }
  window_->set_default_size(kWidth, kHeight);
  window_->set_size_request(kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window_->gobj()), GTK_WIDGET(view_));
  window_->show_all();
  waitUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(view_)) &&
                         gtk_widget_get_allocated_width(GTK_WIDGET(view_)) == kWidth; },
            5s);
}

BrowserHarness::~BrowserHarness() {
  frames_.reset();
  if (view_ != nullptr) {
    destroyView();
    g_object_unref(view_);
  }
  window_.reset();
  g_object_unref(context_);
}

void BrowserHarness::closeView() {
  frames_.reset();
  destroyView();
  g_clear_object(&view_);
}

void BrowserHarness::destroyView() {
  if (!std::exchange(viewDestroyed_, true)) gtk_widget_destroy(GTK_WIDGET(view_));
}

void BrowserHarness::load(const std::string& url, std::chrono::milliseconds timeout) {
  loadWith([&] { webkit_web_view_load_uri(view_, url.c_str()); }, url, timeout);
}

void BrowserHarness::loadHtml(const std::string& html, const std::string& baseUrl, std::chrono::milliseconds timeout) {
  loadWith([&] { webkit_web_view_load_html(view_, html.c_str(), baseUrl.c_str()); }, baseUrl, timeout);
}

void BrowserHarness::loadWith(const std::function<void()>& start, const std::string& url,
                              std::chrono::milliseconds timeout) {
  struct State {
    bool finished = false;
    std::string failure;
    int mainDocuments = 0;
  } state;
  sigc::connection appeared = frames_->signalFrameAppeared().connect([&](const FrameInfo& frame) {
    if (frame.isMainFrame) ++state.mainDocuments;
  });
  const gulong changed = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<State*>(data)->finished = true;
  }), &state);
  const gulong failed = g_signal_connect(view_, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) -> gboolean {
    static_cast<State*>(data)->failure = std::string(uri ? uri : "") + ": " + (error ? error->message : "failed");
    return FALSE;
  }), &state);
  start();
  const bool done = waitUntil([&] { return state.finished && state.mainDocuments > 0; }, timeout);
  g_signal_handler_disconnect(view_, changed);
  g_signal_handler_disconnect(view_, failed);
  appeared.disconnect();
  if (!state.failure.empty()) throw std::runtime_error("load failed: " + state.failure);
  if (!state.finished) throw std::runtime_error("load did not finish: " + url);
  if (!done) throw std::runtime_error("the web extension did not report the main frame of " + url);
}

json BrowserHarness::run(const std::string& body, json arguments, std::chrono::milliseconds timeout) {
  FrameInfo main = frames_->mainFrame().value_or(FrameInfo{});
  main.isMainFrame = true;
  main.documentGeneration = 0;
  return call(main, body, std::move(arguments), timeout);
}

json BrowserHarness::call(const FrameInfo& frame, const std::string& body, json arguments,
                          std::chrono::milliseconds timeout) {
  return blockOn(frames_->call(frame, body, std::move(arguments), timeout));
}

FrameInfo BrowserHarness::waitForFrame(const std::string& urlPart, bool mainFrame,
                                       std::chrono::milliseconds timeout) {
  std::optional<FrameInfo> found;
  waitUntil([&] {
    for (const auto& frame : frames_->frames()) {
      if (frame.isMainFrame == mainFrame && frame.url.find(urlPart) != std::string::npos) {
        found = frame;
        return true;
      }
    }
    return false;
  }, timeout);
  if (!found) throw std::runtime_error("no frame with an address containing " + urlPart);
  return *found;
}

FrameInfo frameLoadedAfter(WebFrames& frames, const std::function<void()>& start, const std::string& urlPart,
                           std::chrono::milliseconds timeout) {
  std::optional<FrameInfo> loaded;
  sigc::connection listener = frames.signalFrameLoaded().connect([&](const FrameInfo& frame) {
    if (!frame.isMainFrame && frame.url.find(urlPart) != std::string::npos) loaded = frame;
  });
  try {
    start();
  } catch (...) {
    listener.disconnect();
    throw;
  }
  const bool arrived = runMainLoopUntil([&] { return loaded.has_value(); }, timeout);
  listener.disconnect();
  if (!arrived) throw std::runtime_error("no frame with an address containing " + urlPart + " loaded");
  return *loaded;
}

bool BrowserHarness::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return runMainLoopUntil(done, timeout);
}

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const gint64 deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  // A ticking source bounds each blocking iteration, so the deadline is noticed.
  const guint tick = g_timeout_add(5, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool result = true;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) {
      result = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return result;
}

void BrowserHarness::pump(std::chrono::milliseconds duration) {
  const gint64 until = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  waitUntil([&] { return g_get_monotonic_time() >= until; }, duration + 1s);
}

PagePoint BrowserHarness::centerOf(const std::string& selector) {
  json point = run(
      "const element = document.querySelector(selector);"
      "if (!element) throw new Error('no element ' + selector);"
      "element.scrollIntoView({block: 'center'});"
      "const r = element.getBoundingClientRect();"
      "return {x: r.left + r.width / 2, y: r.top + r.height / 2};",
      {{"selector", selector}});
  return {point.at("x").get<double>(), point.at("y").get<double>()};
}

void BrowserHarness::click(const std::string& selector) { sendClick(view_, centerOf(selector)); }

BrowserHarness::Snapshot BrowserHarness::snapshot() {
  struct Result {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } result;
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* object, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        out->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), async, nullptr);
        out->done = true;
      },
      &result);
  waitUntil([&] { return result.done; }, 10s);
  Snapshot snapshot;
  if (result.surface == nullptr) return snapshot;
  snapshot.width = cairo_image_surface_get_width(result.surface);
  snapshot.height = cairo_image_surface_get_height(result.surface);
  std::shared_ptr<GdkPixbuf> pixbuf(
      gdk_pixbuf_get_from_surface(result.surface, 0, 0, snapshot.width, snapshot.height), &g_object_unref);
  cairo_surface_destroy(result.surface);
  snapshot.pixel = [pixbuf](int x, int y) -> unsigned {
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const guchar* p = pixels + y * stride + x * channels;
    return (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | unsigned{p[2]};
  };
  return snapshot;
}

}  // namespace tavix::testing
