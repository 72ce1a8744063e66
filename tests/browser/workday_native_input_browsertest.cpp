// Native page input on a fixture page, in a hidden (offscreen) and in a visible window: what the page
// receives of clicks, key presses, the text press and the Space on a focused control, and every
// refusal, which must send nothing.
#include <gtk/gtk.h>

#include <cmath>
#include <limits>

#include "browser/agent/workday_native_input.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

struct StopRequested : std::runtime_error {
  StopRequested() : std::runtime_error("stopped") {}
};

class NativePageInput : public ::testing::TestWithParam<BrowserHarness::WindowKind> {
 protected:
  NativePageInput() : browser_({.window = GetParam()}) {
    browser_.load(browser_.server().url("/sites/engine/native-input.html"));
  }

  WebKitWebView* view() { return browser_.view(); }
  static void noCheck() {}
  json point(const std::string& selector) {
    const PagePoint centre = browser_.centerOf(selector);
    return json{{"x", centre.x}, {"y", centre.y}};
  }
  std::string value() { return browser_.run("return document.getElementById('field').value;").get<std::string>(); }
  std::string activeElement() { return browser_.run("return document.activeElement.id;").get<std::string>(); }
  json takeEvents() { return browser_.run("const e = window.events; window.events = []; return e;"); }
  // Clicks the Act button and waits until the page saw that click: every event sent before it has
  // arrived by then.
  json eventsUpToMarkerClick() {
    WorkdayNativeInput::click(view(), std::nullopt, point("#act"), noCheck);
    EXPECT_TRUE(browser_.waitUntil(
        [&] { return browser_.run("return window.events.some(e => e.type === 'click' && e.target === 'act');") ==
                     json(true); },
        5s));
    return takeEvents();
  }
  void focusField() {
    ASSERT_TRUE(WorkdayNativeInput::focus(view()));
    WorkdayNativeInput::click(view(), std::nullopt, point("#field"), noCheck);
    ASSERT_TRUE(browser_.waitUntil([&] { return activeElement() == "field"; }, 5s));
    takeEvents();
  }
  // A modal dialog transient for the view's window, as a sheet over it.
  GtkWidget* attachSheet() {
    GtkWidget* sheet = gtk_dialog_new();
    gtk_window_set_transient_for(GTK_WINDOW(sheet), browser_.window().gobj());
    gtk_window_set_modal(GTK_WINDOW(sheet), TRUE);
    gtk_widget_show(sheet);
    return sheet;
  }
  // Puts the view under a GtkOverlay whose one layer, a focusable entry, lies over its top-left
  // 200×60 pixels.
  GtkWidget* coverTopLeft() {
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_remove(GTK_CONTAINER(browser_.window().gobj()), GTK_WIDGET(view()));
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view()));
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_halign(entry, GTK_ALIGN_START);
    gtk_widget_set_valign(entry, GTK_ALIGN_START);
    gtk_widget_set_size_request(entry, 200, 60);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), entry);
    gtk_container_add(GTK_CONTAINER(browser_.window().gobj()), overlay);
    gtk_widget_show_all(overlay);
    EXPECT_TRUE(browser_.waitUntil([&] { return gtk_widget_get_mapped(entry) && gtk_widget_get_realized(GTK_WIDGET(view())) &&
                                                gtk_widget_get_allocated_width(entry) >= 200; }, 5s));
    return entry;
  }

  BrowserHarness browser_;
};

std::string windowKindName(const ::testing::TestParamInfo<BrowserHarness::WindowKind>& info) {
  return info.param == BrowserHarness::WindowKind::kOffscreen ? "Hidden" : "Visible";
}

// Tests that a click at a page point reaches the element there as a trusted click at that point,
// and that the corner point (0, 0) is accepted.
TEST_P(NativePageInput, ClickLandsTrustedAtThePoint) {
  const json field = point("#field");
  WorkdayNativeInput::click(view(), std::nullopt, field, noCheck);
  WorkdayNativeInput::click(view(), std::nullopt, json{{"x", 0}, {"y", 0}, {"note", "ignored"}}, noCheck);
  ASSERT_TRUE(browser_.waitUntil(
      [&] { return browser_.run("return window.events.filter(e => e.type === 'click').length;") == json(2); }, 5s));
  const json events = takeEvents();
  std::vector<std::string> clicked;
  for (const auto& event : events) {
    SCOPED_TRACE(event.dump());
    EXPECT_TRUE(event.at("trusted").get<bool>());
    if (event.at("type") != "click") continue;
    clicked.push_back(event.at("target"));
    if (event.at("target") == "field") {
      EXPECT_NEAR(event.at("x").get<double>(), field.at("x").get<double>(), 1.0);
      EXPECT_NEAR(event.at("y").get<double>(), field.at("y").get<double>(), 1.0);
    }
  }
  EXPECT_EQ(clicked, (std::vector<std::string>{"field", "corner"}));
}

