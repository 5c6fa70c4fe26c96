/*
 * Passes the right to read between one receive thread and its callers, using two facts kept under
 * one mutex: reader_ says who holds the turn, threadReads_ whether a read of the thread is still
 * running. Both sides sleep on the same condition variable, so a wake-up goes to all waiters and
 * each checks its own condition again.
 */
#include "tools_src/readingturn.h"

namespace {

// Nobody reads, or the thread between its reads.
bool takeable(ReadingTurn::Reader r) { return r == ReadingTurn::Reader::kThread || r == ReadingTurn::Reader::kParked; }

}  // namespace

ReadingTurn::Reader ReadingTurn::TakeForThread(bool waitForCaller) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (waitForCaller && reader_ == Reader::kCaller) {
    ++waiting_;
    changed_.wait(lock, [this] { return reader_ != Reader::kCaller; });
    --waiting_;
  }
  const Reader found = reader_;
  if (takeable(found)) {
    reader_ = Reader::kThread;
    threadReads_ = true;
  }
  return found;
}

ReadingTurn::Reader ReadingTurn::TakeForCaller() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (threadReads_) {
    ++waiting_;
    // reader_ stays kThread between the thread's reads, so only threadReads_ tells whether one is
    // running. End clears it too, and the waiter then finds kEnded.
    changed_.wait(lock, [this] { return !threadReads_; });
    --waiting_;
  }
  const Reader found = reader_;
  if (takeable(found)) reader_ = Reader::kCaller;
  return found;
}

void ReadingTurn::HandOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  threadReads_ = false;
  if (waiting_ > 0) changed_.notify_all();
}

void ReadingTurn::GiveBack() {
  std::unique_lock<std::mutex> lock(mutex_);
  // After End the state is kEnded, and a late GiveBack must not turn it into kParked.
  if (reader_ != Reader::kCaller) return;
  reader_ = Reader::kParked;
  if (waiting_ > 0) changed_.notify_all();
}

void ReadingTurn::End() {
  std::unique_lock<std::mutex> lock(mutex_);
  reader_ = Reader::kEnded;
  threadReads_ = false;
  if (waiting_ > 0) changed_.notify_all();
}

void ReadingTurn::Restart() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A caller still holding keeps reading; the new thread finds it there.
  if (reader_ != Reader::kCaller) reader_ = Reader::kThread;
  threadReads_ = false;
}

ReadingTurn::Reader ReadingTurn::Now() const {
  std::unique_lock<std::mutex> lock(mutex_);
  return reader_;
}

int ReadingTurn::Waiting() const {
  std::unique_lock<std::mutex> lock(mutex_);
  return waiting_;
}
