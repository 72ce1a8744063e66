// A person using a fixture application in the browser harness: native clicks and typing, waits for
// page states (never for a fixed time), and the site's own record.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform_ui/native_input/native_input.h"
#include "support/browser/browser_harness.h"

namespace tavix::scripts::testing {

using nlohmann::json;
using namespace std::chrono_literals;

class FixtureUser {
 public:
  explicit FixtureUser(tavix::testing::BrowserHarness& browser) : browser_(browser) {}

  void open(const std::string& url) {
    browser_.load(url);
    frame_.reset();
    focusWebView(browser_.view());
  }
  // From now on works in the iframe `iframe` (a selector of the main frame) whose address holds `urlPart`.
  void enterFrame(const std::string& iframe, const std::string& urlPart) {
    frame_ = browser_.waitForFrame(urlPart);
    iframe_ = iframe;
  }
  // Runs an async function body in the page (or the entered iframe).
  json run(const std::string& body, json arguments = json::object()) {
    return frame_ ? browser_.call(*frame_, body, std::move(arguments)) : browser_.run(body, std::move(arguments));
  }
  // True once the page's expression holds; a page between two documents counts as not yet.
  [[nodiscard]] bool waitFor(const std::string& expression, std::chrono::milliseconds timeout = 20s) {
    return browser_.waitUntil([&] {
      try {
        return run("return !!(" + expression + ");") == json(true);
      } catch (const std::exception&) {
        return false;
      }
    }, timeout);
  }
  json value(const std::string& expression) { return run("return " + expression + ";"); }
  [[nodiscard]] std::string address() const {
    const char* uri = webkit_web_view_get_uri(browser_.view());
    return uri ? uri : "";
  }

  // Clicks the element as a person does (it must be on the page).
  void click(const std::string& selector) {
    ASSERT_TRUE(waitFor("document.querySelector(" + json(selector).dump() + ")")) << selector;
    if (!frame_) {
      browser_.click(selector);
      return;
    }
    const json inner = run("const element = document.querySelector(selector); element.scrollIntoView({block: 'center'});"
                           "const r = element.getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2};",
                           {{"selector", selector}});
    // The iframe may be taller than the view: scroll the page so that the element is in the middle.
    const json outer = browser_.run("const frame = document.querySelector(selector);"
                                    "window.scrollBy(0, frame.getBoundingClientRect().top + y - innerHeight / 2);"
                                    "const r = frame.getBoundingClientRect(); const style = getComputedStyle(frame);"
                                    "return {x: r.left + parseFloat(style.borderLeftWidth), y: r.top + parseFloat(style.borderTopWidth)};",
                                    {{"selector", iframe_}, {"y", inner["y"]}});
    browser_.clickAt({outer["x"].get<double>() + inner["x"].get<double>(), outer["y"].get<double>() + inner["y"].get<double>()});
  }
  // Clicks into the field and types the text with the keyboard.
  void type(const std::string& selector, const std::string& text) {
    const std::string element = "document.querySelector(" + json(selector).dump() + ")";
    click(selector);
    ASSERT_TRUE(waitFor("document.activeElement === " + element)) << selector;
    browser_.typeText(text);
    ASSERT_TRUE(waitFor(element + ".value === " + json(text).dump())) << selector << " shows " << value(element + ".value");
  }
  void key(unsigned keyval) { browser_.key(keyval); }
  // Opens a list-of-options button and clicks the option with this label.
  void pick(const std::string& button, const std::string& option) {
    click(button);
    click("[role=option][data-automation-label=" + json(option).dump() + "]");
    ASSERT_TRUE(waitFor("document.querySelector(" + json(button).dump() + ").getAttribute('value') === " + json(option).dump()))
        << button;
  }
  // Types into a search box of tokens and takes the first match with Enter.
  void addToken(const std::string& input, const std::string& typed, const std::string& token) {
    type(input, typed);
    const std::string tokens = "[...document.querySelector(" + json(input).dump() +
                               ").closest('[data-automation-id=multiSelectContainer]').querySelectorAll('[data-automation-id=selectedItem]')]";
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor(tokens + ".some((item) => item.textContent === " + json(token).dump() + ")")) << input;
  }
  // Gives the file input a file as a drop or the file chooser would (a page's upload control takes it).
  void attach(const std::string& input, const std::string& name, const std::string& content) {
    run("const file = new File([content], name, {type: 'application/pdf'});"
                 "const transfer = new DataTransfer(); transfer.items.add(file);"
                 "const input = document.querySelector(selector); input.files = transfer.files;"
                 "input.dispatchEvent(new Event('change', {bubbles: true}));",
                 {{"selector", input}, {"name", name}, {"content", content}});
  }
  [[nodiscard]] bool waitForHeading(const std::string& text) {
    return waitFor("[...document.querySelectorAll('h1,h2,h3')].some((h) => h.textContent.trim() === " + json(text).dump() + ")");
  }

 private:
  tavix::testing::BrowserHarness& browser_;
  std::optional<FrameInfo> frame_;
  std::string iframe_;
};

}  // namespace tavix::scripts::testing
