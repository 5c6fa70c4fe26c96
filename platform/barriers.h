// A pair of memory barriers for two sides of a handshake where one side runs
// often and the other seldom: a poster that publishes a record and then
// reads whether the reader sleeps, and a reader that says it will sleep and
// then looks for records once more. Each side's store must be seen before
// its own later load, on both sides; once the process is registered for it,
// the often side pays only a compiler barrier and the seldom side makes
// every thread of the process pass a full barrier (Linux membarrier).
// Until then, and where the kernel offers no such call, both are full
// fences. Also the pause of a thread that spins on such a handshake.
#pragma once

#include <atomic>

namespace platform {

namespace barriers_detail {
// Set once the kernel took the registration; never cleared.
inline std::atomic<bool> registered{false};
}  // namespace barriers_detail

// Registers the process for the seldom side's process-wide form, once, on
// a thread of its own: in a process that already runs threads the kernel
// holds the registering thread for a grace period (tens of milliseconds),
// which no caller should wait for. Returns at once.
void registerProcessWideBarriersAside();

// Whether the registration is done: the often side reads it at every barrier.
inline bool processWideBarriers() { return barriers_detail::registered.load(std::memory_order_acquire); }

// A full fence, as a locked step on a word of its own (a form that
// ThreadSanitizer follows, unlike a bare fence). The word has its cache
// line to itself: the step writes it, and flags that posting threads read
// with every record (the registration above) must not lose their line to it.
inline void fullFence() {
  struct alignas(64) Word {
    std::atomic<int> value{0};
  };
  static Word word;
  word.value.fetch_add(0, std::memory_order_seq_cst);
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
