// The project ident scan job: before a network controller is synchronised,
// every device on its comms (the internal comm excepted) is asked for the
// program it runs; the devices whose program differs from the project's
// are listed. The scan runs on the re-definition forms' worker inside a
// modal form (dialog 258, "Device Program Upload") that shows its progress.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Quorvel/xfer/ui/xferforms.h"

class ControllerDef;
class DeviceDef;

class ScanControllerDefImpl : public RedefForm {
 public:
  ScanControllerDefImpl(ControllerRT* runtime, ControllerDef* controller, std::vector<DeviceDef*>* outOfSync,
                        Form* parent);
  ~ScanControllerDefImpl() override;
  // Any command closes the form; the scan stops before its next device.
  bool Action(int id) override;
  // Whether a device did not answer its ident scan.
  bool failed() const { return found_->failed.load(); }

 protected:
  RedefCall makeCall() override;
  void showProgress() override;
  void completed() override;

 private:
  // What the scan found, kept by the worker too: it is handed to the
  // caller's list when the form goes.
  struct Found {
    std::mutex lock;
    std::vector<DeviceDef*> outOfSync;
    std::atomic<bool> failed{false};
  };

  ControllerDef* controller_;
  std::vector<DeviceDef*>* outOfSync_;
  std::shared_ptr<Found> found_ = std::make_shared<Found>();
};

// Runs the job modally over parent; true when a device failed its ident
// scan. The devices whose program is not the project's go to outOfSync.
bool runScanControllerDef(ControllerRT* runtime, ControllerDef* controller, std::vector<DeviceDef*>& outOfSync,
                          Form* parent);
