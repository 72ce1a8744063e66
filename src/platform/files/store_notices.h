#pragma once

// What the stores tell the user on screen: a damaged file or entry kept aside and where the copy
// lies, a file left as it is, changes that could not be saved. The log says the same in its own
// words; a notice is for the user, in plain sentences. The workspace shows them; notices posted
// before it is there wait for it.

#include <memory>
#include <string>

namespace tavix {

class StoreNoticeDelegate {
 public:
  virtual ~StoreNoticeDelegate() = default;
  // Main thread, once for each notice.
  virtual void showStoreNotice(const std::string& notice) = 0;
};

namespace store_notices {

// Any thread. A notice is said once in the process: the same text posted again is dropped. On the
// main thread with a delegate set it is handed over at once, else on the main context's next turn.
void post(std::string notice);

// Main thread. Hands the notices still waiting, then every later one, to `delegate` (held weakly);
// an empty pointer makes them wait again.
void setDelegate(std::weak_ptr<StoreNoticeDelegate> delegate);

}  // namespace store_notices

}  // namespace tavix
