// The forms of long transfers: firmware flashing of one device (dialog 589),
// program upload to one device (258) or to a list of devices (555), and the
// re-definition of a comm or a controller (258). Each runs modally and
// returns when it closes. The runtime reports through a forwarder
// (asyncprogress_impl.h) that the form detaches from before it goes; a
// report stores its numbers or text in the form and posts user message 0
// (progress), 1 (error) or 2 (complete), and the form updates its controls
// when the message arrives.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Quorvel/xfer/asyncprogress_impl.h"
#include "forms_src/form.h"
#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "model/project_mgr.h"
#include "model/qvhwprog.h"
#include "qvtoolslib/countedptr.h"

class CommDef;
class ControllerDef;
class DeviceDef;
class FormJob;

// Posted message kinds.
enum XferMsg : intptr_t { kXferProgress = 0, kXferError = 1, kXferComplete = 2, kXferQueued = 3 };

// Flashes the firmware image (kept alive by the caller until the call
// returns) into the device; true when the runtime reported completion.
bool runFlashForm(Form* parent, ControllerRT* runtime, DeviceDef* device, const uint8_t* image, int32_t length);

// The single-device upload with its form centred on (x, y); true only when
// the runtime reported the upload complete.
bool uploadProgram(Form* owner, int x, int y, ControllerRT* runtime, DeviceDef* device, const char* comparePassword,
                   const char* imagePassword);

// The owner of a multi-device upload.
class UploadsDlgParent {
 public:
  virtual ~UploadsDlgParent() = default;
  // The device's upload completed.
  virtual void rescanDevice(DeviceDef* device) = 0;
};

// Uploads to each device in turn with the form's top left at (x, y); false
// with the failures in resultText (256 characters) when any failed.
bool runUploadMulti(Form* owner, UploadsDlgParent* parent, int x, int y, ControllerRT* runtime,
                    const std::vector<DeviceDef*>& devices, const char* comparePassword, const char* imagePassword,
                    char* resultText);

// Rebuilds the comm, or the controller (sync: re-synchronise; else
// replace), in the runtime; true when the runtime reported completion (the
// controller: and then reported itself ready).
bool runSetCommDef(ControllerRT* runtime, CommDef* comm, Form* parent);
bool runSetControllerDef(ControllerRT* runtime, ControllerDef* controller, bool sync, Form* parent);

// ---- the forms, for the tests ----

// What the flashing, upload and re-definition forms share: the reports of
// a transfer stored for the user-interface thread, and the error display.
class TransferForm : public Form, public AsyncProgressMonitor {
 public:
  // Stores the numbers and posts message 0.
  void progress(int32_t done, int32_t total) override;
  // Posts message 2.
  void complete() override;
  // 0: showProgress; 1: failed, showError; 2: completed; others:
  // otherMessage.
  void usermsg(intptr_t kind, intptr_t) override;

 protected:
  TransferForm(int templateId, Form* parent);
  // Stores the text (cut to the error text's size) and posts message 1.
  void postError(const char* text);
  // Message 1's display: status line and bar hidden, the error text and
  // "Close" shown.
  void showError();
  virtual void showProgress() {}
  virtual void completed() {}
  virtual void otherMessage(intptr_t) {}

  std::atomic<int32_t> page_{0};
  std::atomic<int32_t> pages_{0};
  bool failed_ = false;
  std::mutex textMutex_;
  char errorText_[1024] = {};
};

// The project's counted hold on the runtime at cord when it is the one
// given; empty otherwise. A worker that may outlive its form keeps it.
RuntimeRef heldRuntimeOf(ControllerRT* runtime, DefCord cord);

// What the flashing form's worker shares with the form, and keeps when the
// form closes first: the form to hand the runtime's answer to while it is
// open.
struct FlashJobLink {
  std::mutex lock;
  class FlashForm* form = nullptr;
};

class FlashForm : public TransferForm {
 public:
  FlashForm(Form* parent, DeviceDef* device, ControllerRT* runtime, const uint8_t* image, int32_t length,
            bool* result);
  ~FlashForm() override;
  bool Action(int id) override;
  void error(const char* text, int32_t page, int32_t pages) override;

 private:
  void showProgress() override;
  void completed() override;
  // The runtime's answer to the queueing (message 3).
  void otherMessage(intptr_t kind) override;
  void startQueueing();
  void detach();
  // Disconnects (and cancels the job) on a worker of its own: a runtime
  // whose line is stalled answers only when its time-outs run out, and the
  // window does not wait for that.
  void leaveTheWire(bool cancel);

