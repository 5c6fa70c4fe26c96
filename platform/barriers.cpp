#include "platform/barriers.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

long membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }

}  // namespace

bool registerProcessWideBarriers() {
  const long offered = membarrier(MEMBARRIER_CMD_QUERY);
  if (offered < 0 || (offered & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
  return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

void heavyBarrier() {
  if (!processWideBarriers() || membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0) {
    fullFence();
  }
}

}  // namespace platform
