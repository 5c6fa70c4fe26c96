// Whose turn it is to read a TCP socket for its receiver: the socket's
// receive thread, or a caller that reads its own reply in the thread's
// stead. Every change of reader happens here, under one lock; the reads
// themselves happen outside it, by whoever holds the turn.
#pragma once

#include <condition_variable>
#include <mutex>

class ReadingTurn {
 public:
  enum class Reader {
    kThread,  // the receive thread reads (or waits for data to read)
    kParked,  // nobody reads: a caller gave reading back and the thread
              // stands aside until it next looks
    kCaller,  // a caller reads; the thread stands aside
    kEnded,   // reception ended and the receiver was told: nobody reads
  };

  // The thread's side. Takes the turn for one read when no caller holds it
  // (waitForCaller: first waits until the caller gives it back or ends
  // reception) and gives the reader found: kThread or kParked, the thread
  // now reads (kParked: back from callers) until HandOn or End; kCaller or
  // kEnded, it does not.
  Reader TakeForThread(bool waitForCaller);
  // The thread's read and what followed from it are over.
  void HandOn();

  // The caller's side. Waits for a read of the thread in progress, then
  // takes the turn; the reader found: kThread or kParked, the caller now
  // reads until GiveBack or End; kCaller (another caller reads) or kEnded,
  // it does not.
  Reader TakeForCaller();
  // The caller gives reading back; the thread takes it at its next look.
  void GiveBack();

  // Whoever holds the turn ended reception (and told the receiver).
  void End();
  // A new receive thread reads from the start, unless a caller still
  // holds the turn.
  void Restart();

  Reader Now() const;
  // Threads blocked in a Take (for tests).
  int Waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Reader reader_ = Reader::kThread;
  bool threadReads_ = false;  // the thread holds the turn for a read
  int waiting_ = 0;
};