// Tests that each refused click throws the invalid-response error, that the stop check's own error
// passes through, and that none of them sends anything.
TEST_P(NativePageInput, RefusedClicksSendNothing) {
  const double width = gtk_widget_get_allocated_width(GTK_WIDGET(view()));
  const double height = gtk_widget_get_allocated_height(GTK_WIDGET(view()));
  const json refused[] = {
      json{{"x", -1}, {"y", 10}},
      json{{"x", width}, {"y", 10}},
      json{{"x", 10}, {"y", height}},
      json{{"x", 10}, {"y", std::numeric_limits<double>::infinity()}},
      json{{"x", std::nan("")}, {"y", 10}},
      json{{"x", 10}},
      json{{"x", "10"}, {"y", 10}},
      json::array({10, 10}),
  };
  for (const auto& bad : refused) {
    SCOPED_TRACE(bad.dump());
    EXPECT_THROW(WorkdayNativeInput::click(view(), std::nullopt, bad, noCheck), DesktopServiceError);
  }
  FrameInfo child;
  child.isMainFrame = false;
  EXPECT_THROW(WorkdayNativeInput::click(view(), child, point("#field"), noCheck), DesktopServiceError);
  EXPECT_THROW(WorkdayNativeInput::click(view(), std::nullopt, point("#field"), [] { throw StopRequested(); }),
               StopRequested);

  GtkWidget* sheet = attachSheet();
  int checks = 0;
  EXPECT_THROW(WorkdayNativeInput::click(view(), std::nullopt, point("#field"), [&] { ++checks; }), DesktopServiceError);
  EXPECT_EQ(checks, 0) << "the sheet is refused before the stop check runs";
  EXPECT_FALSE(WorkdayNativeInput::focus(view()));
  gtk_widget_destroy(sheet);

  for (const auto& event : eventsUpToMarkerClick()) {
    EXPECT_EQ(event.at("target"), "act") << event.dump();
  }
}

// Tests that a point covered by another widget is refused, and accepted again once the widget is
// hidden.
TEST_P(NativePageInput, CoveredPointIsRefused) {
  GtkWidget* cover = coverTopLeft();
  const json covered = {{"x", 30}, {"y", 30}};
  EXPECT_THROW(WorkdayNativeInput::click(view(), std::nullopt, covered, noCheck), DesktopServiceError);
  EXPECT_NO_THROW(WorkdayNativeInput::click(view(), std::nullopt, point("#act"), noCheck));
  gtk_widget_hide(cover);
  EXPECT_NO_THROW(WorkdayNativeInput::click(view(), std::nullopt, covered, noCheck));
}

