#pragma once

namespace tavix {

// Tells the C allocator to keep memory it is given back for the next request instead of returning
// it to the system at once: the heap's free top is returned only past 1 GiB (setting it also keeps
// the size above which a block is a mapping of its own at glibc's 128 KiB). A job list of 50,000
// records is decoded into some 250 MB of fresh blocks while the list before it is still held; with
// the allocator's defaults every decoding faulted them in afresh, and on a virtual machine a page
// fault costs tens of microseconds. The cost is that the process keeps its largest footprint until
// it exits. Call once, first thing in main().
void keepFreedMemoryForReuse();

// Gives the free memory that the allocator keeps back to the system, once, two seconds after the
// first call (from the main loop; calls before then are the same one). For the end of work that
// needed far more memory than what follows it, such as a parallel Auto Apply batch: its workers'
// pages, screenshots and messages are freed when the batch is over, and under the policy above
// the process would keep that footprint until it exits.
void returnFreedMemorySoon();

}  // namespace tavix
