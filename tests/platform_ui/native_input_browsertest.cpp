// Native input: synthesized clicks and keys reach the page as trusted events, in an offscreen
// window and in a visible one; a file chooser is matched to the frame that opened it.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "platform_ui/native_input/mac_key_codes.h"
#include "platform_ui/native_input/native_input.h"
#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

std::string windowKindName(const ::testing::TestParamInfo<BrowserHarness::WindowKind>& info) {
  return info.param == BrowserHarness::WindowKind::kOffscreen ? "Offscreen" : "Visible";
}

class NativeInput : public ::testing::TestWithParam<BrowserHarness::WindowKind> {
 protected:
  NativeInput() : browser_({.window = GetParam()}) {
    browser_.load(browser_.server().url("/sites/engine/input.html"));
  }

  std::string value(const std::string& id) {
    return browser_.run("return document.getElementById(id).value;", {{"id", id}}).get<std::string>();
  }
  std::string activeElement() { return browser_.run("return document.activeElement.id;").get<std::string>(); }
  json events() { return browser_.run("const e = window.events; window.events = []; return e;"); }
  bool waitForValue(const std::string& id, const std::string& expected) {
    return browser_.waitUntil([&] { return value(id) == expected; }, 5s);
  }

  BrowserHarness browser_;
};

// Tests that a click focuses the field and that typed text with Shift, BackSpace, a non-ASCII
// character, Tab and Enter arrives as trusted key and input events.
TEST_P(NativeInput, ClickAndTypingAreTrusted) {
  EXPECT_TRUE(focusWebView(browser_.view()));
  browser_.click("#first");
  ASSERT_TRUE(browser_.waitUntil([&] { return activeElement() == "first"; }, 5s));

  browser_.typeText("Abc");
  browser_.key(GDK_KEY_BackSpace);
  browser_.typeText("é€");
  ASSERT_TRUE(waitForValue("first", "Abé€")) << value("first");

  browser_.key(GDK_KEY_Tab);
  ASSERT_TRUE(browser_.waitUntil([&] { return activeElement() == "second"; }, 5s));
  browser_.typeText("x");
  browser_.key(GDK_KEY_Return);
  ASSERT_TRUE(waitForValue("second", "x"));
  // Enter's submit comes after the field's value; wait for it rather than for a fixed time.
  ASSERT_TRUE(browser_.waitUntil(
      [&] { return browser_.run("return window.events.some(e => e.type === 'submit');") == json(true); }, 5s));

  const json seen = events();
  bool clicked = false, shifted = false, submitted = false;
  int keydowns = 0, inputs = 0;
  for (const auto& event : seen) {
    SCOPED_TRACE(event.dump());
    EXPECT_TRUE(event.at("trusted").get<bool>());
    const std::string type = event.at("type");
    clicked |= type == "click" && event.at("target") == "first";
    shifted |= type == "keydown" && event.at("key") == "Shift";
    submitted |= type == "submit";
    keydowns += type == "keydown";
    inputs += type == "input";
  }
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(shifted);
  EXPECT_TRUE(submitted) << "Enter in the form's field submits it";
  EXPECT_GE(keydowns, 8);
  EXPECT_GE(inputs, 7);
}

// Tests the macOS-style key presses: "Delete" (51) deletes backward, Command-A selects all, and a
// text press inserts the whole text as one trusted edit.
TEST_P(NativeInput, MacKeyPressesMapToTheirKeys) {
  browser_.click("#first");
  ASSERT_TRUE(browser_.waitUntil([&] { return activeElement() == "first"; }, 5s));
  sendMacKeyPress(browser_.view(), "h", /*code=*/4);
  sendMacKeyPress(browser_.view(), "I", /*code=*/34, kMacShiftFlag);
  sendMacKeyPress(browser_.view(), "\x7f", /*code=*/51);
  ASSERT_TRUE(waitForValue("first", "h"));

  events();
  sendMacKeyPress(browser_.view(), "a", /*code=*/0, kMacCommandFlag);
  sendMacKeyPress(browser_.view(), "Jane Doe", /*code=*/0);
  browser_.typeText("!");  // plain keys still work after the text press
  ASSERT_TRUE(waitForValue("first", "Jane Doe!")) << value("first");

  const json seen = events();
  // The text press is one key stroke: its keydown, then the input of the whole text.
  int wholeTextInputs = 0;
  std::string keyBeforeText;
  for (const auto& event : seen) {
    EXPECT_TRUE(event.at("trusted").get<bool>()) << event.dump();
    if (event.at("type") == "input" && event.at("data") == "Jane Doe") {
      ++wholeTextInputs;
      break;
    }
    if (event.at("type") == "keydown") keyBeforeText = event.at("key");
  }
  EXPECT_EQ(wholeTextInputs, 1) << seen.dump();
  EXPECT_EQ(keyBeforeText, "Unidentified") << seen.dump();
}

