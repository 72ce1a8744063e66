// A frame of a web view as the UI process knows it, and the errors of calls into frames.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/async/task.h"

namespace tavix {

// One document in one frame. Frames are told apart by process token and frame id; the document
// generation tells the documents shown in one frame apart (a navigated frame keeps its id).
struct FrameInfo {
  std::uint64_t processToken = 0;
  std::uint64_t frameId = 0;
  std::uint64_t documentGeneration = 0;  // 0 in a call target: whatever document is there now
  bool isMainFrame = false;
  std::string url;  // the document's address as the frame reported it

  // Same frame, whatever its document.
  [[nodiscard]] bool sameFrame(const FrameInfo& other) const {
    return processToken == other.processToken && frameId == other.frameId;
  }
  // Same frame and same document.
  [[nodiscard]] bool sameDocument(const FrameInfo& other) const {
    return sameFrame(other) && documentGeneration == other.documentGeneration;
  }
};

// A call into a frame did not produce a value. Cancellation and time-out are not this error:
// they surface as CancellationError and TimeoutError.
class FrameCallError : public std::runtime_error {
 public:
  enum class Kind {
    kScript,           // the body threw or its promise rejected; what() is the error's message
    kFrameGone,        // the frame does not exist (any more)
    kDocumentChanged,  // the frame shows, or moved to, another document than the one called
    kBadArguments,     // arguments are not a JSON object, or a name is not an identifier
    kNotSerializable,  // the result has no JSON form
    kAbandoned,        // the promise was collected without ever settling
    kTransport,        // the web process did not answer (crashed, view gone)
  };

  FrameCallError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  [[nodiscard]] Kind kind() const { return kind_; }
  // Whether the call ended because the page moved on under it (another document, or no frame).
  [[nodiscard]] bool pageMovedOn() const { return kind_ == Kind::kDocumentChanged || kind_ == Kind::kFrameGone; }

 private:
  Kind kind_;
};

// Whether a failed call into a frame ended because the page moved on under it.
inline bool pageMovedOn(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const FrameCallError& failure) {
    return failure.pageMovedOn();
  } catch (...) {
    return false;
  }
}

// The answer of a call into a frame, or none when the call ended because the page moved on under
// it (a look made at a change may meet the navigation that change began); any other failure
// passes on.
template <typename T>
Task<std::optional<T>> unlessPageMovedOn(Task<T> call) {
  std::exception_ptr failure;
  try {
    co_return co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!pageMovedOn(failure)) std::rethrow_exception(failure);
  co_return std::nullopt;
}

}  // namespace tavix
