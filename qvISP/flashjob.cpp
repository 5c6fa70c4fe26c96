/*
 * Drives a list of devices through the flashing steps. Each tick looks up the current step in
 * kSteppers and runs its function, which picks the step the next tick will run. The page step
 * differs: the writer's thread stores reports in report_ under reportMutex_ and posts them, and
 * message acts on them on the window's thread and leaves the step. position_ selects the device
 * for address(), and nextDevice either restarts the steps for the following address or ends the
 * job with the summary.
 */
#include "qvISP/flashjob.h"

#include <cstdarg>
#include <iterator>
#include <memory>

#include "model/devmodels.h"
#include "model/devrecords.h"
#include "qvISP/isplog.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"
#include "runtime/devcommands.h"
#include "runtime/devisp.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"

namespace {

constexpr int32_t kStepAttempts = 5;
// Identification byte 9: the hardware revision.
constexpr int kRevisionShift = 8;
// Without an identification the model register decides, less this bit.
constexpr uint16_t kModelTopBit = 0x80;
// The answers of the mismatch question (2 stops the job).
constexpr int32_t kAnswerContinue = 0;
constexpr int32_t kAnswerSkip = 1;
// The end of programming words the step after it too.
constexpr const char* kEndFailure = "Failed to end falshing";
constexpr const char* kEndSuccess = "Flashing successful";

// The attribute makes the compiler check the arguments against the format: 1 is the format's
// position, 2 that of the first value.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vformatToBuffer(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

// Zero counts are left out, except that a run without failures always names its successes. With
// s=3, k=0, f=1 the text is "3 successful, 1 failed"; with s=0, k=2, f=0 it is "0 successful, 2
// skipped".
std::string flashSummaryText(int32_t s, int32_t k, int32_t f) {
  if (f == 0 && k == 0) return formatted("Flashing completed: %d successful", s);
  if (f == 0) return formatted("Flashing completed: %d successful, %d skipped", s, k);
  if (k == 0 && s == 0) return formatted("Flashing completed: %d failed", f);
  if (k == 0) return formatted("Flashing completed: %d successful, %d failed", s, f);
  if (s == 0) return formatted("Flashing completed: %d skipped, %d failed", k, f);
  return formatted("Flashing completed: %d successful, %d skipped, %d failed", s, k, f);
}

// Rows are found by their step value, not by position, but the last row must stay kNextDevice
// because stepper falls back on it.
const FlashJob::Stepper FlashJob::kSteppers[] = {
    {FlashStep::kModel, "Failed to get hw model", "Get hw model successful", &FlashJob::readModel},
    {FlashStep::kInterface, "Create Flasher failed", "Create Flasher failed successful", &FlashJob::createFlasher},
    {FlashStep::kFileCheck, "Hex Device miss-match", "Check hex and device successful", &FlashJob::checkFile},
    {FlashStep::kIspMode, "Failed to start ISP mode", "Set ISP mode successful", &FlashJob::setIspMode},
    {FlashStep::kErase, "Error while erasing flash", "Erase flash successful", &FlashJob::erase},
    {FlashStep::kStartProgramming, "Failed to start programming", "Start prog mode successful",
     &FlashJob::startProgramming},
    {FlashStep::kPages, "Failed to send line", "Sent line successful", &FlashJob::startPages},
    {FlashStep::kEnd, kEndFailure, kEndSuccess, &FlashJob::endFlashing},
    {FlashStep::kNextDevice, kEndFailure, kEndSuccess, &FlashJob::nextDevice},
};

const FlashJob::Stepper& FlashJob::stepper(FlashStep step) {
  for (const Stepper& s : kSteppers) {
    if (s.step == step) return s;
  }
  // A step without a row gets nextDevice, so the job moves on instead of calling through a null
  // pointer.
  return kSteppers[std::size(kSteppers) - 1];
}

// attempts_ reads its pauses from the member setup_, since the parameter has been moved from by
// then; setup_ must therefore stay declared before attempts_. The policy's pause calls back into
// the host, which has to outlive the job.
FlashJob::FlashJob(FlashJobSetup setup, FlashJobHost* host)
    : setup_(std::move(setup)), host_(host),
      attempts_(FlashPolicy{kStepAttempts, setup_.timing.stepRetry, setup_.timing.eraseSettle,
                            [host](int32_t ms) { host->pause(ms); }}) {
  splitToList(addresses_, setup_.addressText.c_str());
  startDevice();
}

FlashJob::~FlashJob() { close(); }

// closing_ is set under the lock, so a report either posts before it or not at all. The lock is
// released before the join because the writer's last report takes the same mutex, and holding it
// here would deadlock. A second call, such as the destructor's after an explicit close, returns at
// once.
void FlashJob::close() {
  {
    std::lock_guard<std::mutex> lock(reportMutex_);
    if (closing_) return;
    closing_ = true;
  }
  writer_.reset();  // joined: its last report is in report_
  logPendingError();
  // Released only after the writer is gone, because the writer's thread uses this interface.
  isp_.reset();
  if (setup_.net != nullptr) setup_.net->Close();
}

void FlashJob::startDevice() {
  moveTo(FlashStep::kModel);
  started_ = false;
  // Every device is identified afresh: a failed identification must not
  // borrow the revision of the device before it.
  revision_ = 0;
  model_ = 0;
  shownDone_ = shownPages_ = 0;
}

// An empty address list finishes without a summary, and this check must come before any step runs,
// as address() indexes the list unchecked. busy_ is set while a host dialog is open, so a tick
// arriving then does not run the same step again.
void FlashJob::tick() {
  if (done_) return;
  if (addresses_.empty()) {
    done_ = true;
    host_->finished();
    return;
  }
  attempts_.WaitToRetry();
  if (busy_) return;
  runStep();
}

void FlashJob::moveTo(FlashStep next) {
  step_ = next;
  attempts_.Reset();
}

// The failure count and the step's text are read before moveTo, which resets the one and changes
// the other.
void FlashJob::succeed(FlashStep next) {
  if (attempts_.Failures() > 0) setup_.logger->log(kIspLogInfo, "Device(%d): %s", address(), stepper(step_).success);
  moveTo(next);
}

// Only the first failure of a step is logged in full and shown; later ones add just the retry
// line. The test has to precede Judge, which counts this attempt. Without a give-up the step stays
// as it is, and a later tick runs it again.
void FlashJob::retry(const std::string& error) {
  if (attempts_.Failures() == 0) showFailure(error);
  setup_.logger->log(kIspLogInfo, "\tRetrying...");
  if (attempts_.Judge(false) == FlashTry::kGiveUp) deviceFailed();
}

void FlashJob::showFailure(const std::string& error) {
  const std::string line =
      step_ == FlashStep::kPages
          ? setup_.logger->log(kIspLogError, "Device(%d): Flashing Line:(%d) %s", address(), shownDone_ + 1,
                               error.c_str())
          : setup_.logger->log(kIspLogError, "Device(%d): %s: %s", address(), stepper(step_).failure, error.c_str());
  host_->showStatus(line.c_str());
}

// position_ is left alone here and moves on in nextDevice, so log lines made before that still
// name the failed device.
void FlashJob::deviceFailed() {
  ++failed_;
  setup_.logger->log(kIspLogError, "Device(%d) Flashing FAILED", address());
  moveTo(FlashStep::kNextDevice);
}

// The loader words the register's failures itself and, without an
// identification, takes the register's value with its top bit cleared.
void FlashJob::readModel() {
  ModelRead read;
  if (!readModelAndIdent(setup_.net, address(), read)) {
    if (read.reg.refused)
      retry(formatted("Read Model error: bad response, Modbus ExceptionCode:%d( %s )", read.reg.exceptionCode,
                      modbusExceptionName(read.reg.exceptionCode)));
    else
      retry(formatted("Read Model error: %s", read.reg.text.c_str()));
    return;
  }
  if (read.identified) {
    model_ = devTypeOfModel(read.ident.model);
    // Byte 1 of the stamp is taken: a stamp of 0x0612 gives revision 6.
    revision_ = static_cast<int32_t>((read.ident.stamp >> kRevisionShift) & 0xFF);
  } else {
    // The revision keeps what startDevice gave it.
    model_ = devTypeOfModel(read.reg.value & ~kModelTopBit);
  }
  succeed(FlashStep::kInterface);
}

void FlashJob::createFlasher() {
  writer_.reset();  // it uses the interface replaced next
  isp_.reset();
  const int32_t variant = ispVariantOfModel(model_);
  // An image whose pages this device's boot loader cannot name is refused
  // before the device enters it (nothing erased, nothing written), and at
  // once: trying again cannot change the answer. The user hears of it as of
  // a file that does not load, once a run (every such device gets the same
  // text; the log names each); the ticks wait meanwhile.
  const std::string refusal = setup_.reader != nullptr ? hexFlashRefusal(*setup_.reader, variant) : std::string();
  // A refusal skips retry and fails the device directly. Without a reader the text is empty and
  // the step goes on.
  if (!refusal.empty()) {
    showFailure(refusal);
    if (!refusalShown_) {
      refusalShown_ = true;
      busy_ = true;
      host_->showFileRefusal(refusal.c_str());
      busy_ = false;
    }
    deviceFailed();
    return;
  }
  isp_.reset(CreateDevISPintf(variant, setup_.net, address()));
  writer_.reset(newAsyncFlasher(isp_.get(), setup_.reader, setup_.timing.pageRetry));
  succeed(FlashStep::kFileCheck);
}

// A suitable file passes without a question. Otherwise the answer decides, and an answer other
// than continue or skip stops the whole job. The warning is logged after the dialog closes,
// whatever the answer was.
void FlashJob::checkFile() {
  const std::string& name = ispModelName(*setup_.oem, model_);
  if (hexFileSuits(setup_.hexPath.c_str(), ispSearchText(*setup_.oem, model_), model_, revision_)) {
    succeed(FlashStep::kIspMode);
    return;
  }
  busy_ = true;
  const std::string question =
      formatted("The HEX file does not correspond to the device model\r\nHEX File:%s\r\nDevice(%d):%s",
                setup_.hexPath.c_str(), address(), name.c_str());
  const int32_t answer = host_->askMismatch(question.c_str());
  const std::string line = setup_.logger->log(kIspLogWarning, "Device(%d): %s: %s", address(),
                                              stepper(FlashStep::kFileCheck).failure, name.c_str());
  host_->showStatus(line.c_str());
  busy_ = false;
  // The steps below are set directly, so the failure count is cleared here as moveTo would do it.
  attempts_.Reset();
  if (answer == kAnswerContinue) {
    setup_.logger->log(kIspLogInfo, "Device(%d): User continued flashing anyway", address());
    step_ = FlashStep::kIspMode;
  } else if (answer == kAnswerSkip) {
    ++skipped_;
    setup_.logger->log(kIspLogInfo, "Device(%d): User skipped device", address());
    step_ = FlashStep::kNextDevice;
  } else {
    stop();
  }
}

void FlashJob::setIspMode() {
  host_->showStatus(formatted("Initializing device(%d)...", address()).c_str());
  const char* error = "";
  if (isp_->SetIspMode(&error)) succeed(FlashStep::kErase);
  else retry(error);
}

void FlashJob::erase() {
  const char* error = "";
  // The policy is handed on because it carries the settle time and the pause function along with
  // the retry settings.
  if (flashErase(*isp_, attempts_.Policy(), &error)) succeed(FlashStep::kStartProgramming);
  else retry(error);
}

// Ticks keep calling this while the pages are written, and started_ turns those calls into no-ops.
// Once the writer runs, pagesComplete or pagesFailed leaves the step; if it does not start,
// started_ is cleared so that a later tick can try again.
void FlashJob::startPages() {
  if (started_) return;
  started_ = true;
  host_->showStatus("");
  host_->showBar(0);
  if (!writer_->Start(this)) {
    started_ = false;
    retry("page writer did not start");
  }
}

// Success is logged every time here, not only after failed attempts. It uses moveTo, as succeed
// would log the same line twice after a retry.
void FlashJob::endFlashing() {
  const char* error = "";
  if (!isp_->SetIspEOF(&error)) {
    retry(error);
    return;
  }
  setup_.logger->log(kIspLogInfo, "Device(%d): %s", address(), stepper(FlashStep::kEnd).success);
  ++successful_;
  moveTo(FlashStep::kNextDevice);
}

void FlashJob::nextDevice() {
  ++position_;
  if (position_ >= static_cast<int32_t>(addresses_.size())) {
    // Steps back to the last device so that address() stays valid after the job ends: with three
    // devices, position 3 becomes 2. close may still log a pending error with it.
    position_ = static_cast<int32_t>(addresses_.size()) - 1;
    summary();
    return;
  }
  startDevice();
}

void FlashJob::stop() {
  if (done_ || addresses_.empty()) return;
  ++failed_;
  // Computed from the totals, which also covers devices skipped earlier. With 5 devices, 2
  // successful and none failed before, the stop gives 1 failed and 2 skipped.
  skipped_ = static_cast<int32_t>(addresses_.size()) - successful_ - failed_;
  setup_.logger->log(kIspLogInfo, "Device(%d): Flashing stopped by user", address());
  summary();
}

void FlashJob::summary() {
  // Set before the host is told, so ticks and reports that arrive during or after finished() do
  // nothing.
  done_ = true;
  setup_.logger->log(kIspLogInfo, "%s", flashSummaryText(successful_, skipped_, failed_).c_str());
  host_->finished();
}

// The page writer's side: store, then announce unless the window is going.
void FlashJob::announce(FlashReport report) {
  // Callers hold reportMutex_. The host's post must therefore only queue the report: calling
  // message from within it would lock the same mutex again.
  if (!closing_) host_->post(report);
}

// Reports share one slot, so a newer one overwrites an older one and a message handled late shows
// the latest counts.
void FlashJob::progress(int32_t done, int32_t total) {
  std::lock_guard<std::mutex> lock(reportMutex_);
  report_.done = done;
  report_.pages = total;
  announce(FlashReport::kProgress);
}

void FlashJob::error(const char* text, int32_t page, int32_t pages) {
  std::lock_guard<std::mutex> lock(reportMutex_);
  // Stays set until logPendingError has logged the text, either from the report's message or from
  // close.
  report_.errorPending = true;
  report_.errorText = text != nullptr ? text : "";
  report_.errorPage = page;
  report_.pages = pages;
  announce(FlashReport::kError);
}

void FlashJob::complete() {
  std::lock_guard<std::mutex> lock(reportMutex_);
  announce(FlashReport::kComplete);
}

void FlashJob::note(const char* text, int32_t page, int32_t pages) {
  std::lock_guard<std::mutex> lock(reportMutex_);
  report_.noteText = text != nullptr ? text : "";
  report_.notePage = page;
  report_.notePages = pages;
  announce(FlashReport::kNote);
}

// The flag is tested and cleared under one lock, so an error is logged once even if both
// pagesFailed and close come here. Logging happens on a copy, outside the lock.
void FlashJob::logPendingError() {
  if (addresses_.empty()) return;
  Report r;
  {
    std::lock_guard<std::mutex> lock(reportMutex_);
    if (!report_.errorPending) return;
    report_.errorPending = false;
    r = report_;
  }
  setup_.logger->log(kIspLogError, "Device(%d): %s on line:(%d)", address(), r.errorText.c_str(), r.errorPage);
}

void FlashJob::showProgress() {
  const int32_t count = static_cast<int32_t>(addresses_.size());
  host_->showStatus(formatted("Flashing Device(%d): %d of %d \nHex File: %s\n %d of %d", address(), position_ + 1,
                              count, hexFileTitle(setup_.hexPath.c_str()).c_str(), shownDone_, shownPages_)
                        .c_str());
  showPagesBar();
}

void FlashJob::showNote(const Report& r) {
  const int32_t count = static_cast<int32_t>(addresses_.size());
  host_->showStatus(formatted("Flashing Device(%d): %d of %d \nHex File: %s\nPage; %d of %d, %s", address(),
                              position_ + 1, count, setup_.hexPath.c_str(), r.notePage, r.notePages, r.noteText.c_str())
                        .c_str());
  showPagesBar();
}

// Before a page total is known the bar stays at 0, which also avoids dividing by zero.
void FlashJob::showPagesBar() { host_->showBar(shownPages_ > 0 ? (shownDone_ + 1) * 100 / shownPages_ : 0); }

// The writer gave up (or was stopped): the device failed, without a retry.
void FlashJob::pagesFailed(const Report& r) {
  // A repeated error message finds nothing pending and returns, so the device is not counted as
  // failed twice.
  if (!r.errorPending) return;
  logPendingError();
  started_ = false;
  ++failed_;
  moveTo(FlashStep::kNextDevice);
}

void FlashJob::pagesComplete(const Report& r) {
  // Ignores a completion that arrives when no page run is active, which would otherwise push
  // another step to kEnd.
  if (!started_) return;
  shownDone_ = shownPages_ = setup_.reader != nullptr ? setup_.reader->GetPageCount() : r.pages;
  showProgress();
  started_ = false;
  moveTo(FlashStep::kEnd);
}

// Copies the report and drops the lock before acting, because pagesFailed locks the mutex again
// through logPendingError. The shown counts are updated first, as the handlers below read them.
void FlashJob::message(FlashReport report) {
  if (done_ || addresses_.empty()) return;
  Report r;
  {
    std::lock_guard<std::mutex> lock(reportMutex_);
    if (closing_) return;
    r = report_;
  }
  shownDone_ = r.done;
  shownPages_ = r.pages;
  switch (report) {
    case FlashReport::kProgress: return showProgress();
    case FlashReport::kError: return pagesFailed(r);
    case FlashReport::kComplete: return pagesComplete(r);
    case FlashReport::kNote: return showNote(r);
  }
}
