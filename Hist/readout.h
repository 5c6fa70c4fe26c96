// A read that a page's or a chart's reader has out on a controller's runtime.
// While one lives, no other reader of its kind starts a read on that
// runtime: the reads left behind by pages and charts that have gone never
// queue up on a controller that does not answer (a remote runtime serves one
// request at a time, each up to its time-out), so at most one read of each
// kind waits there and calls from the window are not held behind a backlog.
#pragma once

#include <functional>
#include <memory>

class ControllerRT;

enum class ReadKind : int { PageValues, ChartPoll, ChartHistory };

class ReadOut {
 public:
  // Waits, on the reader's own thread, until no read of the kind is out on
  // the runtime, and marks one out. Empty when giveUp holds (the reader's
  // owner has gone: the read is not wanted any more); it is asked before
  // the runtime is taken and every few tens of milliseconds while the wait
  // lasts.
  static std::unique_ptr<ReadOut> Take(const ControllerRT* runtime, ReadKind kind,
                                       const std::function<bool()>& giveUp);
  // The read is over: the next reader of the kind may start.
  ~ReadOut();
  ReadOut(const ReadOut&) = delete;
  ReadOut& operator=(const ReadOut&) = delete;

 private:
  ReadOut(const ControllerRT* runtime, ReadKind kind) : runtime_(runtime), kind_(kind) {}
  const ControllerRT* runtime_;  // a key only: the reader holds the runtime while the read is out
  ReadKind kind_;
};
