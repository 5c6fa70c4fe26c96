// DevSimRTImpl: the simulated device (see devsim.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Hist/histrecorder.h"
#include "Hist/histtypes.h"
#include "model/devicedef.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/sim/devsim.h"
#include "runtime/sim/simblk.h"
#include "runtime/sim/simblk_remote.h"
#include "runtime/sim/simscanbuffer.h"

class DevSimRTImpl : public DevSimRT, public MsgBase {
 public:
  // Steps between two save checks, less one: the first check is step 7202.
  static constexpr int32_t kSaveCheckSteps = 7200;
  static constexpr int32_t kNVRecordTag = 101;
  static constexpr int32_t kNVRecordVersion = 101;

  DevSimRTImpl(DeviceDef* device, RTdata* dataIntf, double recordingInterval);
  ~DevSimRTImpl() override;
  DevSimRTImpl(const DevSimRTImpl&) = delete;
  DevSimRTImpl& operator=(const DevSimRTImpl&) = delete;

  void CollectPoints(std::vector<DefCord>& list) override;
  void Step(bool stamp) override;
  RTStatus WriteManOverride(DefCord cord, uint8_t state) override;
  RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) override;
  RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) override;
  RTStatus SetBlkValue(DefCord cord, float value) override;
  RTStatus ReadRegValue(int32_t reg, int16_t& value) override;
  RTStatus WriteRegValue(int32_t reg, int16_t value) override;
  RTStatus SaveNV() override;
  RTStatus ClearNV() override;
  RTStatus IsNVChanged(bool& changed) override;
  int32_t FindBlock(const char* name) override;
  bool IsSimulated() override { return simulated_.load(); }
  void SetSimulated(bool on) override { simulated_.store(on); }
  int32_t GetAddress() override { return address_; }
  uint8_t GetModelCode() override { return modelCode_; }
  void GetIdentity(uint8_t out[16]) override;

  const char* NVName() const { return nvName_.data(); }
  SimRtScanBuffer& Table() { return *table_; }

 private:
  // The object of a block as built at construction (automatic mode).
  RtSimBlk* buildBlock(int32_t index);
  // Whether bytes 8-15 of the cord's device stamp are this device's.
  bool sameProgram(const DefCord& cord) const;
  // The block index a value operation addresses, or a failed status.
  bool blockOfCord(DefCord& cord, bool byObjectName, int32_t& index, RTStatus& status);
  // The block of a register, or errorStatus filled.
  bool blockOfRegister(int32_t reg, int32_t& index);
  // Stores a written value into the block (when there is one) and table.
  void writeValue(int32_t index, float value);
  void loadNV();
  void reportHistory();

  std::atomic<bool> simulated_{true};
  uint8_t identity_[16] = {};
  uint8_t modelCode_ = 0;
  int32_t address_ = -1;
  RTStatus errorStatus_ = rtStatusOk;
  CountedPtr<SimRtScanBuffer> table_;
  std::array<CountedPtr<RtSimBlk>, kMaxScanBlocks> blocks_;
  // The block ends of the remote-value blocks, resolved on the original.
  std::vector<SimRemoteEnd> remoteEnds_;
  CountedPtr<DeviceDef> deviceDef_;
  RTdata* dataIntf_ = nullptr;
  DefCord deviceCord_;  // the original's cord: a copy has no comm to name
  std::array<char, 256> nvName_ = {};
  int32_t blockCount_ = 0;
  int32_t stepCounter_ = 0;
  bool nvDirty_ = true;
  HistDeviceKey historyKey_;
  CountedPtr<HistRecorderRT> recorder_;  // the one registered with
  std::vector<int32_t> recorded_;
  std::vector<float> recordedValues_;
};
