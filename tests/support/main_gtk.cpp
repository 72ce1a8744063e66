// Main of the browser and end-to-end suites: GTK is initialised once, on the main thread,
// before any case runs. These suites run under Xvfb (tools/test).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery only lists cases and must work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--gtest_list_tests")) return RUN_ALL_TESTS();
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open a display: run the browser suites through tools/test\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
