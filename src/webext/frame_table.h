// The frames of this web process, keyed by frame id. WebKit owns the frames: the table holds
// each one only weakly and forgets it when WebKit destroys it. One table per process, made at
// start and never destroyed (weak-reference notifications may come until the process ends).
// Web-process main thread only.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavix::webext {

class PendingCall;

struct FrameRecord {
  WebKitFrame* frame = nullptr;  // weak
  std::uint64_t id = 0;
  std::uint64_t pageId = 0;
  std::uint64_t generation = 0;  // 0 until the first document is seen
  bool isMain = false;
  // The frame's page went into the back-forward cache: not callable until it is shown again.
  bool hidden = false;
  std::string url;
  std::vector<std::weak_ptr<PendingCall>> pendingCalls;
  // The JSON writer made in the page world of the current document before any page script ran
  // (page_setup.cpp); null until then. Replaced with each new document.
  std::shared_ptr<JSCValue> jsonWriter;
  // The current document's teaching-click arm, a function of the extension's script world; null
  // until the document's setup ran.
  std::shared_ptr<JSCValue> teachingArm;
  // The current document's compiled call runners, most recently used last (frame_calls.cpp):
  // a body called again in the same document and world runs the code compiled for it before.
  struct KeptRunner {
    bool isolated = false;
    std::string source;
    std::shared_ptr<JSCValue> runner;
  };
  std::vector<KeptRunner> keptRunners;
  // Documents of this frame that went into the back-forward cache, oldest first, with their writer
  // and teaching arm: a document shown again gets no new setup, and the record's own belong to
  // the document shown since (page_setup.cpp).
  struct CachedDocument {
    std::weak_ptr<void> document;  // the document's key
    std::shared_ptr<JSCValue> jsonWriter;
    std::shared_ptr<JSCValue> teachingArm;
  };
  std::vector<CachedDocument> cachedDocuments;
};

class FrameTable {
 public:
  // Called with the record just before it is erased because WebKit destroyed the frame.
  using GoneHandler = std::function<void(FrameRecord&)>;

  FrameTable() = default;
  FrameTable(const FrameTable&) = delete;
  FrameTable& operator=(const FrameTable&) = delete;

  void setGoneHandler(GoneHandler handler) { onGone_ = std::move(handler); }

  // Returns the record of the frame, adding it (weakly referenced) when new.
  FrameRecord& track(WebKitFrame* frame, WebKitWebPage* page);
  FrameRecord* find(std::uint64_t frameId);
  // Ids of the frames of one page, in no particular order.
  [[nodiscard]] std::vector<std::uint64_t> framesOfPage(std::uint64_t pageId) const;

  // A new generation number; unique inside this process.
  std::uint64_t nextGeneration() { return ++lastGeneration_; }

 private:
  static void onFrameFinalized(gpointer data, GObject* frame);

  std::unordered_map<std::uint64_t, FrameRecord> frames_;
  std::uint64_t lastGeneration_ = 0;
  GoneHandler onGone_;
};

}  // namespace tavix::webext
