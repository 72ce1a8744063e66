// The page messages the UI process waits for, per page: decides what a page may send before its
// text crosses to the UI process. Web-process main thread only.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavix::webext {

// The frame a message comes from, as its record showed it when the message was posted.
struct MessageSource {
  std::uint64_t pageId = 0;
  std::uint64_t frameId = 0;
  std::uint64_t generation = 0;
  bool isMain = false;
  std::string url;
};

// What may happen to a message of `type` (and `requestID`, "" when it has none) from `source`: its bound, or nothing when no open
// question asks for it. Before the page's first list arrived the bound is the largest of any
// message; the message then waits (`offer` decides).
struct Admission {
  bool admitted = false;
  std::size_t maxBytes = 0;
};
Admission admit(const MessageSource& source, const std::string& type, const std::string& requestID);

// Sends the written message to the view when an open question takes it (counting it as that
// question's answer from the frame's document), holds it while the page has no list yet, and
// drops it otherwise.
void offer(const MessageSource& source, const std::string& type, const std::string& requestID, std::string json);

// Page.Questions from the UI process: replaces the page's list and lets held messages go or drops
// them. False when the payload is malformed.
bool takeQuestions(std::uint64_t pageId, GVariant* params);

// The page went: its list and held messages go too.
void forgetPage(std::uint64_t pageId);

}  // namespace tavix::webext
