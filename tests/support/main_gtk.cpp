// Main of the browser and end-to-end suites: GTK is initialised once, on the main thread,
// before any case runs. These suites run under Xvfb (tools/test).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery at build time only lists cases and must work without a display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open a display: run the browser suites through tools/test\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