  DeviceDef* device_;
  ControllerRT* runtime_;
  // A copy: a queueing that outlives the form still reads it.
  std::shared_ptr<const std::vector<uint8_t>> image_;
  bool* result_;
  RTStatus queued_;
  int resyncs_ = 0;
  std::shared_ptr<FlashJobLink> link_ = std::make_shared<FlashJobLink>();
  FormJob* job_ = nullptr;
};

class UploadForm : public TransferForm {
 public:
  UploadForm(Form* owner, DeviceDef* device, bool* completed);
  ~UploadForm() override;
  bool Action(int id) override;
  void error(const char* text, int32_t page, int32_t pages) override;
  // What the runtime is handed: a forwarder to this form.
  JobMonitor* monitor() const { return monitor_; }
  bool finishedWithError() const { return failed_; }

 private:
  void showProgress() override;
  void completed() override;

  DeviceDef* device_;
  bool* completed_;
  JobMonitor* monitor_;
};

class UploadMultiForm : public TransferForm {
 public:
  UploadMultiForm(Form* owner, UploadsDlgParent* parent, ControllerRT* runtime, std::vector<DeviceDef*> devices,
                  const char* comparePassword, const char* imagePassword);
  ~UploadMultiForm() override;
  bool Action(int id) override;
  void timer() override;
  void usermsg(intptr_t kind, intptr_t) override;
  // The runtime's text is kept, not shown.
  void error(const char* text, int32_t page, int32_t pages) override;

  bool result() const { return result_; }
  const char* resultText() const { return resultText_; }
  const std::vector<int32_t>& failed() const { return failed_; }
  int32_t state() const { return state_; }

 private:
  void step();
  void fail();
  void finish();

  UploadsDlgParent* parent_;
  ControllerRT* runtime_;
  std::vector<DeviceDef*> devices_;
  char comparePassword_[256] = {};
  char imagePassword_[256] = {};
  std::vector<int32_t> failed_;
  size_t index_ = 0;
  int32_t state_ = 0;
  CountedPtr<qvHwProg> image_;
  PreConfigRecord preconfig_;
  bool stepRunning_ = false;
  bool cancelRequested_ = false;
  bool finished_ = false;
  bool result_ = true;
  char resultText_[256] = {};
  JobMonitor* monitor_;
};

class RedefForm;

// What a re-definition job shares with its form, and keeps when the form
// closes first: the stop flag the call checks between its parts, whether
// the runtime reported, and the form to tell of a refusal while it is open.
struct RedefJobLink {
  std::atomic<bool> stopping{false};
  std::atomic<bool> reported{false};
  std::mutex lock;
  RedefForm* form = nullptr;
};

// A re-definition job's runtime call, made on the worker. It holds what it
// uses (never the form), so that it may end after the form has gone.
using RedefCall = std::function<RTStatus(AsyncProgressMonitor* monitor, const std::atomic<bool>& stopping)>;

// The common part of the two re-definition forms: dialog 258, the worker
// that makes the runtime call, the reports and their display.
class RedefForm : public TransferForm {
 public:
  ~RedefForm() override;
  bool Action(int id) override;
  void progress(int32_t done, int32_t total) override;
  void error(const char* text, int32_t page, int32_t pages) override;
  bool succeeded() const { return succeeded_.load(); }

 protected:
  RedefForm(ControllerRT* runtime, Form* parent);
  // Starts the worker on the runtime call (which reports to monitor).
  void start();
  virtual RedefCall makeCall() = 0;
  // The project's counted reference to the runtime when the cord's runtime
  // is the one in use: a call that outlives the form keeps it.
  RuntimeRef heldRuntime(DefCord cord) const;
  void showProgress() override;
  void closeAfterPause();
  // Detaches from the runtime's reports, asks the call to stop and waits
  // for it a short while: a call that goes on ends on the worker by itself,
  // without the form. Every derived form calls it first in its destructor.
  void finishJob();

  ControllerRT* runtime_;
  std::atomic<bool> succeeded_{false};
  std::shared_ptr<RedefJobLink> link_ = std::make_shared<RedefJobLink>();
  JobMonitor* monitor_;
  FormJob* job_ = nullptr;
};

class SetCommDefImpl : public RedefForm {
 public:
  SetCommDefImpl(ControllerRT* runtime, CommDef* comm, Form* parent);
  ~SetCommDefImpl() override;
  void complete() override;

 protected:
  RedefCall makeCall() override;
  void completed() override;

 private:
  CommDef* comm_;
};

class SetControllerDefImpl : public RedefForm {
 public:
  SetControllerDefImpl(ControllerRT* runtime, ControllerDef* controller, bool sync, Form* parent);
  ~SetControllerDefImpl() override;
  void complete() override;
  void timer() override;

 protected:
  RedefCall makeCall() override;
  void completed() override;

 private:
  ControllerDef* controller_;
  bool sync_;
  std::atomic<int32_t> pollCounter_{-1};
};
