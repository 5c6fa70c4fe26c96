// The worker of a transfer form: one runtime call on a thread of its own,
// so that the form stays responsive while the call blocks. It is stopped
// cooperatively (CThread::Stop waits for the call to return); no form
// terminates it.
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

 private:
  std::function<void()> work_;
};
