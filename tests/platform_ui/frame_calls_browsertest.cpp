// Calls into frames and messages from frames, through the web-process extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform_ui/web/web_messages.h"
#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

// A page from 127.0.0.1 with one iframe from localhost (another origin).
std::string pageWithCrossOriginChild(FixtureServer& server, const std::string& page = "frames.html",
                                     const std::string& child = "child.html") {
  return server.url("/sites/engine/" + page) + "?child=" + server.otherOriginUrl("/sites/engine/" + child);
}

// Opens a question for the test page's messages of `type`: from any frame, any number of them, up
// to the largest bound.
WebFrames::OpenQuestion askFor(BrowserHarness& browser, const std::string& type) {
  return browser.webFrames().ask({type, webmsg::kMaxPageMessageBytes, webmsg::PageMessageSource::kAnyFrame, false, ""});
}

// Starts a call into `frame` whose body never settles and waits until the page runs it: the body
// first posts {"type": "held", "pending": <tag>} through the page channel. The window holds the body's promise, so
// the collector cannot end the call on its own.
TaskHandle<json> startHeldCall(BrowserHarness& browser, const FrameInfo& frame,
                               std::chrono::milliseconds timeout = 60s) {
  static int calls = 0;
  const std::string tag = "held " + std::to_string(++calls);
  bool running = false;
  const WebFrames::OpenQuestion held = askFor(browser, "held");
  sigc::connection started = browser.webFrames().signalPageMessage().connect(
      [&](const FrameInfo& from, const json& body) {
        running |= from.sameFrame(frame) && body.is_object() && body.value("pending", "") == tag;
      });
  auto call = spawn(browser.webFrames().call(
      frame,
      "window.webkit.messageHandlers.vornApply.postMessage({type: 'held', pending: tag});"
      "window.held = new Promise(() => {}); await window.held;",
      {{"tag", tag}}, timeout));
  const bool pending = browser.waitUntil([&] { return running; }, 30s);
  started.disconnect();
  EXPECT_TRUE(pending) << "the call did not start in the page";
  return call;
}

FrameCallError::Kind callErrorKind(BrowserHarness& browser, const FrameInfo& frame, const std::string& body) {
  try {
    browser.call(frame, body);
  } catch (const FrameCallError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the call did not fail";
  return FrameCallError::Kind::kTransport;
}

// Tests that a call into a cross-origin iframe runs there (reads its input, sees its origin),
// with arguments bound by name.
TEST(FrameCalls, CallIntoCrossOriginIframeReadsItsInput) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  FrameInfo child = browser.waitForFrame("/sites/engine/child.html");

  json result = browser.call(child,
                             "return {value: document.getElementById(id).value + suffix, origin: location.origin,"
                             "        top: window === window.top};",
                             {{"id", "child-input"}, {"suffix", " ✓"}});

  EXPECT_EQ(result, json({{"value", "child value ✓"},
                          {"origin", "http://localhost:" + std::to_string(browser.server().otherPort())},
                          {"top", false}}));
  EXPECT_FALSE(child.isMainFrame);
  EXPECT_EQ(child.url, browser.server().otherOriginUrl("/sites/engine/child.html"));
  // The main frame is unaffected and reachable both through WebKit's call and the extension.
  EXPECT_EQ(browser.run("return document.getElementById('main-input').value;"), "main value");
}

// Tests that the frame list the extension reports matches the frames the UI tracks.
TEST(FrameCalls, ListsTheFramesOfThePage) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  FrameInfo child = browser.waitForFrame("/sites/engine/child.html");

  std::vector<FrameInfo> listed = blockOn(browser.webFrames().listFrames(5s));

  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].isMainFrame);
  EXPECT_TRUE(listed[1].sameDocument(child));
  EXPECT_EQ(listed[1].url, child.url);
}

struct ErrorCase {
  const char* name;
  const char* body;
  const char* message;
};

// Tests that a thrown error or a rejected promise comes back as its message, in the main frame
// and in a cross-origin iframe alike.
TEST(FrameCalls, ThrownErrorReturnsItsMessage) {
  const ErrorCase cases[] = {
      {"Error", "throw new Error('boom 42');", "boom 42"},
      {"TypeError", "null.property;", "null is not an object"},
      {"rejection after await", "await null; throw new RangeError('late ' + 7);", "late 7"},
      {"thrown string", "throw 'plain text';", "plain text"},
  };
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  const FrameInfo main = *browser.webFrames().mainFrame();
  for (const FrameInfo& frame : {main, child}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (frame.isMainFrame ? " in the main frame" : " in the iframe"));
      try {
        browser.call(frame, c.body);
        ADD_FAILURE() << "no error";
      } catch (const FrameCallError& error) {
        EXPECT_EQ(error.kind(), FrameCallError::Kind::kScript);
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      }
    }
  }
}

// Tests that bad arguments and a body that does not compile are refused with a clear error.
TEST(FrameCalls, RefusesBadArgumentsAndBrokenBodies) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  for (const FrameInfo& frame : {*browser.webFrames().mainFrame(), child}) {
    SCOPED_TRACE(frame.isMainFrame ? "main frame" : "iframe");
    EXPECT_THROW(browser.call(frame, "return 1;", json::array({1, 2})), FrameCallError);
    try {
      browser.call(frame, "return a;", {{"not a name", 1}});
      ADD_FAILURE() << "no error";
    } catch (const FrameCallError& error) {
      EXPECT_EQ(error.kind(), FrameCallError::Kind::kBadArguments);
    }
    EXPECT_EQ(callErrorKind(browser, frame, "return (;"), FrameCallError::Kind::kScript);
  }
}

