// The forwarders of transfer reports: a cleared target receives nothing,
// a report under way finishes before the clear returns, and a job's
// forwarder is not handed out again while the job may still report. The
// threaded cases run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Quorvel/xfer/asyncprogress_impl.h"
#include "mainform/mainform.h"
#include "testing/fakes/xfer/xferfakes.h"

namespace {

// A form's side of the monitor: it counts what reached it and notices a
// report that comes after it was told it is gone.
class FormStandIn : public AsyncProgressMonitor {
 public:
  std::atomic<int> progresses{0}, errors{0}, completes{0};
  std::atomic<bool> gone{false};
  std::atomic<int> afterGone{0};
  void progress(int32_t, int32_t) override { tick(progresses); }
  void error(const char*, int32_t, int32_t) override { tick(errors); }
  void complete() override { tick(completes); }

 private:
  void tick(std::atomic<int>& n) {
    if (gone.load()) afterGone.fetch_add(1);
    n.fetch_add(1);
  }
};

}  // namespace

TEST(ProgressForwarder, ForwardsToItsTargetOnly) {
  AsyncProgressMonitorImpl f;
  FormStandIn form;
  f.progress(1, 2);  // no target: dropped
  f.setMonitor(&form);
  f.progress(1, 2);
  f.error("x", 1, 2);
  f.complete();
  f.note("ignored", 1, 2);
  f.setMonitor(nullptr);
  f.complete();
  EXPECT_EQ(form.progresses.load(), 1);
  EXPECT_EQ(form.errors.load(), 1);
  EXPECT_EQ(form.completes.load(), 1);
}

// Forms open and close while a worker reports through theProgressMonitor:
// no report reaches a form after its clear returned.
TEST(ProgressForwarder, FormsComeAndGoWhileAWorkerReports) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    int32_t page = 0;
    while (!stop.load()) theProgressMonitor.progress(++page, 1000);
    theProgressMonitor.complete();
  });
  int late = 0, reached = 0;
  for (int i = 0; i < 200; ++i) {
    auto form = std::make_unique<FormStandIn>();
    theProgressMonitor.setMonitor(form.get());
    std::this_thread::yield();
    theProgressMonitor.setMonitor(nullptr);
    form->gone.store(true);
    late += form->afterGone.load();
    reached += form->progresses.load();
  }
  stop.store(true);
  worker.join();
  EXPECT_EQ(late, 0);
  EXPECT_GE(reached, 0);
}

TEST(JobMonitors, AForwarderWhoseJobRunsIsNotHandedOutAgain) {
  FormStandIn first, second;
  JobMonitor* a = leaseJobMonitor(&first);
  a->jobStarted();
  returnJobMonitor(a);  // the form closed while its job runs
  JobMonitor* b = leaseJobMonitor(&second);
  EXPECT_NE(a, b);
  a->progress(3, 4);  // the old job's late report
  a->complete();
  EXPECT_EQ(first.progresses.load(), 0);
  EXPECT_EQ(second.progresses.load(), 0);
  returnJobMonitor(b);
  // Both are free now: the pool does not grow for the next two.
  const int size = jobMonitorPoolSize();
  JobMonitor* c = leaseJobMonitor(&first);
  JobMonitor* d = leaseJobMonitor(&second);
  EXPECT_EQ(jobMonitorPoolSize(), size);
  c->jobStarted();
  c->jobRefused();
  EXPECT_FALSE(c->jobRunning());
  returnJobMonitor(c);
  returnJobMonitor(d);
}

TEST(JobMonitors, AJobReportingWhileItsFormGoesIsClean) {
  for (int round = 0; round < 50; ++round) {
    auto form = std::make_unique<FormStandIn>();
    JobMonitor* m = leaseJobMonitor(form.get());
    m->jobStarted();
    std::thread job([m] {
      for (int i = 0; i < 50; ++i) m->progress(i, 50);
      m->complete();
    });
    returnJobMonitor(m);
    form->gone.store(true);
    EXPECT_EQ(form->afterGone.load(), 0);
    job.join();
    EXPECT_EQ(form->afterGone.load(), 0);
  }
}

TEST(CallWithSync, ARuntimeThatStaysOutOfSyncIsCalledFourTimesAtMost) {
  ResyncingMainForm main;
  MainFormScope scope(&main);
  int calls = 0;
  const RTStatus s = callWithSync(DefCord(), nullptr, [&] {
    ++calls;
    return statusOf(kRtProgramNotSynced, "program out of sync");
  });
  EXPECT_EQ(calls, 1 + kMostResyncs);
  EXPECT_EQ(s.code, kRtProgramNotSynced);
  int later = 0;
  const RTStatus ok = callWithSync(DefCord(), nullptr, [&] {
    return ++later == 1 ? statusOf(kRtDeviceNotSynced, "stale") : rtStatusOk;
  });
  EXPECT_TRUE(ok.IsOk());
  EXPECT_EQ(later, 2);
}

TEST(CallWithSync, WithoutAMainWindowTheCallIsMadeOnce) {
  int calls = 0;
  callWithSync(DefCord(), nullptr, [&] {
    ++calls;
    return statusOf(kRtCommNotSynced, "comm");
  });
  EXPECT_EQ(calls, 1);
}

// A form that closes gives its transfer up: the runtime's thread sees the
// forwarder cancelled at its next check; the next lease starts afresh.
TEST(JobMonitors, AGivenUpTransferSeesTheCancelAndTheNextLeaseStartsClean) {
  for (int round = 0; round < 20; ++round) {
    auto form = std::make_unique<FormStandIn>();
    JobMonitor* m = leaseJobMonitor(form.get());
    m->jobStarted();
    std::thread job([m] {
      // Page after page until the form gives the transfer up.
      int32_t page = 0;
      while (!m->cancelled()) {
        m->progress(++page, 0);
        std::this_thread::yield();
      }
      m->error("transfer cancelled", page, 0);
    });
    m->cancel();
    returnJobMonitor(m);
    form.reset();
    job.join();
    JobMonitor* next = leaseJobMonitor(nullptr);
    EXPECT_FALSE(next->cancelled());
    returnJobMonitor(next);
  }
}
