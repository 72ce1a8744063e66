// Main of the browser and end-to-end suites: GTK is initialised once, on the main thread,
// before any case runs. These suites run under Xvfb (tools/test).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstring>

namespace {

// A qdata assertion during a case fails the case: it means a toolkit object tied to (or cut from)
// its wrapper after it went, or before the library that wraps it was ready. Other GObject
// assertions are logged as before: the fixture server's HTTP library raises some when a client
// drops its connection while it is being accepted, which says nothing about the code under test.
void failOnObjectCritical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (message && std::strstr(message, "qdata")) ADD_FAILURE() << (domain ? domain : "") << ": " << message;
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery at build time only lists cases and must work without a display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open a display: run the browser suites through tools/test\n");
    return 1;
  }
  // Before any case builds a widget: a fixture's widget members are made before its constructor's
  // body runs. A toolkit window wrapped before this is not tied to its wrapper (its key is still
  // 0), and the wrapper then reaches into the destroyed window when it goes.
  Gtk::Main::init_gtkmm_internals();
  g_log_set_handler("GLib-GObject", G_LOG_LEVEL_CRITICAL, &failOnObjectCritical, nullptr);
  return RUN_ALL_TESTS();
}