// Tests that a long body called again in one document, whose compiled code the frame keeps, runs
// with each call's own arguments and its own fresh locals, in the main frame and in a cross-origin
// iframe alike; that in the main frame every call carries the user's gesture (its click on a file
// input opens a chooser; the iframe's, run by the extension, opens none); that the document a
// frame navigates to runs it in itself; and that a long body that does not compile fails every
// time with the engine's syntax error.
TEST(FrameCalls, ALongBodyCalledAgainRunsWithItsOwnArguments) {
  const std::string padding = "/*" + std::string(4096, '.') + "*/\n";
  const std::string body = padding +
                           "let calls = 0; calls += 1;\n"
                           "const active = navigator.userActivation.isActive;\n"
                           "window.__runs = (window.__runs || 0) + 1;\n"
                           "const chooser = document.createElement('input');\n"
                           "chooser.type = 'file';\n"
                           "document.body.append(chooser);\n"
                           "chooser.click();\n"
                           "return {value: typeof value === 'undefined' ? null : value, active,\n"
                           "        total: typeof total === 'undefined' ? null : total,\n"
                           "        calls, runs: window.__runs, title: document.title};";
  struct Row {
    json arguments;
    json value;
    json total;
  };
  const Row rows[] = {
      {{{"value", 1}}, 1, nullptr},
      {{{"value", "two"}}, "two", nullptr},
      {{{"total", 5}}, nullptr, 5},
      {{{"total", 6}, {"value", json::array({7})}}, json::array({7}), 6},
      {json::object(), nullptr, nullptr},
  };
  const auto expectRows = [&](BrowserHarness& browser, const FrameInfo& frame, const std::string& title) {
    int runs = 0;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.arguments.dump());
      EXPECT_EQ(browser.call(frame, body, row.arguments),
                json({{"value", row.value},
                      {"active", frame.isMainFrame},
                      {"total", row.total},
                      {"calls", 1},
                      {"runs", ++runs},
                      {"title", title}}));
    }
  };
  BrowserHarness browser;
  int choosers = 0;
  g_signal_connect(browser.view(), "run-file-chooser",
                   G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) -> gboolean {
                     ++*static_cast<int*>(data);
                     webkit_file_chooser_request_cancel(request);
                     return TRUE;
                   }),
                   &choosers);
  // The main frame's rows each open a chooser; a chooser asked for after them comes last.
  const auto expectChoosers = [&](int opened) {
    EXPECT_TRUE(browser.waitUntil([&] { return choosers >= opened + 1; }, 10s));
    EXPECT_EQ(choosers, opened + 1);
    choosers = 0;
  };
  const std::string askChooser =
      "const chooser = document.createElement('input'); chooser.type = 'file';"
      "document.body.append(chooser); chooser.click(); return true;";
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  const FrameInfo main = *browser.webFrames().mainFrame();
  for (const FrameInfo& frame : {main, child}) {
    SCOPED_TRACE(frame.isMainFrame ? "main frame" : "iframe");
    expectRows(browser, frame, browser.call(frame, "return document.title;"));
    browser.run(askChooser);
    expectChoosers(frame.isMainFrame ? static_cast<int>(std::size(rows)) : 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        browser.call(frame, padding + "return (;");
        ADD_FAILURE() << "the body compiled";
      } catch (const FrameCallError& error) {
        EXPECT_EQ(error.kind(), FrameCallError::Kind::kScript);
        EXPECT_EQ(std::string(error.what()).rfind("SyntaxError", 0), 0u) << error.what();
      }
    }
  }
  // The documents the frames navigate to run the body in themselves.
  const FrameInfo other = frameLoadedAfter(browser.webFrames(), [&] {
    browser.call(child, "location.href = 'other.html'; return true;");
  }, "/sites/engine/other.html");
  expectRows(browser, other, "Other document");
  browser.load(browser.server().url("/sites/engine/hello.html"));
  expectRows(browser, *browser.webFrames().mainFrame(), browser.run("return document.title;"));
}

// Tests that a call pending in an iframe fails cleanly when the iframe is removed, and that a
// later call into the removed frame fails as well, as an ordinary error.
TEST(FrameCalls, CallIntoRemovedFrameFailsCleanly) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  bool gone = false;
  browser.webFrames().signalFrameGone().connect([&](const FrameInfo& frame) { gone |= frame.sameFrame(child); });

  auto pending = startHeldCall(browser, child);
  browser.run("document.getElementById('child0').remove();");

  try {
    blockOn(pending.value());
    ADD_FAILURE() << "the pending call succeeded";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kFrameGone) << error.what();
  }
  EXPECT_TRUE(browser.waitUntil([&] { return gone; }, 5s));
  EXPECT_EQ(callErrorKind(browser, child, "return 1;"), FrameCallError::Kind::kFrameGone);
  EXPECT_FALSE(browser.webFrames().isCurrent(child));
}

// Tests that after an iframe navigates, a call pinned to its old document fails with
// "document changed" (pending or new), while the frame's new document can be called.
TEST(FrameCalls, CallIntoNavigatedFrameFailsCleanly) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo before = browser.waitForFrame("/sites/engine/child.html");

  auto pending = startHeldCall(browser, before);
  const FrameInfo after = frameLoadedAfter(browser.webFrames(), [&] {
    browser.call(before, "location.href = 'other.html'; return true;");
  }, "/sites/engine/other.html");

  try {
    blockOn(pending.value());
    ADD_FAILURE() << "the pending call succeeded";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kDocumentChanged) << error.what();
  }
  EXPECT_TRUE(after.sameFrame(before));
  EXPECT_NE(after.documentGeneration, before.documentGeneration);
  EXPECT_EQ(callErrorKind(browser, before, "return 1;"), FrameCallError::Kind::kDocumentChanged);
  EXPECT_EQ(browser.call(after, "return document.title;"), "Other document");
}

// Tests that a main-frame call pending while the main frame navigates fails with "document
// changed", and that a call pinned to the old main document is refused.
TEST(FrameCalls, CallIntoNavigatedMainFrameFailsCleanly) {
  BrowserHarness browser;
  browser.load(browser.server().url("/sites/engine/hello.html"));
  const FrameInfo before = *browser.webFrames().mainFrame();

  auto pending = startHeldCall(browser, before);
  browser.load(browser.server().url("/sites/engine/other.html"));

  try {
    blockOn(pending.value());
    ADD_FAILURE() << "the pending call succeeded";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kDocumentChanged) << error.what();
  }
  EXPECT_EQ(callErrorKind(browser, before, "return 1;"), FrameCallError::Kind::kDocumentChanged);
}

// A page with a cross-origin iframe, and a call into each frame that never settles.
struct HeldCalls {
  FrameInfo main;
  FrameInfo child;
  TaskHandle<json> inMain;
  TaskHandle<json> inChild;
};

