#pragma once

namespace tavix {

// Tells the C allocator to keep memory it is given back for the next request instead of returning
// it to the system at once: blocks up to 256 MiB come from the heap (not a mapping of their own that
// is unmapped on free), and the heap's free top is returned only past 1 GiB. A job list of 50,000
// records is decoded into some 250 MB of fresh blocks while the list before it is still held; with
// the allocator's defaults every decoding faulted all of them in afresh (the list's 50 MB array
// alone is mapped and unmapped each time), and on a virtual machine a page fault costs tens of
// microseconds. The cost is that the process keeps its largest footprint until it exits. Call once,
// first thing in main().
void keepFreedMemoryForReuse();

}  // namespace tavix
