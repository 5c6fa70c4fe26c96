#include "tolvik/lineturns.h"

#include <algorithm>
#include <chrono>

#include "qvtoolslib/clock.h"

namespace {

// How often a waiting relay looks at the clock and at its client: the clock
// may be a test's, which wakes nobody.
constexpr auto kLookEvery = std::chrono::milliseconds(20);

}  // namespace

uint64_t LineTurns::enqueue() {
  const uint64_t ticket = nextTicket_++;
  queue_.push_back(ticket);
  return ticket;
}

void LineTurns::take() {
  queue_.pop_front();
  held_ = true;
}

void LineTurns::leave(uint64_t ticket) {
  queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
  changed_.notify_all();
}

void LineTurns::lock() {
  std::unique_lock<std::mutex> g(mutex_);
  const uint64_t ticket = enqueue();
  changed_.wait(g, [&] { return myTurn(ticket); });
  take();
}

void LineTurns::unlock() {
  std::lock_guard<std::mutex> g(mutex_);
  held_ = false;
  changed_.notify_all();
}

bool LineTurns::lockWithin(int64_t latestMs, const std::function<bool()>& wanted) {
  std::unique_lock<std::mutex> g(mutex_);
  const uint64_t ticket = enqueue();
  for (;;) {
    // Past its time or without its client it never takes the line, even
    // when its turn has come.
    g.unlock();
    const bool goOn = theClock().MonotonicMs() <= latestMs && (!wanted || wanted());
    g.lock();
    if (!goOn) {
      leave(ticket);
      return false;
    }
    if (myTurn(ticket)) {
      take();
      return true;
    }
    changed_.wait_for(g, kLookEvery);
  }
}

int32_t LineTurns::Waiting() {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int32_t>(queue_.size());
}