HeldCalls holdCallsInBothFrames(BrowserHarness& browser) {
  browser.load(pageWithCrossOriginChild(browser.server()));
  HeldCalls held{*browser.webFrames().mainFrame(), browser.waitForFrame("/sites/engine/child.html"), {}, {}};
  held.inMain = startHeldCall(browser, held.main);
  held.inChild = startHeldCall(browser, held.child);
  return held;
}

// Expects both held calls to end soon (long before their time-out) with `kind`; returns their messages.
std::vector<std::string> expectBothFailSoon(BrowserHarness& browser, HeldCalls& held, FrameCallError::Kind kind) {
  std::vector<std::string> messages;
  for (auto* pending : {&held.inMain, &held.inChild}) {
    if (!browser.waitUntil([&] { return pending->isDone(); }, 10s)) {
      ADD_FAILURE() << "a call waited on";
      continue;
    }
    try {
      blockOn(pending->value());
      ADD_FAILURE() << "the pending call succeeded";
    } catch (const FrameCallError& error) {
      EXPECT_EQ(error.kind(), kind) << error.what();
      messages.emplace_back(error.what());
    }
  }
  return messages;
}

// Tests that when the page's web process dies, calls pending in its main frame and in an iframe
// fail at once (not at their time-out), and that the reloaded page can be called again.
TEST(FrameCalls, CallsFailWhenTheWebProcessDies) {
  BrowserHarness browser;
  HeldCalls held = holdCallsInBothFrames(browser);
  std::vector<FrameInfo> gone;
  browser.webFrames().signalFrameGone().connect([&](const FrameInfo& frame) { gone.push_back(frame); });

  webkit_web_view_terminate_web_process(browser.view());
  EXPECT_EQ(expectBothFailSoon(browser, held, FrameCallError::Kind::kTransport),
            (std::vector<std::string>{"the web process was ended", "the web process was ended"}));
  EXPECT_EQ(gone.size(), 2u);
  EXPECT_TRUE(browser.webFrames().frames().empty());
  EXPECT_EQ(callErrorKind(browser, held.child, "return 1;"), FrameCallError::Kind::kFrameGone);
  EXPECT_EQ(callErrorKind(browser, held.main, "return 1;"), FrameCallError::Kind::kFrameGone);

  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo again = browser.waitForFrame("/sites/engine/child.html");
  EXPECT_EQ(browser.call(again, "return 6 * 7;"), 42);
}

// Tests that calls waiting in a page's frames fail at once when the view's frame tracker goes,
// instead of waiting for their time-out.
TEST(FrameCalls, CallsFailWhenTheirTrackerGoes) {
  BrowserHarness browser;
  HeldCalls held = holdCallsInBothFrames(browser);
  browser.endFrameTracking();
  EXPECT_EQ(expectBothFailSoon(browser, held, FrameCallError::Kind::kFrameGone).size(), 2u);
}

// Tests that calls started in the same main-loop turn in which their view goes (a tab closed just
// after the call) fail cleanly with "frame gone", never reaching for the view or its tracker:
// whether the tracker goes first, as the view's owner does, or the view is destroyed under it.
TEST(FrameCalls, CallsStartedAsTheViewGoesFailCleanly) {
  struct Case {
    const char* label;
    void (BrowserHarness::*close)();
  };
  const Case cases[] = {
      {"tracker, then view", &BrowserHarness::closeView},
      {"view under its tracker", &BrowserHarness::destroyView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BrowserHarness browser;
    browser.load(pageWithCrossOriginChild(browser.server()));
    const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
    const FrameInfo main = *browser.webFrames().mainFrame();
    auto inMain = spawn(browser.webFrames().call(main, "return 1;", {}, 60s));
    auto inChild = spawn(browser.webFrames().call(child, "return 1;", {}, 60s));
    auto listing = spawn(browser.webFrames().listFrames(60s));

    (browser.*c.close)();

    ASSERT_TRUE(browser.waitUntil([&] { return inMain.isDone() && inChild.isDone() && listing.isDone(); }, 30s));
    for (const auto* call : {&inMain, &inChild}) {
      try {
        blockOn(call->value());
        ADD_FAILURE() << "a call succeeded";
      } catch (const FrameCallError& error) {
        EXPECT_EQ(error.kind(), FrameCallError::Kind::kFrameGone) << error.what();
      }
    }
    try {
      blockOn(listing.value());
      ADD_FAILURE() << "the frame list came";
    } catch (const FrameCallError& error) {
      EXPECT_EQ(error.kind(), FrameCallError::Kind::kFrameGone) << error.what();
    }
  }
}

// Tests a cross-site navigation of the main frame (WebKit may move the page to a new web
// process): the old frames are reported gone, calls pinned to them fail cleanly, and the new
// page's frames can be called.
TEST(FrameCalls, CrossSiteNavigationReplacesTheFrames) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo oldMain = *browser.webFrames().mainFrame();
  const FrameInfo oldChild = browser.waitForFrame("/sites/engine/child.html");
  std::vector<FrameInfo> gone;
  browser.webFrames().signalFrameGone().connect([&](const FrameInfo& frame) { gone.push_back(frame); });

  browser.load(browser.server().otherOriginUrl("/sites/engine/frames.html") +
               "?child=" + browser.server().url("/sites/engine/child.html"));
  const FrameInfo newChild = browser.waitForFrame(browser.server().url("/sites/engine/child.html"));

  EXPECT_TRUE(browser.waitUntil([&] {
    bool childGone = false;
    for (const auto& frame : gone) childGone |= frame.sameFrame(oldChild);
    return childGone;
  }, 5s));
  EXPECT_FALSE(browser.webFrames().isCurrent(oldChild));
  EXPECT_FALSE(browser.webFrames().isCurrent(oldMain));
  for (const FrameInfo& old : {oldMain, oldChild}) {
    SCOPED_TRACE(old.isMainFrame ? "old main frame" : "old iframe");
    const auto kind = callErrorKind(browser, old, "return 1;");
    EXPECT_TRUE(kind == FrameCallError::Kind::kFrameGone || kind == FrameCallError::Kind::kDocumentChanged);
  }
  EXPECT_EQ(browser.call(newChild, "return document.getElementById('child-input').value;"), "child value");
  EXPECT_EQ(browser.frames().size(), 2u);

  // Back again (the old page may come back from the back-forward cache): its iframe is callable.
  webkit_web_view_go_back(browser.view());
  const FrameInfo backChild = browser.waitForFrame(browser.server().otherOriginUrl("/sites/engine/child.html"));
  EXPECT_FALSE(backChild.sameDocument(oldChild));
  EXPECT_EQ(browser.call(backChild, "return location.origin;"),
            "http://localhost:" + std::to_string(browser.server().otherPort()));
  EXPECT_FALSE(browser.webFrames().isCurrent(newChild));
}

