// What every frame gets when a new document starts, before any page script runs.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace tavix::webext {

// window-object-cleared of the page world: records the frame's new document, installs the
// message handler and the extension's own listeners, and tells the UI process.
void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer);

}  // namespace tavix::webext
