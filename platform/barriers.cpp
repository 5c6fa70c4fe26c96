#include "platform/barriers.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace platform {

namespace {

long membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }

// Whether the kernel offers the process-wide barrier at all; asked once.
bool offered() {
  static const bool yes = [] {
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0;
  }();
  return yes;
}

}  // namespace

void registerProcessWideBarriersAside() {
  static std::atomic<bool> asked{false};
  if (asked.exchange(true) || !offered()) return;
  // A seldom side that the kernel refused just before it took the
  // registration ends with a full fence; the barrier passed here makes
  // sure that whatever that side stored first is seen before any often
  // side reads the flag and drops its own fence.
  std::thread([] {
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
        membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) {
      barriers_detail::registered.store(true, std::memory_order_release);
    }
  }).detach();
}

// The kernel refuses the call until the registration is done; the full
// fence then pairs with the often sides' own, which they keep until then.
void heavyBarrier() {
  if (offered() && membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
  fullFence();
}

}  // namespace platform