// Tests typing with the key table: letters, digits, shifted characters and space reach the field as
// trusted keys with their DOM key codes and Shift, and Delete, Select all, the text press, Tab and
// the Space on the focused button do what a keyboard does.
TEST_P(NativePageInput, KeyPressesTypeAndEdit) {
  focusField();
  const WorkdayNativeInput::KeySender keys(view(), noCheck);
  const std::u32string typed = U"Computer Science (R&D) 2!";
  for (const char32_t character : typed) {
    const auto key = WorkdayNativeInput::typedKey(character);
    ASSERT_TRUE(key) << static_cast<std::uint32_t>(character);
    keys.send(*key);
  }
  ASSERT_TRUE(browser_.waitUntil([&] { return value() == "Computer Science (R&D) 2!"; }, 5s)) << value();
  const json events = takeEvents();
  std::vector<std::pair<int, bool>> keydowns;  // DOM key code, Shift
  for (const auto& event : events) {
    SCOPED_TRACE(event.dump());
    EXPECT_TRUE(event.at("trusted").get<bool>());
    if (event.at("type") == "keydown" && event.at("key") != "Shift") {
      keydowns.emplace_back(event.at("keyCode").get<int>(), event.at("shift").get<bool>());
    }
  }
  ASSERT_EQ(keydowns.size(), typed.size());
  EXPECT_EQ(keydowns[0], std::make_pair(67, true));    // C
  EXPECT_EQ(keydowns[1], std::make_pair(79, false));   // o
  EXPECT_EQ(keydowns[8], std::make_pair(32, false));   // space
  EXPECT_EQ(keydowns[17], std::make_pair(57, true));   // ( on 9
  EXPECT_EQ(keydowns[23], std::make_pair(50, false));  // 2

  keys.send(WorkdayNativeInput::Keys::deleteBackward);
  ASSERT_TRUE(browser_.waitUntil([&] { return value() == "Computer Science (R&D) 2"; }, 5s)) << value();
  keys.send(WorkdayNativeInput::Keys::selectAll);
  keys.send(WorkdayNativeInput::textPress("Jane Doe"));
  ASSERT_TRUE(browser_.waitUntil([&] { return value() == "Jane Doe"; }, 5s)) << value();
  int wholeTextInputs = 0;
  for (const auto& event : takeEvents()) {
    EXPECT_TRUE(event.at("trusted").get<bool>()) << event.dump();
    wholeTextInputs += event.at("type") == "input" && event.at("data") == "Jane Doe";
  }
  EXPECT_EQ(wholeTextInputs, 1);

  keys.send(WorkdayNativeInput::Keys::tab);
  ASSERT_TRUE(browser_.waitUntil([&] { return activeElement() == "act"; }, 5s));
  takeEvents();
  WorkdayNativeInput::activateFocusedButton(view(), std::nullopt, noCheck);
  ASSERT_TRUE(browser_.waitUntil(
      [&] { return browser_.run("return window.events.some(e => e.type === 'click' && e.target === 'act');") ==
                   json(true); },
      5s));
  for (const auto& event : takeEvents()) {
    EXPECT_TRUE(event.at("trusted").get<bool>()) << event.dump();
    if (event.at("type") == "keydown") {
      EXPECT_EQ(event.at("keyCode"), 32) << event.dump();
    }
  }
}

// Tests the key press's refusals: the stop check's error passes through before anything is sent, a
// sheet or a focus outside the view cancels, and a stop after the key-down leaves the key-up
// unsent; the Space on a focused control refuses a child frame and a focus outside the view.
TEST_P(NativePageInput, RefusedKeyPressesSendNothing) {
  focusField();
  const WorkdayNativeInput::KeySender stopped(view(), [] { throw StopRequested(); });
  EXPECT_THROW(stopped.send("x", 7), StopRequested);
  EXPECT_THROW(WorkdayNativeInput::sendKey({"x", 7}, view(), [] { throw StopRequested(); }), StopRequested);

  const WorkdayNativeInput::KeySender keys(view(), noCheck);
  GtkWidget* sheet = attachSheet();
  EXPECT_THROW(keys.send("x", 7), CancellationError);
  EXPECT_THROW(WorkdayNativeInput::activateFocusedButton(view(), std::nullopt, noCheck), DesktopServiceError);
  gtk_widget_destroy(sheet);
  FrameInfo child;
  child.isMainFrame = false;
  EXPECT_THROW(WorkdayNativeInput::activateFocusedButton(view(), child, noCheck), DesktopServiceError);

  int checks = 0;
  const WorkdayNativeInput::KeySender stopsAfterDown(view(), [&] {
    if (++checks == 3) throw StopRequested();
  });
  EXPECT_THROW(stopsAfterDown.send("y", 16), StopRequested);
  ASSERT_TRUE(browser_.waitUntil([&] { return value() == "y"; }, 5s)) << value();
  std::vector<std::string> types;
  for (const auto& event : eventsUpToMarkerClick()) {
    if (event.at("type") == "keydown" || event.at("type") == "keyup") types.push_back(event.at("type"));
  }
  EXPECT_EQ(types, std::vector<std::string>{"keydown"});

  GtkWidget* entry = coverTopLeft();
  gtk_widget_grab_focus(entry);
  const WorkdayNativeInput::KeySender afterMove(view(), noCheck);
  EXPECT_THROW(afterMove.send("z", 6), CancellationError);
  EXPECT_THROW(WorkdayNativeInput::sendKey({"z", 6}, view(), noCheck), CancellationError);
  EXPECT_THROW(WorkdayNativeInput::activateFocusedButton(view(), std::nullopt, noCheck), DesktopServiceError);
  EXPECT_EQ(value(), "y");
}

INSTANTIATE_TEST_SUITE_P(WindowKinds, NativePageInput,
                         ::testing::Values(BrowserHarness::WindowKind::kOffscreen,
                                           BrowserHarness::WindowKind::kVisible),
                         windowKindName);

}  // namespace
}  // namespace tavix::testing