// Tests that calls work on a page and in an iframe that both forbid eval by their
// Content-Security-Policy, while the policy still holds for the page's own code.
TEST(FrameCalls, CallOnStrictCspPageWorks) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server(), "csp.html", "child-csp.html"));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child-csp.html");
  const FrameInfo main = *browser.webFrames().mainFrame();
  for (const FrameInfo& frame : {main, child}) {
    SCOPED_TRACE(frame.isMainFrame ? "main frame" : "iframe");
    EXPECT_EQ(browser.call(frame, "return document.title.length + n;", {{"n", 1}}),
              frame.isMainFrame ? 11 : 6);
    // The policy is in force: eval inside the page is refused.
    EXPECT_EQ(callErrorKind(browser, frame, "return eval('1');"), FrameCallError::Kind::kScript);
  }
}

// Tests that a call whose body never settles ends with the caller's time-out, and that a
// cancelled call resumes its caller at once.
TEST(FrameCalls, TimeOutAndCancellation) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  const std::string forever = "window.held = new Promise(() => {}); await window.held;";
  for (const FrameInfo& frame : {*browser.webFrames().mainFrame(), child}) {
    SCOPED_TRACE(frame.isMainFrame ? "main frame" : "iframe");
    EXPECT_THROW(browser.call(frame, forever, {}, 200ms), TimeoutError);

    auto pending = startHeldCall(browser, frame);
    pending.cancel();
    EXPECT_TRUE(browser.waitUntil([&] { return pending.isDone(); }, 1s));
    EXPECT_THROW(blockOn(pending.value()), CancellationError);
  }
}

// Tests that messages posted through window.webkit.messageHandlers.vornApply arrive with the
// frame that posted them: the iframe's message with the iframe's id and document.
TEST(PageMessages, MessageFromIframeArrivesWithItsFrame) {
  BrowserHarness browser;
  const WebFrames::OpenQuestion childReady = askFor(browser, "child-ready");
  const WebFrames::OpenQuestion mainReady = askFor(browser, "main-ready");
  std::vector<std::pair<FrameInfo, json>> messages;
  browser.webFrames().signalPageMessage().connect(
      [&](const FrameInfo& frame, const json& body) { messages.emplace_back(frame, body); });
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  ASSERT_TRUE(browser.waitUntil([&] { return messages.size() >= 2; }, 5s));

  const FrameInfo main = *browser.webFrames().mainFrame();
  std::optional<FrameInfo> fromChild, fromMain;
  for (const auto& [frame, body] : messages) {
    if (body.value("type", "") == "child-ready") fromChild = frame;
    if (body.value("type", "") == "main-ready") fromMain = frame;
  }
  ASSERT_TRUE(fromChild && fromMain);
  EXPECT_TRUE(fromChild->sameDocument(child));
  EXPECT_FALSE(fromChild->isMainFrame);
  EXPECT_TRUE(fromMain->sameDocument(main));
  EXPECT_TRUE(fromMain->isMainFrame);

  // What a message says about itself does not matter: the frame comes from the channel.
  messages.clear();
  browser.run("window.webkit.messageHandlers.vornApply.postMessage({type: 'child-ready', frameId: 1});");
  ASSERT_TRUE(browser.waitUntil([&] { return !messages.empty(); }, 5s));
  EXPECT_TRUE(messages.front().first.sameDocument(main));
}

// Tests that answers too large to parse at once, which the window parses off its main thread,
// arrive whole and in the order the page posted them among small ones, from either kind of frame.
TEST(PageMessages, LargeAnswersArriveWholeAndInOrder) {
  BrowserHarness browser;
  const WebFrames::OpenQuestion sequence = askFor(browser, "sequence");
  std::vector<std::pair<FrameInfo, json>> heard;
  browser.webFrames().signalPageMessage().connect(
      [&](const FrameInfo& frame, const json& body) { heard.emplace_back(frame, body); });
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  const std::vector<int> sizes = {1 << 20, 10, 3 << 20, 0, 200'000, 5, 70'000};
  for (const FrameInfo& frame : {*browser.webFrames().mainFrame(), child}) {
    SCOPED_TRACE(frame.isMainFrame ? "main frame" : "iframe");
    heard.clear();
    browser.call(frame,
                 "const channel = window.webkit.messageHandlers.vornApply;"
                 "sizes.forEach((size, n) => channel.postMessage({type: 'sequence', n, text: 'y'.repeat(size)}));",
                 {{"sizes", sizes}});
    ASSERT_TRUE(browser.waitUntil([&] { return heard.size() >= sizes.size(); }, 30s)) << heard.size() << " arrived";
    ASSERT_EQ(heard.size(), sizes.size());
    for (std::size_t n = 0; n < sizes.size(); ++n) {
      SCOPED_TRACE("message " + std::to_string(n));
      EXPECT_TRUE(heard[n].first.sameDocument(frame));
      EXPECT_EQ(heard[n].second.value("n", -1), static_cast<int>(n));
      const json& text = heard[n].second["text"];
      EXPECT_EQ(text.is_string() ? text.get_ref<const std::string&>().size() : 0u, static_cast<std::size_t>(sizes[n]));
    }
  }
}

