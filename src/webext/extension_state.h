// Process-wide state of the web-process extension, made once at load time.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

#include "webext/frame_table.h"

namespace tavix::webext {

struct ExtensionState {
  WebKitWebExtension* extension = nullptr;
  // A script world of our own: its listeners and values are invisible to page scripts.
  WebKitScriptWorld* isolatedWorld = nullptr;
  // Random per process: frame ids are only unique inside one web process.
  std::uint64_t token = 0;
  FrameTable* frames = nullptr;
};

ExtensionState& state();

// Sends a message to the view of a page; dropped when the page is gone. Takes `params` (floating).
void sendToView(std::uint64_t pageId, const char* name, GVariant* params);

// Takes ownership of a g_malloc'ed string.
std::string takeString(char* text);

// Takes the pending exception of `context`, if any, and returns its message ("" when none).
bool takeException(JSCContext* context, std::string* message);

}  // namespace tavix::webext
