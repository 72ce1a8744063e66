// The test harness itself: fixture server, web view, load, a call with arguments.
#include <gtest/gtest.h>

#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

// Tests that a fixture page loads from the loopback server and that an async body gets its
// arguments by name and hands JSON back.
TEST(BrowserHarness, RunsAnAsyncBodyWithArgumentsOnAFixturePage) {
  BrowserHarness browser;
  browser.load(browser.server().url("/sites/engine/hello.html"));

  json result = browser.run(
      "await new Promise(resolve => setTimeout(resolve, 10));"
      "return {title: document.title, text: document.getElementById(id).textContent + suffix,"
      "        list: items.map(n => n * 2)};",
      {{"id", "greeting"}, {"suffix", ", Zoë"}, {"items", {1, 2, 3}}});

  EXPECT_EQ(result, json({{"title", "Hello fixture"}, {"text", "Hello, Zoë"}, {"list", {2, 4, 6}}}));
  ASSERT_TRUE(browser.frames().size() >= 1);
  EXPECT_TRUE(browser.frames().front().isMainFrame);
  EXPECT_EQ(browser.frames().front().url, browser.server().url("/sites/engine/hello.html"));
}

}  // namespace
}  // namespace tavix::testing