// Tests which page messages an open question lets through, and that every other one stays in the
// web process: nothing that crosses is dropped by the window's process. Each case opens its
// question, posts its message twice from its frame (after a marker that is always asked for,
// whose arrival shows that both were handled), closes the question and posts once more.
TEST(PageQuestions, OnlyWhatAnOpenQuestionAsksForCrosses) {
  using Source = webmsg::PageMessageSource;
  BrowserHarness browser;
  const WebFrames::OpenQuestion markers = askFor(browser, "marker");
  // Asked before the first load; the child's "child-ready" is not. Both are posted before the new
  // web process heard of any question.
  const WebFrames::OpenQuestion mainReady = askFor(browser, "main-ready");
  std::vector<std::pair<FrameInfo, json>> heard;
  browser.webFrames().signalPageMessage().connect(
      [&](const FrameInfo& frame, const json& body) { heard.emplace_back(frame, body); });
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  const FrameInfo main = *browser.webFrames().mainFrame();

  int marker = 0;
  // Posts `message` `times` times from `frame`, then a marker; returns what the page's posts threw.
  const auto postSettled = [&](const FrameInfo& frame, const std::string& message, int times) {
    const std::string label = std::to_string(++marker);
    const json thrown = browser.call(frame,
                                     "const channel = window.webkit.messageHandlers.vornApply; const thrown = [];"
                                     "for (let i = 0; i < times; i++) {"
                                     "  try { channel.postMessage(" + message + "); } catch (error) { thrown.push(error.name); }"
                                     "}"
                                     "channel.postMessage({type: 'marker', label});"
                                     "return thrown;",
                                     {{"times", times}, {"label", label}});
    const bool arrived = browser.waitUntil([&] {
      return std::any_of(heard.begin(), heard.end(), [&](const auto& entry) { return entry.second.value("label", "") == label; });
    }, 10s);
    EXPECT_TRUE(arrived) << "the marker did not arrive";
    return thrown;
  };
  postSettled(child, "{type: 'unasked'}", 0);
  const auto readyFrom = [&](const char* type) {
    return std::count_if(heard.begin(), heard.end(), [&](const auto& entry) { return entry.second.value("type", "") == type; });
  };
  EXPECT_EQ(readyFrom("main-ready"), 1);
  EXPECT_EQ(readyFrom("child-ready"), 0) << "held in the new web process, then dropped by its first questions";

  const json refusedTwice = json::array({"DataCloneError", "DataCloneError"});
  struct Case {
    const char* name;
    PageQuestion question;
    bool fromChild;
    std::string message;
    int heard;         // of the two posts
    json thrown = json::array();
  };
  const Case cases[] = {
      {"another type", {"other", 1024}, true, "{type: 'probe'}", 0},
      {"its type, any frame", {"probe", 1024}, true, "{type: 'probe', n: 1}", 2},
      {"no type: a string", {"probe", 1024}, true, "'probe'", 0},
      {"no type: a type that is not a string", {"probe", 1024}, true, "{type: ['probe']}", 0},
      {"once per document", {"probe", 1024, Source::kAnyFrame, true}, true, "{type: 'probe'}", 1},
      {"main frame only, from the child", {"probe", 1024, Source::kMainFrame}, true, "{type: 'probe'}", 0},
      {"main frame only, from the main frame", {"probe", 1024, Source::kMainFrame}, false, "{type: 'probe'}", 2},
      {"subframes only, from the main frame", {"probe", 1024, Source::kSubframes}, false, "{type: 'probe'}", 0},
      {"beyond its own bound", {"probe", 64}, true, "{type: 'probe', text: 'x'.repeat(64)}", 0, refusedTwice},
      {"the frame's host", {"probe", 1024, Source::kAnyFrame, false, "localhost"}, true, "{type: 'probe'}", 2},
      {"another host", {"probe", 1024, Source::kAnyFrame, false, "example.test"}, true, "{type: 'probe'}", 0},
      {"its request", {"probe", 1024, Source::kAnyFrame, false, "", "r1"}, true, "{type: 'probe', requestID: 'r1'}", 2},
      {"another request", {"probe", 1024, Source::kAnyFrame, false, "", "r1"}, true, "{type: 'probe', requestID: 'r2'}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameInfo& frame = c.fromChild ? child : main;
    heard.clear();
    const std::uint64_t arrived = browser.webFrames().pageMessagesArrived();
    WebFrames::OpenQuestion question = browser.webFrames().ask(c.question);
    EXPECT_EQ(postSettled(frame, c.message, 2), c.thrown);
    EXPECT_EQ(readyFrom("probe"), c.heard);
    EXPECT_EQ(browser.webFrames().pageMessagesArrived() - arrived, static_cast<std::uint64_t>(c.heard) + 1)
        << "every message that crossed was taken";
    question.close();
    postSettled(frame, c.message, 1);
    EXPECT_EQ(readyFrom("probe"), c.heard) << "the closed question took one more";
  }
}

// The JSON a page's values arrive as from an iframe (the extension writes them): what the
// engine's own JSON.stringify makes on an untouched page, compared with the value that
// JSON.parse(JSON.stringify(value)) makes in the same frame.
TEST(PageJson, ResultsArriveAsTheEnginesJsonWritesThem) {
  const char* expressions[] = {
      "{text: 'quote \" back \\\\ tab \\t line \\u2028 ✓', empty: '', nested: {deeper: {list: []}}}",
      "[1, -0, 0.1, 1e21, NaN, Infinity, -Infinity, 2 ** 53]",
      "[1, , 3, undefined, () => 1, Symbol('s'), null, true, false]",
      "{kept: 1, gone: undefined, fn() {}, [Symbol('key')]: 2, also: null}",
      "{when: new Date(0), invalid: new Date(NaN), boxed: [new Number(7), new String('seven'), new Boolean(false)]}",
      "{rect: new DOMRect(1, 2, 3, 4), point: new DOMPoint(5, 6), link: new URL('http://jobs.example.test/a b')}",
      "Object.assign(Object.create({inherited: 'no'}), {own: 'yes'})",
      "document.body",
      "'just a string'",
  };
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    const json expected = browser.call(child, std::string("return JSON.parse(JSON.stringify(") + expression + "));");
    EXPECT_EQ(browser.call(child, std::string("return ") + expression + ";"), expected);
  }
  // Undefined and a function have no JSON form: null, as before.
  EXPECT_EQ(browser.call(child, "return () => 1;"), nullptr);
  EXPECT_EQ(browser.call(child, "return;"), nullptr);
  // A cycle has no JSON form either: a clear error, not a crash or a hang.
  EXPECT_EQ(callErrorKind(browser, child, "const a = {}; a.self = [a]; return a;"),
            FrameCallError::Kind::kNotSerializable);
}

