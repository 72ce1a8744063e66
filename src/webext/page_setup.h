// What every frame gets when a new document starts, before any page script runs.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavix::webext {

// window-object-cleared of the page world: records the frame's new document, installs the
// message handler, the document's JSON writer and the extension's own listeners, and tells the
// UI process.
void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer);

// Writes `value` (of the frame's page world) as JSON text with `writer`, the document's own writer
// (FrameRecord::jsonWriter), which the page's prototypes and replaced built-ins do not reach:
// "null" for a value without a JSON form. False, with the reason in `error`, when the value cannot
// be written or its text would be longer than `limit` bytes. `settled`: the value is what a promise
// settled with (a call's result), which a page can steer through a `then` on the common
// prototypes; then it is refused. The writer runs the page's getters, which may remove the frame
// and so erase its record: the caller passes the writer itself and reads nothing from the record
// afterwards.
bool writeJson(std::shared_ptr<JSCValue> writer, JSCValue* value, std::size_t limit, bool settled, std::string* json,
               std::string* error);

// Work whose result a page's `then` could choose starts now (a call, a frame's scan): a `then` on
// the common prototypes at this moment refuses the document's settled results from now on, even
// when it is gone again by the time the result is written. True, with the writer's reason in
// `refusal` when given, when the document's results are refused already: the work would end in a
// refusal, or never (a page's `then` may hold on to the value it is given), so it is refused
// before it starts.
bool noteSettling(const std::shared_ptr<JSCValue>& writer, std::string* refusal = nullptr);

// Arms the teaching click of the frame's document `generation` (Teaching.Arm). False when the
// frame or that document is gone.
bool armTeachingClick(std::uint64_t frameId, std::uint64_t generation);

}  // namespace tavix::webext
