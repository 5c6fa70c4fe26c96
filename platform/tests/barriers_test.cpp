// The pair of barriers of a handshake: each side stores its flag, passes
// its barrier and reads the other's flag; at least one of the two must see
// the other's store, before the process-wide form is registered, while the
// registration is under way on its thread and after it.
#include <gtest/gtest.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/barriers.h"

namespace {

bool kernelOffersIt() {
  const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0;
}

// Rounds of the store-then-load handshake, the often side on a thread of
// its own; the rounds in which neither side saw the other.
int roundsBothMissed(int rounds) {
  std::atomic<int> round{0}, done{0};
  std::atomic<int> often{0}, seldom{0};
  int oftenSaw = 0;  // read once the round is done
  int missed = 0;
  std::thread oftenSide([&] {
    for (int r = 1; r <= rounds; ++r) {
      while (round.load(std::memory_order_acquire) != r) platform::cpuRelax();
      often.store(r, std::memory_order_relaxed);
      platform::lightBarrier();
      oftenSaw = seldom.load(std::memory_order_relaxed);
      done.store(r, std::memory_order_release);
    }
  });
  for (int r = 1; r <= rounds; ++r) {
    round.store(r, std::memory_order_release);
    seldom.store(r, std::memory_order_relaxed);
    platform::heavyBarrier();
    const int seldomSaw = often.load(std::memory_order_relaxed);
    while (done.load(std::memory_order_acquire) != r) platform::cpuRelax();
    if (seldomSaw != r && oftenSaw != r) ++missed;
  }
  oftenSide.join();
  return missed;
}

// Without the barriers some rounds of this many miss.
constexpr int kRounds = 20000;

TEST(Barriers, OneSideAlwaysSeesTheOtherAsTheProcessWideFormComes) {
  EXPECT_EQ(roundsBothMissed(kRounds), 0);  // not registered yet: full fences
  platform::registerProcessWideBarriersAside();
  EXPECT_EQ(roundsBothMissed(kRounds), 0);  // the registration under way
  if (!kernelOffersIt()) GTEST_SKIP() << "the kernel offers no process-wide barrier";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!platform::processWideBarriers() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(platform::processWideBarriers());
  EXPECT_EQ(roundsBothMissed(kRounds), 0);  // the often side's compiler barrier only
}

}  // namespace