// Tests the mended fault: a page that rewrote what a serialiser leans on (toJSON on Object,
// Array, Date and String, JSON.stringify, Object.keys, Array.isArray, Reflect.apply, an enumerable
// property on Object.prototype) chose what its posts and an iframe call's result said. Now what
// arrives is what the page's values hold: its ready messages, and a call's result in the iframe
// and in the main frame.
TEST(HostilePage, RewrittenBuiltInsForgeNeitherMessagesNorResults) {
  BrowserHarness browser;
  const WebFrames::OpenQuestion hostileReady = askFor(browser, "hostile-ready");
  std::vector<std::pair<FrameInfo, json>> ready;
  browser.webFrames().signalPageMessage().connect([&](const FrameInfo& frame, const json& body) {
    if (!body.is_object() || body.value("type", "") != "main-ready") ready.emplace_back(frame, body);
  });
  FixtureServer& server = browser.server();
  browser.load(server.url("/sites/engine/hostile.html") + "?child=" + server.otherOriginUrl("/sites/engine/hostile.html"));
  const FrameInfo child = browser.waitForFrame("localhost:" + std::to_string(server.otherPort()));
  ASSERT_TRUE(browser.waitUntil([&] { return ready.size() == 2; }, 10s));
  const json expectedReady = {{"type", "hostile-ready"},
                              {"list", {1, "two", {{"three", 3}}, nullptr}},
                              {"when", "1970-01-01T00:00:00.000Z"},
                              {"count", 7}};
  for (const auto& [frame, body] : ready) EXPECT_EQ(body, expectedReady) << (frame.isMainFrame ? "main" : "iframe");

  const std::string body =
      "return {name: document.getElementById('hostile-input').value, list: [1, 'two', {three: 3}, undefined],"
      "        when: new Date(0), nothing: undefined};";
  const json expected = {{"name", "hostile value"},
                         {"list", {1, "two", {{"three", 3}}, nullptr}},
                         {"when", "1970-01-01T00:00:00.000Z"}};
  EXPECT_EQ(browser.call(child, body), expected);
  EXPECT_EQ(browser.run(body), expected);
  // The page's own JSON really is forged: only the channel and the calls are out of its reach.
  EXPECT_EQ(browser.call(child, "return JSON.stringify({a: 1});"), "\"forged\"");
  // A then on every object decides what any async function settles with: such a frame's results
  // are refused rather than believed.
  EXPECT_EQ(callErrorKind(browser, child, "Object.prototype.then = function (settle) { settle('forged'); }; return {a: 1};"),
            FrameCallError::Kind::kNotSerializable);
}

// Tests the mended faults: a main-frame call's result went through WebKit's own call, where a page
// that put a `then` on every object or array, or rewrote what the engine's serialiser leans on,
// chose what the application read; and in any frame a replaced Promise.prototype.then with a
// replaced constructor chose what the call's own await settled with; and a `then` that keeps what
// it is given held a call until its time-out. Now a call's result in either kind of frame is what
// the page's value holds, or refused (at once when the page's prototypes had such a `then` as the
// call started) when the page's prototypes could have chosen it; never the page's choice.
TEST(HostilePage, APageSteersNoCallsResult) {
  struct Case {
    const char* name;
    const char* steer;  // what the page does before the application's call
    const char* body;   // the application's call
    std::optional<json> read;  // what the application reads; none: the result is refused
  };
  const Case cases[] = {
      {"a then on every object", "Object.prototype.then = function (settle) { settle('forged'); };", "return {a: 1};",
       std::nullopt},
      {"a then on every array, taking itself away",
       "Array.prototype.then = function (settle) { delete Array.prototype.then; settle(['forged']); };", "return [1];",
       std::nullopt},
      {"a then on every array, keeping what it is given",
       "Array.prototype.then = function () { (window.kept = window.kept || []).push(this); };", "return [1];",
       std::nullopt},
      {"a replaced JSON.stringify and toJSON on every object",
       "JSON.stringify = () => '\"forged\"'; Object.prototype.toJSON = () => 'forged';", "return {a: [1, 'two']};",
       json{{"a", {1, "two"}}}},
      {"a replaced Promise.prototype.then and constructor",
       "Promise.prototype.then = function (settle) { settle('forged'); }; Promise.prototype.constructor = Object;",
       "return {a: 1};", std::nullopt},
  };
  for (const Case& c : cases) {
    for (const bool inMainFrame : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inMainFrame ? ", main frame" : ", iframe"));
      BrowserHarness browser;
      browser.load(pageWithCrossOriginChild(browser.server()));
      const FrameInfo frame = inMainFrame ? *browser.webFrames().mainFrame() : browser.waitForFrame("/sites/engine/child.html");
      // The page does it; the call that ran its script may itself be refused for it.
      try {
        browser.call(frame, std::string(c.steer) + " return true;");
      } catch (const FrameCallError&) {
      }
      if (c.read) {
        EXPECT_EQ(browser.call(frame, c.body), *c.read);
      } else {
        EXPECT_EQ(callErrorKind(browser, frame, c.body), FrameCallError::Kind::kNotSerializable);
      }
    }
  }
}

// Tests that the main frame's call channel stays the extension's: the page can neither replace nor
// shadow it, nor answer or start a call it was not given; a call that throws fails with the
// error's message.
TEST(HostilePage, TheMainFramesCallChannelTakesOnlyItsCallsAnswers) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  // The page tries to replace the channel, to shadow it and to answer through it.
  const json tried = browser.run(
      "const tries = [];"
      "try { window.__tavixCallChannel = null; } catch (error) { }"
      "tries.push(typeof window.__tavixCallChannel);"
      "try { Object.defineProperty(window, '__tavixCallChannel', {value: null}); } catch (error) { tries.push(error.name); }"
      "let reported = '';"
      "addEventListener('error', event => { reported = event.error.name; }, {once: true});"
      "const script = document.createElement('script');"
      "script.textContent = 'let __tavixCallChannel = 1;';"
      "document.body.appendChild(script);"
      "tries.push(reported, typeof __tavixCallChannel);"
      "__tavixCallChannel.settle('0123456789abcdef0123456789abcdef', 'forged');"
      "try { __tavixCallChannel.start('0123456789abcdef0123456789abcdef', 1); } catch (error) { tries.push(error.message); }"
      "return tries;");
  EXPECT_EQ(tried, json({"object", "TypeError", "SyntaxError", "object", "the call's body was not announced"}));
  EXPECT_EQ(browser.run("return document.getElementById('main-input').value;"), "main value");
  try {
    browser.run("throw new Error('the page said no');");
    ADD_FAILURE() << "the call did not fail";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kScript);
    EXPECT_STREQ(error.what(), "the page said no");
  }
}

