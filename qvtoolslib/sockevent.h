// SockEvent: an event that a socket's receive thread can wait on together
// with its socket (poll), backed by an eventfd. Manual-reset events stay set
// until Reset; auto-reset events are consumed by the wait that sees them.
#pragma once

class SockEvent {
 public:
  explicit SockEvent(bool manualReset);
  ~SockEvent();
  SockEvent(const SockEvent&) = delete;
  SockEvent& operator=(const SockEvent&) = delete;

  bool IsValid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Set();
  void Reset();
  // Set now, without consuming it.
  bool IsSet() const;
  // Waits up to ms milliseconds (negative: without limit); true when set.
  bool Wait(int ms);
  // Consumes an auto-reset event that a poll found set; false when another
  // waiter took it first.
  bool Consume();

 private:
  int fd_;
  bool manual_;
};

// Waits up to ms (negative: without limit) for the first of two events;
// 0 or 1 for the one that was set (the first wins a tie), -1 on time-out.
int waitEitherEvent(SockEvent& a, SockEvent& b, int ms);
