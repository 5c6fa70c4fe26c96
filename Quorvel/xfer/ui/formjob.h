// The worker of a transfer form: one runtime call on a thread of its own,
// so that the form stays responsive while the call blocks. It is stopped
// cooperatively (CThread::Stop waits for the call to return); no form
// terminates it. A form that closes before its call returns abandons the
// job: a call still running then ends on its own thread, which keeps the
// job alive until it has.
#pragma once

#include <functional>
#include <utility>

#include "qvtoolslib/threads.h"

class FormJob : public CThread {
 public:
  explicit FormJob(std::function<void()> work) : work_(std::move(work)) {}
  ~FormJob() override { Stop(); }
  bool Step() override {
    work_();
    return false;
  }
  // Runs the work once more (after the last run ended).
  bool Run() {
    Stop();
    return Start(nullptr, 0);
  }
  // Waits up to waitMs for the work to end and gives the job up; the job
  // must not be touched afterwards. The work must then reach nothing of the
  // form that started it.
  void Abandon(int waitMs) {
    SetStopTimeOut(waitMs);
    Stop();
    Release();
  }
  // Gives the job up without stopping it: a run started is carried out to
  // its end on its own thread, which then deletes the job. The work must
  // reach nothing of the form.
  void Leave() { Release(); }

 private:
  std::function<void()> work_;
};