// Tests that clicks outside the view are refused without sending anything.
TEST_P(NativeInput, RefusesPointsOutsideTheView) {
  const double width = gtk_widget_get_allocated_width(GTK_WIDGET(browser_.view()));
  for (PagePoint point : {PagePoint{-1, 10}, PagePoint{width, 10}, PagePoint{10, std::nan("")}}) {
    EXPECT_THROW(sendClick(browser_.view(), point), NativeInputError);
  }
  EXPECT_NO_THROW(sendClick(browser_.view(), {0, 0}));
}

INSTANTIATE_TEST_SUITE_P(WindowKinds, NativeInput,
                         ::testing::Values(BrowserHarness::WindowKind::kOffscreen,
                                           BrowserHarness::WindowKind::kVisible),
                         windowKindName);

TEST(MacKeyCodes, SpecialKeysAndModifiers) {
  struct Case {
    std::uint16_t code;
    std::optional<unsigned> keyval;
  };
  const Case cases[] = {{36, GDK_KEY_Return}, {48, GDK_KEY_Tab},    {49, GDK_KEY_space},
                        {51, GDK_KEY_BackSpace}, {53, GDK_KEY_Escape}, {117, GDK_KEY_Delete},
                        {125, GDK_KEY_Down},  {0, std::nullopt},    {4, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(keyvalForMacKeyCode(c.code), c.keyval);
  }
  EXPECT_EQ(modifiersForMacFlags(kMacShiftFlag | kMacCommandFlag), kShiftModifier | kControlModifier);
  EXPECT_EQ(modifiersForMacFlags(0), kNoModifier);
}

// Tests that a file chooser opened by a native click in a cross-origin iframe is matched to
// that iframe.
TEST(FileChooser, ChooserFromCrossOriginIframeIsMatchedToThatFrame) {
  BrowserHarness browser;
  browser.load(browser.server().url("/sites/engine/frames.html") +
               "?child=" + browser.server().otherOriginUrl("/sites/engine/child.html"));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");

  struct Seen {
    bool requested = false;
    std::optional<FileInputActivation> activation;
    WebFrames* frames;
  } seen{false, std::nullopt, &browser.webFrames()};
  g_signal_connect(browser.view(), "run-file-chooser", G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) -> gboolean {
    auto* s = static_cast<Seen*>(data);
    s->requested = true;
    s->activation = s->frames->takeFileInputActivation(1s);
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }), &seen);

  const json frameBox = browser.run("const r = document.getElementById('child0').getBoundingClientRect(); return {x: r.left, y: r.top};");
  const json inputBox = browser.call(child, "const r = document.getElementById('upload').getBoundingClientRect(); return {x: r.left + 20, y: r.top + r.height / 2};");
  browser.clickAt({frameBox["x"].get<double>() + inputBox["x"].get<double>(),
                   frameBox["y"].get<double>() + inputBox["y"].get<double>()});

  ASSERT_TRUE(browser.waitUntil([&] { return seen.requested; }, 5s));
  ASSERT_TRUE(seen.activation.has_value());
  EXPECT_TRUE(seen.activation->frame.sameDocument(child));
  EXPECT_EQ(seen.activation->input.value("id", ""), "upload");
}

}  // namespace
}  // namespace tavix::testing

namespace tavix::testing {
namespace {

// Tests that a page's script cannot flood the window with file-input activations: clicks the page
// makes by itself report none, and a gesture whose handler clicks the file input thousands of
// times reports one, whether it is the user's click or a call the application makes as one.
TEST(FileChooser, AScriptsFloodOfFileInputClicksIsReportedOncePerGesture) {
  BrowserHarness browser;
  browser.loadHtml(R"(<button id="pick" style="width:200px;height:40px">Upload</button>
    <input type="file" id="upload" style="display:none">
    <script>
      const input = document.getElementById('upload');
      window.flood = () => { for (let i = 0; i < 20000; i += 1) input.click(); return true; };
      setTimeout(() => { flood(); window.flooded = true; }, 0);
      document.getElementById('pick').addEventListener('click', flood);
    </script>)",
                   browser.server().url("/sites/engine/"));
  int activations = 0;
  int choosers = 0;
  browser.webFrames().signalFileInputActivated().connect([&](const FileInputActivation&) { ++activations; });
  g_signal_connect(browser.view(), "run-file-chooser",
                   G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) -> gboolean {
                     ++*static_cast<int*>(data);
                     webkit_file_chooser_request_cancel(request);
                     return TRUE;
                   }),
                   &choosers);
  ASSERT_TRUE(browser.waitUntil([&] { return browser.run("return window.flooded === true;") == true; }));

  browser.click("#pick");
  ASSERT_TRUE(browser.waitUntil([&] { return choosers == 1 && activations > 0; }, 10s));
  // The gesture's report comes after every earlier message of the page.
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(browser.webFrames().takeFileInputActivation(5s).has_value());

  // A call the application makes is a gesture of its own; and so is the user's next click: one
  // report each, in the order of the page's messages.
  EXPECT_EQ(browser.run("return flood();"), true);
  ASSERT_TRUE(browser.waitUntil([&] { return choosers == 2 && activations > 1; }, 10s));
  browser.click("#pick");
  ASSERT_TRUE(browser.waitUntil([&] { return activations > 2; }, 10s));
  EXPECT_EQ(activations, 3);
}

}  // namespace
}  // namespace tavix::testing
