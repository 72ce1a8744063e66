// Web contexts and their website data: every context the application makes loads the
// web-process extension (src/webext) before its first web process starts.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tavix {

// The folder that holds the web-process extension: $TAVIX_WEBEXT_DIR when set; else, for a program
// installed under a prefix, <prefix>/<libdir>/tavix/web-extensions; else the folder the build wrote
// it to (platform/bundle/install_location.h).
[[nodiscard]] std::string webExtensionDirectory();

// Makes `context` load the extension into each of its web processes, also with WebKit's sandbox
// on (the folder is made readable inside it). Call before the context's first web view loads
// anything; calling it again for the same context does nothing.
void loadWebExtension(WebKitWebContext* context);

// A new web context on `dataManager` (ephemeral when null) that loads the extension.
// Returns a new reference.
[[nodiscard]] WebKitWebContext* makeWebContext(WebKitWebsiteDataManager* dataManager);

// Compositing for every web view the application makes: hardware acceleration off. Measured with
// three loaded worker windows: about 700 MB resident for the app and its WebKit processes against
// about 960 MB with WebKit's default, frame calls as fast, and snapshots still show the page.
void applyCompositingDefault(WebKitSettings* settings);

// Without compositing, WebKit draws a view that has no picture of its page yet by asking the view's
// web process for one and waiting for it on the main thread, up to half a second. A view made beside
// another (sharing its web process) whose first page goes to a process of its own cannot answer
// before that page commits, so its first draws stall the main loop for the whole half second. Skips
// the view's draws until its first load commits or ends (there is nothing of the page to draw
// before), and leaves the next draw to WebKit, which asks for one when the page sends its picture.
void drawAfterFirstCommit(WebKitWebView* view);

// With hardware acceleration off, nothing the application draws itself goes through the GPU: GDK's
// GL (which picks GL visuals when the display is opened) and WebKit's DMA-BUF renderer (set up with
// the first web view) would each load the graphics driver (Mesa's, with its LLVM compiler) while the
// application starts, about 150 ms before the queue shows. Turns both off for this process and the
// web processes it starts; WebKit still loads the driver once the first page is shown. A value the
// user's environment already gives either variable is kept. Call first thing in `main`, before GTK
// or WebKit start.
void deferGraphicsDriver();

// Sends the context's http and https traffic through `proxyUri` (for example
// "http://127.0.0.1:8080"), except for the hosts in `directHosts`, which are reached directly.
void useHttpProxy(WebKitWebsiteDataManager* dataManager, const std::string& proxyUri,
                  const std::vector<std::string>& directHosts);

}  // namespace tavix
