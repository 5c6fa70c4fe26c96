// The project ident scan job: before a network controller is synchronised,
// every device on its comms (the internal comm excepted) is asked for the
// program it runs; the devices whose program differs from the project's
// are listed. The scan runs on a thread of its own inside a modal form
// (dialog 258, "Device Program Upload") that shows its progress.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Quorvel/xfer/ui/xferforms.h"

class ControllerDef;
class DeviceDef;
class FormJob;

class ScanControllerDefImpl : public TransferForm {
 public:
  ScanControllerDefImpl(ControllerRT* runtime, ControllerDef* controller, std::vector<DeviceDef*>* outOfSync,
                        Form* parent);
  ~ScanControllerDefImpl() override;
  bool Action(int id) override;
  void error(const char* text, int32_t page, int32_t pages) override;
  // Whether a device did not answer its ident scan.
  bool failed() const { return failedScan_.load(); }

 private:
  void scan();
  void showProgress() override;
  void completed() override;

  ControllerRT* runtime_;
  ControllerDef* controller_;
  std::vector<DeviceDef*>* outOfSync_;
  std::atomic<bool> failedScan_{false};
  std::atomic<bool> stopping_{false};
  std::unique_ptr<FormJob> job_;
};

// Runs the job modally over parent; true when a device failed its ident
// scan. The devices whose program is not the project's go to outOfSync.
bool runScanControllerDef(ControllerRT* runtime, ControllerDef* controller, std::vector<DeviceDef*>& outOfSync,
                          Form* parent);
