// The re-definition forms: a comm or a whole controller rebuilt in the
// runtime from the project's definition. The runtime call runs on the
// form's worker and reports through a forwarder; a controller is then
// polled on the timer until it reports itself ready. A call the runtime
// refuses without any report shows its text, so the form never waits for
// nothing.
#include <chrono>
#include <thread>

#include "Quorvel/xfer/ui/formjob.h"
#include "Quorvel/xfer/ui/xferdisplay.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs_ids.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

// The first readiness poll comes on the 31st tick after completion, later
// ones every 32nd.
constexpr int32_t kPollQuietTicks = 30;
constexpr int kClosePauseMs = 100;
// A form closed before its call returned waits this long for the call to
// stop; a call that goes on then ends on the worker without the form.
constexpr int kStopWaitMs = 500;

}  // namespace

RedefForm::RedefForm(ControllerRT* runtime, Form* parent)
    : TransferForm(IDD_STARTING_UPLOAD, parent), runtime_(runtime), monitor_(leaseJobMonitor(this)) {
  pages_.store(1);
  ShowItem(IDC_XFER_CLOSE, false);
  showProgress();
}

RedefForm::~RedefForm() {
  finishJob();
  returnJobMonitor(monitor_);
}

void RedefForm::finishJob() {
  link_->stopping.store(true);
  monitor_->cancel();
  {
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->form = nullptr;
  }
  monitor_->setMonitor(nullptr);
  if (job_ != nullptr) job_->Abandon(kStopWaitMs);
  job_ = nullptr;
}

RuntimeRef heldRuntimeOf(ControllerRT* runtime, DefCord cord) {
  RuntimeRef ref = theProject ? theProject->runtimeOfCord(cord) : RuntimeRef();
  return ref.get() == runtime ? ref : RuntimeRef();
}

RuntimeRef RedefForm::heldRuntime(DefCord cord) const { return heldRuntimeOf(runtime_, cord); }

void RedefForm::start() {
  link_->form = this;
  // The worker holds the link, the forwarder (which is never freed) and the
  // call, never the form: it may end after the form has closed.
  job_ = new FormJob([link = link_, monitor = monitor_, call = makeCall()] {
    const RTStatus s = call(monitor, link->stopping);
    if (s.IsOk() || link->reported.load()) return;
    monitor->jobRefused();  // nothing will report through it
    char text[256];
    formatToBuffer(text, sizeof text, "Error:%s", s.text);
    std::lock_guard<std::mutex> hold(link->lock);
    if (link->form != nullptr) link->form->postError(text);
  });
  monitor_->jobStarted();
  job_->Run();
  Show();
}

bool RedefForm::Action(int id) {
  trace(__FILE__, __LINE__, "RedefForm::Action id=%d", id);
  Close();
  return true;
}

void RedefForm::progress(int32_t done, int32_t total) {
  link_->reported.store(true);
  TransferForm::progress(done, total);
}

// Cut to 256 characters, whatever the page count.
void RedefForm::error(const char* text, int32_t page, int32_t pages) {
  link_->reported.store(true);
  char line[256];
  formatToBuffer(line, sizeof line, "Error:%s, Uploading page %d of %d.", text, static_cast<int>(page),
                 static_cast<int>(pages));
  postError(line);
}

void RedefForm::showProgress() {
  const int32_t page = page_.load(), pages = pages_.load();
  if (page != 0 && page == pages) {
    SetText(IDC_XFER_STATUS, "Reconfiguring with new definition ...");
    SetReal(IDC_XFER_PROGRESS, 100);
    ShowItem(IDC_XFER_CLOSE, true);
    return;
  }
  showPages(this, IDC_XFER_STATUS, IDC_XFER_PROGRESS, page, pages, "Starting upload...");
}

void RedefForm::closeAfterPause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kClosePauseMs));
  Close();
}

// ---- the comm ----

SetCommDefImpl::SetCommDefImpl(ControllerRT* runtime, CommDef* comm, Form* parent)
    : RedefForm(runtime, parent), comm_(comm) {
  start();
}

SetCommDefImpl::~SetCommDefImpl() { finishJob(); }

RedefCall SetCommDefImpl::makeCall() {
  DefCord cord;
  comm_->getCord(cord);
  return [runtime = runtime_, held = heldRuntime(cord), comm = comm_, cord](AsyncProgressMonitor* monitor,
                                                                           const std::atomic<bool>&) {
    (void)held;  // kept until the call returns
    return runtime->CommSyncDef(cord, comm, monitor);
  };
}

void SetCommDefImpl::complete() {
  link_->reported.store(true);
  TransferForm::complete();
}

void SetCommDefImpl::completed() {
  succeeded_.store(true);
  page_.store(pages_.load());
  showProgress();
  closeAfterPause();
}

// ---- the controller ----

SetControllerDefImpl::SetControllerDefImpl(ControllerRT* runtime, ControllerDef* controller, bool sync, Form* parent)
    : RedefForm(runtime, parent), controller_(controller), sync_(sync) {
  start();
}

SetControllerDefImpl::~SetControllerDefImpl() { finishJob(); }

RedefCall SetControllerDefImpl::makeCall() {
  DefCord cord;
  controller_->getCord(cord);
  return [runtime = runtime_, held = heldRuntime(cord), controller = controller_, sync = sync_](
             AsyncProgressMonitor* monitor, const std::atomic<bool>&) {
    (void)held;  // kept until the call returns
    return sync ? runtime->SyncDef(controller, monitor) : runtime->SetDef(controller, monitor);
  };
}

// The controller now reconfigures itself: the timer polls its readiness.
void SetControllerDefImpl::complete() {
  link_->reported.store(true);
  pollCounter_.store(1);
}

void SetControllerDefImpl::timer() {
  const int32_t taken = pollCounter_.load();
  if (taken < 0) return;
  pollCounter_.store(taken + 1);
  if (taken <= kPollQuietTicks) return;
  pollCounter_.store(0);
  CtrlStatus status;
  const RTStatus s = runtime_->CtrlGetStatus(status);
  if (s.IsOk()) {
    succeeded_.store(true);
    pollCounter_.store(-1);
    PostUserMsg(kXferComplete, 0);
  } else if (s.code != kRtBusy) {
    pollCounter_.store(-1);
    char text[256];
    formatToBuffer(text, sizeof text, "Error:%s", s.text);
    postError(text);
  }
}

void SetControllerDefImpl::completed() {
  page_.store(pages_.load());
  showProgress();
  closeAfterPause();
}

bool runSetCommDef(ControllerRT* runtime, CommDef* comm, Form* parent) {
  if (runtime == nullptr || comm == nullptr) return false;
  auto* f = new SetCommDefImpl(runtime, comm, parent);
  f->DoModal();
  const bool ok = f->succeeded();
  delete f;
  return ok;
}

bool runSetControllerDef(ControllerRT* runtime, ControllerDef* controller, bool sync, Form* parent) {
  if (runtime == nullptr || controller == nullptr) return false;
  auto* f = new SetControllerDefImpl(runtime, controller, sync, parent);
  f->DoModal();
  const bool ok = f->succeeded();
  delete f;
  return ok;
}
