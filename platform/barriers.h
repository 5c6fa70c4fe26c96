// A pair of memory barriers for two sides of a handshake where one side runs
// often and the other seldom: a poster that publishes a record and then
// reads whether the reader sleeps, and a reader that says it will sleep and
// then looks for records once more. Each side's store must be seen before
// its own later load, on both sides; the often side then pays only a
// compiler barrier, and the seldom side makes every thread of the process
// pass a full barrier (Linux membarrier). Where the kernel offers no such
// call, both are full fences. Also the pause of a thread that spins on such
// a handshake.
#pragma once

#include <atomic>

namespace platform {

bool registerProcessWideBarriers();

// Whether heavyBarrier reaches every thread of the process; asked once.
inline bool processWideBarriers() {
  static const bool registered = registerProcessWideBarriers();
  return registered;
}

// A full fence, as a locked step on a word of its own (a form that
// ThreadSanitizer follows, unlike a bare fence).
inline void fullFence() {
  static std::atomic<int> word{0};
  word.fetch_add(0, std::memory_order_seq_cst);
}

// The often side, between its store and its later load.
inline void lightBarrier() {
  if (processWideBarriers()) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    fullFence();
  }
}

// The seldom side, between its store and its later load.
void heavyBarrier();

// A spinning thread's breath between two looks at what it waits for: it
// leaves the core's other work the room.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace platform
