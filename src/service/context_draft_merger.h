#pragma once
// The merge of the context panel's drafts with a newly received context: an edit survives as long
// as its item still exists, an unedited item shows the new value, a new item its own text.

#include <map>
#include <string>

namespace tavix {

struct ContextDraftMerger {
  // `previous`: the items' texts the drafts were made against; `drafts`: the texts being edited;
  // `incoming`: the new items' texts. A draft is kept when it differs from its previous text (an
  // absent previous text counts as different) and its item is still in `incoming`.
  template <class Key>
  [[nodiscard]] static std::map<Key, std::string> merge(const std::map<Key, std::string>& previous,
                                                        const std::map<Key, std::string>& drafts,
                                                        const std::map<Key, std::string>& incoming) {
    std::map<Key, std::string> result = incoming;
    for (const auto& [key, draft] : drafts) {
      const auto before = previous.find(key);
      const bool edited = before == previous.end() || before->second != draft;
      if (edited && incoming.contains(key)) result[key] = draft;
    }
    return result;
  }
};

}  // namespace tavix
