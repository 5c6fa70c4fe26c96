// Turns on one transport: one transaction at a time, in the order they were
// asked for. A relayed request of the server gateway waits only as long as
// its answer can still reach its client, and leaves the queue as soon as
// its client has gone, so that nothing it asked ever holds the line.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class LineTurns {
 public:
  // Waits for the turn however long it takes (the pages, a change of
  // settings). With lock and unlock it serves std::lock_guard.
  void lock();
  void unlock();
  // Waits for the turn while the program's clock has not passed latestMs and
  // wanted() holds; false, holding nothing, once either fails first.
  bool lockWithin(int64_t latestMs, const std::function<bool()>& wanted);
  // Requests waiting for their turn (for tests).
  int32_t Waiting();

 private:
  // Queues a ticket; the caller holds the mutex.
  uint64_t enqueue();
  bool myTurn(uint64_t ticket) const { return !held_ && !queue_.empty() && queue_.front() == ticket; }
  void take();
  void leave(uint64_t ticket);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint64_t> queue_;
  uint64_t nextTicket_ = 0;
  bool held_ = false;
};