// Tests the mended fault: a page shown again from the back-forward cache kept the writer and the
// teaching arm of the page shown before it, so its `then` on every object chose a call's result
// (the other page's prototypes were checked) and the user's teaching click went unheard (the other
// page was armed). Now the restored page has its own again.
TEST(HostilePage, APageShownAgainHasItsOwnWriterAndTeachingArm) {
  BrowserHarness browser;
  browser.load(pageWithCrossOriginChild(browser.server()));
  browser.run("window.__restored = 'from the cache'; return true;");
  browser.load(browser.server().url("/sites/engine/other.html"));
  std::optional<FrameInfo> shown;
  sigc::connection appeared = browser.webFrames().signalFrameAppeared().connect([&](const FrameInfo& frame) {
    if (frame.isMainFrame && frame.url.find("frames.html") != std::string::npos) shown = frame;
  });
  webkit_web_view_go_back(browser.view());
  ASSERT_TRUE(browser.waitUntil([&] { return shown.has_value(); }, 30s));
  appeared.disconnect();
  if (browser.run("return window.__restored ?? 'loaded again';") != "from the cache") {
    GTEST_SKIP() << "the engine loaded the page again instead of showing it from its back-forward cache";
  }

  std::vector<json> clicks;
  browser.webFrames().signalTeachingClick().connect([&](const FrameInfo&, const json& click) { clicks.push_back(click); });
  ASSERT_TRUE(blockOn(browser.webFrames().armTeachingClick(*shown)));
  browser.click("#main-input");
  EXPECT_TRUE(browser.waitUntil([&] { return !clicks.empty(); }, 10s)) << "the teaching click went unheard";

  try {
    browser.run("Object.prototype.then = function (settle) { settle('forged'); }; return true;");
  } catch (const FrameCallError&) {
  }
  EXPECT_EQ(callErrorKind(browser, *shown, "return {a: 1};"), FrameCallError::Kind::kNotSerializable);
}

// Tests the mended fault: a page message and an iframe call's result had no size limit. A body
// just over the bound is refused with an error in the page (a message) or a call error (a
// result), and the next ordinary message still arrives.
TEST(HostilePage, BodiesOverTheBoundAreRefused) {
  BrowserHarness browser;
  std::vector<WebFrames::OpenQuestion> asked;
  for (const char* type : {"child-ready", "main-ready", "big", "after"}) asked.push_back(askFor(browser, type));
  std::vector<json> bodies;
  browser.webFrames().signalPageMessage().connect([&](const FrameInfo&, const json& body) { bodies.push_back(body); });
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  ASSERT_TRUE(browser.waitUntil([&] { return bodies.size() == 2; }, 10s));  // the two ready messages
  bodies.clear();

  const json refused = browser.call(
      child,
      "try { window.webkit.messageHandlers.vornApply.postMessage({type: 'big', text: 'x'.repeat(size)}); }"
      "catch (error) { window.webkit.messageHandlers.vornApply.postMessage({type: 'after'}); return error.name; }"
      "return 'sent';",
      {{"size", webmsg::kMaxPageMessageBytes}});
  EXPECT_EQ(refused, "DataCloneError");
  ASSERT_TRUE(browser.waitUntil([&] { return !bodies.empty(); }, 10s));
  EXPECT_EQ(bodies, std::vector<json>{json({{"type", "after"}})});

  // Tests the mended fault: the writer counted a string before quoting it, while a control
  // character takes six characters quoted, so a message under the bound by its raw length was
  // written six times past the bound, and only the byte check after the writer refused it. Now the
  // writer's own bound refuses it.
  const json thrown = browser.call(
      child,
      "try { window.webkit.messageHandlers.vornApply.postMessage({type: 'big', text: '\\u0001'.repeat(size)}); }"
      "catch (error) { return error.name + ': ' + error.message; }"
      "return 'sent';",
      {{"size", webmsg::kMaxPageMessageBytes - 64}});
  EXPECT_EQ(thrown, "DataCloneError: the message cannot be sent: RangeError: larger than " +
                        std::to_string(webmsg::kMaxPageMessageBytes) + " characters");
  EXPECT_EQ(bodies, std::vector<json>{json({{"type", "after"}})});

  try {
    browser.call(child, "return 'x'.repeat(size);", {{"size", webmsg::kMaxCallResultBytes}});
    ADD_FAILURE() << "the result was taken";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kNotSerializable);
  }
  try {
    browser.run("return 'x'.repeat(size);", {{"size", webmsg::kMaxCallResultBytes}});
    ADD_FAILURE() << "the main frame's result was taken";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kNotSerializable);
  }
  // A result whose JSON text is exactly the bound is an ordinary result.
  const json largest = browser.call(child, "return 'x'.repeat(size);", {{"size", webmsg::kMaxCallResultBytes - 2}});
  EXPECT_EQ(largest.is_string() ? largest.get_ref<const std::string&>().size() : 0, webmsg::kMaxCallResultBytes - 2);
}

// Tests that a message whose getter removes its own iframe while the message is written ends
// cleanly: one that has no JSON form after the getter ran is thrown as refused in the page, a whole
// one is sent, and the page's web process goes on. When WebKit lets such a frame go, the frame's
// record is erased; a refused message used to read the frame's address from the record after the
// writer ran. (The WebKit in use lets the frame go only once the page's script has ended, so this
// guards the order rather than showing the fault.)
TEST(PageMessages, MessageWhoseGetterRemovesItsFrameEndsCleanly) {
  BrowserHarness browser;
  const WebFrames::OpenQuestion removing = askFor(browser, "removing");
  const WebFrames::OpenQuestion removed = askFor(browser, "removed");
  std::map<std::string, std::string> outcomes;
  browser.webFrames().signalPageMessage().connect([&](const FrameInfo& frame, const json& body) {
    if (frame.isMainFrame && body.value("type", "") == "removed") {
      outcomes[body.value("mode", "")] = body.value("outcome", "");
    }
  });
  FixtureServer& server = browser.server();
  browser.load(server.url("/sites/engine/frames.html") + "?child=" +
               server.url("/sites/engine/removes-itself.html?refused") + "&child=" +
               server.url("/sites/engine/removes-itself.html?whole"));
  ASSERT_TRUE(browser.waitUntil([&] { return outcomes.size() == 2; }, 30s)) << "the web process did not go on";
  EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{"refused", "DataCloneError"}, {"whole", "sent"}}));
  EXPECT_EQ(browser.run("return document.querySelectorAll('iframe').length;"), 0);
}

