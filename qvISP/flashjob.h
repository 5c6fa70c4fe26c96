// FlashJob: the firmware loader's flashing job without its window. One HEX
// file goes into every device of the address list, one device after the
// other, each through the steps of FlashStep, one step a timer tick of the
// window, each run by its stepper of one table; a failing step is tried
// five times, the pages are written by the page writer on its own thread,
// and a summary ends the job.
//
// The page writer reports through the job (its AsyncProgressMonitor):
// each report is stored and announced to the window by a posted
// FlashReport, and the job acts on it when the window hands it back on its
// own thread. Log lines and window texts are only ever made there.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/asyncprogress.h"
#include "qvISP/asyncflasher.h"
#include "qvISP/ispmodels.h"
#include "runtime/flashexchange.h"

class DevISPintf;
class DlgParent;
class HexFileReader;
class qvNet;

// The steps of one device, in order. Retries used up, a skipped device and
// the end of programming lead to kNextDevice; it starts the next device at
// kModel or ends the job.
enum class FlashStep : int32_t {
  kModel = 0,         // the hardware model and revision
  kInterface,         // the device's ISP interface and its page writer
  kFileCheck,         // the HEX file suits the model, or the engineer decides
  kIspMode,           // into the boot loader
  kErase,             // the erase and its settle pause
  kStartProgramming,  // no action
  kPages,             // the page writer runs; its reports move the step on
  kEnd,               // the end of programming
  kNextDevice,
};

// The page writer's reports, as the job announces them to its window.
enum class FlashReport : int32_t {
  kProgress = 0,  // a page went
  kError,         // the writer gave up or was stopped
  kComplete,      // every page went
  kNote,          // a page is retried
};

// What the job asks of its window.
class FlashJobHost {
 public:
  virtual ~FlashJobHost() = default;
  virtual void showStatus(const char* text) = 0;
  virtual void showBar(int32_t percent) = 0;
  // The model mismatch question: 0 continue, 1 skip the device, 2 stop.
  virtual int32_t askMismatch(const char* text) = 0;
  // The HEX file cannot go into this device: the text where the window
  // shows a HEX file that does not load; returns once the user closed it.
  virtual void showFileRefusal(const char* text) = 0;
  // Announces the report to the window's thread; called from the page
  // writer's thread.
  virtual void post(FlashReport report) = 0;
  // Blocks the window's thread for ms.
  virtual void pause(int32_t ms) = 0;
  // The summary has been logged: the window closes.
  virtual void finished() = 0;
};

// The job's pauses, in ms.
struct FlashTiming {
  int32_t stepRetry = 800;
  int32_t eraseSettle = 3000;
  int32_t pageRetry = kFlashPageRetryMs;
};

struct FlashJobSetup {
  qvNet* net = nullptr;             // not owned
  HexFileReader* reader = nullptr;  // not owned
  const IspOem* oem = nullptr;      // not owned
  DlgParent* logger = nullptr;      // not owned
  std::string hexPath;
  std::string addressText;
  FlashTiming timing;
};

// The summary line of s successful, k skipped and f failed devices.
std::string flashSummaryText(int32_t successful, int32_t skipped, int32_t failed);

class FlashJob : public AsyncProgressMonitor {
 public:
  FlashJob(FlashJobSetup setup, FlashJobHost* host);
  ~FlashJob() override;
  FlashJob(const FlashJob&) = delete;
  FlashJob& operator=(const FlashJob&) = delete;

  // One timer tick.
  void tick();
  // A report of the page writer, handed back on the window's thread.
  void message(FlashReport report);
  // "Stop": the current device fails, the rest are skipped, the summary.
  void stop();
  // The window goes: the page writer is stopped and joined (its last
  // report is logged here), the ISP interface released, the net closed.
  // Nothing is posted to the window after this.
  void close();

  FlashStep step() const { return step_; }
  int32_t successful() const { return successful_; }
  int32_t skipped() const { return skipped_; }
  int32_t failed() const { return failed_; }
  bool done() const { return done_; }

  // AsyncProgressMonitor, called by the page writer's thread.
  void progress(int32_t done, int32_t total) override;
  void error(const char* text, int32_t page, int32_t pages) override;
  void complete() override;
  void note(const char* text, int32_t page, int32_t pages) override;

 private:
  struct Report {
    int32_t done = 0, pages = 0;
    bool errorPending = false;
    std::string errorText, noteText;
    int32_t errorPage = 0, notePage = 0, notePages = 0;
  };

  // The steppers of the steps (flashjob.cpp): each step's texts and run.
  struct Stepper {
    FlashStep step;
    const char* failure;  // the step's failure, logged before the error
    const char* success;  // logged when it succeeds after failed attempts
    void (FlashJob::*run)();
  };
  static const Stepper kSteppers[];
  static const Stepper& stepper(FlashStep step);

  int32_t address() const { return addresses_[static_cast<size_t>(position_)]; }
  void announce(FlashReport report);
  void startDevice();
  void runStep() { (this->*stepper(step_).run)(); }
  void readModel();
  void createFlasher();
  void checkFile();
  void setIspMode();
  void erase();
  void startProgramming() { moveTo(FlashStep::kPages); }
  void startPages();
  void endFlashing();
  void nextDevice();
  // On to step next with no failed attempts.
  void moveTo(FlashStep next);
  void succeed(FlashStep next);
  void retry(const std::string& error);
  // The step's failure line, logged and shown.
  void showFailure(const std::string& error);
  // The device counts as failed; the job goes on with the next one.
  void deviceFailed();
  void summary();
  // The page writer's reports.
  void showProgress();
  void showNote(const Report& r);
  void showPagesBar();
  void pagesFailed(const Report& r);
  void pagesComplete(const Report& r);
  void logPendingError();

  FlashJobSetup setup_;
  FlashJobHost* host_;
  std::vector<int32_t> addresses_;
  int32_t position_ = 0;
  FlashStep step_ = FlashStep::kModel;
  // The step's failed attempts: five in a row fail the device.
  FlashAttempts attempts_;
  int32_t successful_ = 0, skipped_ = 0, failed_ = 0;
  int32_t model_ = 0;
  int32_t revision_ = 0;
  bool busy_ = false;
  bool started_ = false;
  // An image the boot loader cannot reach has been shown to the user.
  bool refusalShown_ = false;
  bool done_ = false;
  int32_t shownDone_ = 0, shownPages_ = 0;
  std::unique_ptr<DevISPintf> isp_;
  std::unique_ptr<AsyncFlasher> writer_;

  std::mutex reportMutex_;
  Report report_;
  bool closing_ = false;  // under reportMutex_
};
