// DeviceFlashMgr: the firmware flashing job of a comm - the device into its
// boot loader and erased (step 0), one 128-byte page per step, then the end
// of programming (step n of n pages). A failed step is tried again at the
// next cycle; the fifth failure in a row ends the job. The comm starts it,
// calls Step on its scanner thread with its own transport (not the wrapper
// that keeps the line) and keeps the line for the device while Running.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/devisp.h"
#include "runtime/flashexchange.h"
#include "runtime/jobs/devjob.h"
#include "runtime/hexfile.h"

class qvNet;

constexpr int32_t kFlashEraseWaitMs = 3000;
constexpr int32_t kFlashMostFailures = 5;

class DeviceFlashMgr : public DeviceJob {
 public:
  // The pause after the erase; tests give one that does not sleep.
  using Wait = FlashWait;
  explicit DeviceFlashMgr(Wait wait = flashSleep);

  // Rebuilds the firmware from a flashing blob (a record whose body begins
  // with the image record) and starts the job at step 0; 101005 with the
  // reader's text (and no job) when the image is not a loaded one.
  RTStatus Start(int32_t address, const uint8_t* blob, int32_t length, AsyncProgressMonitor* monitor,
                 int32_t& pageCount);
  // Step n of the job: 0 also enters ISP mode and erases; n = page count
  // only ends programming.
  RTStatus RunStep(qvNet* net, int32_t page);

 private:
  JobStep stepPage(qvNet* net) override;

  // Five failures in a row end the job; a failed step is tried again at
  // the next cycle, so the policy has no pause of its own between attempts.
  FlashAttempts attempts_;
  std::unique_ptr<HexFileReader> reader_;
  std::unique_ptr<DevISPintf> isp_;
};