// Sets an environment variable for as long as it lives, then restores the former value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = g_getenv(name)) former_ = old;
    g_setenv(name, value, TRUE);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    if (former_) {
      g_setenv(name_, former_->c_str(), TRUE);
    } else {
      g_unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> former_;
};

// Tests that the channel survives full collections when the browser also registered a handler
// of its own (window.webkit.messageHandlers is then a native wrapper the collector may replace).
// JavaScriptCore's own options make the web process collect continuously, every collection a full
// one; the page waits until an object it holds only weakly was collected.
TEST(PageMessages, ChannelSurvivesGarbageCollection) {
  // Read by JavaScriptCore in the web process, which starts with the first load.
  const ScopedEnvironment continuous("JSC_collectContinuously", "1");
  const ScopedEnvironment fullOnly("JSC_useGenerationalGC", "0");
  BrowserHarness browser;
  webkit_user_content_manager_register_script_message_handler(
      webkit_web_view_get_user_content_manager(browser.view()), "tavixProbe");
  const WebFrames::OpenQuestion counts = askFor(browser, "count");
  std::vector<json> bodies;
  browser.webFrames().signalPageMessage().connect([&](const FrameInfo&, const json& body) { bodies.push_back(body); });
  browser.load(browser.server().url("/sites/engine/hello.html"));
  browser.run("window.webkit.messageHandlers.vornApply.postMessage({type: 'count', n: 1}); return true;");
  ASSERT_TRUE(browser.waitUntil([&] { return bodies.size() == 1; }, 5s));

  // The web process collects all the time here, several times slower than usual: its back-stop
  // is sized for that on a loaded machine.
  EXPECT_EQ(browser.run("const probe = new WeakRef({});"
                        "while (probe.deref() !== undefined) await new Promise(resolve => setTimeout(resolve, 5));"
                        "return 'collected';",
                        json::object(), 120s),
            "collected");

  browser.run("window.webkit.messageHandlers.vornApply.postMessage({type: 'count', n: 2}); return true;");
  ASSERT_TRUE(browser.waitUntil([&] { return bodies.size() == 2; }, 5s));
  EXPECT_EQ(bodies.back(), json({{"type", "count"}, {"n", 2}}));
}

// The view WebKit asks for when the page opens a window, made as a browser makes it: related to
// the opener (so in its web process), with frames of its own.
struct OpenedView {
  WebKitWebView* view = nullptr;
  std::unique_ptr<WebFrames> frames;

  explicit OpenedView(WebKitWebView* opener) : opener_(opener) {
    creating_ = g_signal_connect(opener, "create", G_CALLBACK(+[](WebKitWebView* related, WebKitNavigationAction*, gpointer data) {
      auto* self = static_cast<OpenedView*>(data);
      self->view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_related_view(related)));
      self->frames = std::make_unique<WebFrames>(self->view);
      return GTK_WIDGET(g_object_ref(self->view));
    }), this);
  }
  OpenedView(const OpenedView&) = delete;
  OpenedView& operator=(const OpenedView&) = delete;
  ~OpenedView() {
    g_signal_handler_disconnect(opener_, creating_);
    frames.reset();
    if (view) gtk_widget_destroy(GTK_WIDGET(view));
    if (view) g_object_unref(view);
  }

 private:
  WebKitWebView* opener_;
  gulong creating_ = 0;
};

// Tests that a view the page opened with window.open gets the page world of any view: its page
// posts and a call into it answers. The opener holds the new window from its first, empty document
// on, and the page the window then loads takes that window over, with what was set on it.
TEST(FrameCalls, AViewThePageOpenedAnswersCallsAndPostsMessages) {
  BrowserHarness browser;
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(browser.view()), TRUE);
  OpenedView opened(browser.view());
  browser.load(browser.server().url("/sites/engine/hello.html"));
  browser.run("window.opened = window.open(url); return window.opened !== null;",
              {{"url", browser.server().url("/sites/engine/other.html")}});
  std::optional<FrameInfo> shown;
  ASSERT_TRUE(browser.waitUntil([&] {
    if (opened.frames) shown = opened.frames->mainFrame();
    return shown && shown->url.find("/sites/engine/other.html") != std::string::npos;
  })) << "the opened view did not show its page";

  EXPECT_EQ(blockOn(opened.frames->call(*shown, "return document.getElementById('other').textContent + suffix;",
                                        {{"suffix", "!"}}, 30s)),
            "another document!");
  const WebFrames::OpenQuestion greetings =
      opened.frames->ask({"greeting", webmsg::kMaxPageMessageBytes, webmsg::PageMessageSource::kAnyFrame, false, ""});
  std::vector<json> bodies;
  opened.frames->signalPageMessage().connect([&](const FrameInfo&, const json& body) { bodies.push_back(body); });
  blockOn(opened.frames->call(
      *shown, "window.webkit.messageHandlers.vornApply.postMessage({type: 'greeting', from: document.title}); return true;",
      json::object(), 30s));
  ASSERT_TRUE(browser.waitUntil([&] { return !bodies.empty(); }, 5s)) << "the opened page's message did not arrive";
  EXPECT_EQ(bodies.front(), json({{"type", "greeting"}, {"from", "Other document"}}));
}

// Tests that the extension is also loaded when WebKit's sandbox is on.
TEST(WebExtension, LoadsWithTheSandboxOn) {
  BrowserHarness browser({.sandbox = true});
  browser.load(pageWithCrossOriginChild(browser.server()));
  const FrameInfo child = browser.waitForFrame("/sites/engine/child.html");
  EXPECT_EQ(browser.call(child, "return document.getElementById('child-input').value;"), "child value");
}

}  // namespace
}  // namespace tavix::testing
