#include "webext/frame_table.h"

namespace tavix::webext {

namespace {

struct WeakRefData {
  FrameTable* table;
  std::uint64_t frameId;
};

}  // namespace

FrameRecord& FrameTable::track(WebKitFrame* frame, WebKitWebPage* page) {
  const std::uint64_t id = webkit_frame_get_id(frame);
  auto [it, inserted] = frames_.try_emplace(id);
  FrameRecord& record = it->second;
  if (inserted) {
    record.frame = frame;
    record.id = id;
    record.isMain = webkit_frame_is_main_frame(frame);
    g_object_weak_ref(G_OBJECT(frame), &FrameTable::onFrameFinalized, new WeakRefData{this, id});
  }
  record.pageId = webkit_web_page_get_id(page);
  return record;
}

FrameRecord* FrameTable::find(std::uint64_t frameId) {
  auto it = frames_.find(frameId);
  return it == frames_.end() ? nullptr : &it->second;
}

std::vector<std::uint64_t> FrameTable::framesOfPage(std::uint64_t pageId) const {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, record] : frames_) {
    if (record.pageId == pageId) ids.push_back(id);
  }
  return ids;
}

void FrameTable::onFrameFinalized(gpointer data, GObject*) {
  auto* ref = static_cast<WeakRefData*>(data);
  FrameTable* table = ref->table;
  const std::uint64_t id = ref->frameId;
  delete ref;
  auto it = table->frames_.find(id);
  if (it == table->frames_.end()) return;
  it->second.frame = nullptr;
  if (table->onGone_) table->onGone_(it->second);
  table->frames_.erase(id);
}

}  // namespace tavix::webext
