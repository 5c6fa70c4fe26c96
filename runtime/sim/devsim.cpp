/*
 * Runs one device's function-block program in software. Construction copies the definition, builds
 * the blocks and the value table they share, loads the saved values and joins the history
 * recorder. Step then evaluates the blocks in index order, periodically saves changed non-volatile
 * values and reports the table to history. Value operations find their block by index, name or
 * register, and a write goes to both block and table. Apart from the atomic simulated_ flag
 * nothing here is locked, so the owner must serialise steps and operations.
 */
#include <cstring>

#include "Hist/histrecorder.h"
#include "model/blkunits.h"
#include "model/devmodels.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/textutil.h"
#include "runtime/sim/devsim_impl.h"

DevSimRT* CreateDevSimRT(DeviceDef* device, RTdata* dataIntf, double recordingInterval) {
  if (device == nullptr) return nullptr;
  return new DevSimRTImpl(device, dataIntf, recordingInterval);
}

DevSimRTImpl::DevSimRTImpl(DeviceDef* device, RTdata* dataIntf, double recordingInterval)
    : MsgBase("DevSimRTImpl", -1), dataIntf_(dataIntf) {
  simulated_.store(device->getScanMode() != SCAN_OFF);
  device->getStamp(identity_);
  modelCode_ = devModelCode(device->getDevType());
  address_ = device->getAddress();
  device->getCord(deviceCord_);
  makeHistDeviceKey(historyKey_, deviceCord_.controllerName, deviceCord_.commName, address_);

  deviceDef_.reset(cloneDeviceDef(device));
  const int32_t n = deviceDef_.isSet() ? deviceDef_->countBlocks(kAllBlocksMask) : 0;
  // blocks_ has kMaxScanBlocks slots, so blocks of a definition beyond that number are not
  // simulated. An empty copy counts as no blocks.
  blockCount_ = n < kMaxScanBlocks ? n : kMaxScanBlocks;
  table_.reset(new SimRtScanBuffer(blockCount_, recordingInterval));
  simNVFileName(nvName_.data(), static_cast<int32_t>(nvName_.size()), deviceCord_.commName, address_);
  remoteEnds_.resize(static_cast<size_t>(blockCount_));
  // All ends are resolved before the first buildBlock, which passes out an element's address. The
  // vector is never resized after this, so those addresses stay valid, also when a block is
  // rebuilt later.
  for (int32_t i = 0; i < blockCount_; ++i) remoteEnds_[static_cast<size_t>(i)] = resolveSimRemoteEnd(device, i);
  for (int32_t i = 0; i < blockCount_; ++i) blocks_[static_cast<size_t>(i)].reset(buildBlock(i));
  // Must follow the building of table and blocks: it puts the saved values into both.
  loadNV();

  CountedPtr<MutableNameList> names(newMutableNameList());
  for (int32_t i = 0; i < blockCount_; ++i) {
    // Index and name are added in step, so the k-th value reportHistory sends belongs to the k-th
    // name registered here.
    recorded_.push_back(i);
    names->Add(deviceDef_->getBlockAt(i)->getName());
  }
  recordedValues_.resize(recorded_.size());
  recorder_ = g_histRecorder;
  if (recorder_.isSet()) recorder_->AddDevice(CountedPtr<HistScanRequests>(), historyKey_, *names);
}

DevSimRTImpl::~DevSimRTImpl() {
  if (recorder_.isSet()) recorder_->RemoveDevice(historyKey_);
}

RtSimBlk* DevSimRTImpl::buildBlock(int32_t index) {
  // Remote-value blocks read and write other devices through dataIntf_.
  return CreateSimBlock(deviceDef_.get(), index, deviceCord_.controllerName, dataIntf_,
                        &remoteEnds_[static_cast<size_t>(index)]);
}

void DevSimRTImpl::CollectPoints(std::vector<DefCord>& list) {
  for (int32_t i = 0; i < blockCount_; ++i) {
    DefCord cord = deviceCord_;
    cord.level = kCordBlock;
    cord.blockIndex = i;
    copyString(cord.blockName, deviceDef_->getBlockAt(i)->getName(), DefCord::kNameSize);
    list.push_back(cord);
  }
}

void DevSimRTImpl::Step(bool stamp) {
  if (!simulated_.load()) return;
  // Blocks share the table, so order matters: block 5 reading block 2 gets this step's value, but
  // reading block 8 gets the one left by the previous step.
  for (int32_t i = 0; i < blockCount_; ++i) {
    // A stop takes effect within the step.
    if (!simulated_.load()) return;
    RtSimBlk* block = blocks_[static_cast<size_t>(i)].get();
    if (block != nullptr && block->Evaluate(*table_)) nvDirty_ = true;
  }
  // Checked after more than 7200 steps, then the count starts again: about
  // once an hour at 500 ms.
  if (stepCounter_++ > kSaveCheckSteps) {
    stepCounter_ = 0;
    if (nvDirty_) {
      Log(kLogMsg, "SaveNV();");
      // The status is not needed here: a failed write leaves nvDirty_ set, so the next check tries
      // again.
      SaveNV();
      Log(kLogMsg, "SaveNV();-done");
    }
  }
  if (stamp) table_->SetTime(theClock().UtcNow());
  reportHistory();
}

void DevSimRTImpl::reportHistory() {
  if (recorder_.isEmpty()) return;
  for (size_t k = 0; k < recorded_.size(); ++k) recordedValues_[k] = table_->At(recorded_[k]);
  recorder_->AddData(historyKey_, recordedValues_.data());
}

void DevSimRTImpl::GetIdentity(uint8_t out[16]) { std::memcpy(out, identity_, 16); }

// Only the second half of the stamp counts; cords that differ in bytes 0-7 alone still match.
bool DevSimRTImpl::sameProgram(const DefCord& cord) const {
  return std::memcmp(cord.deviceStamp + 8, identity_ + 8, 8) == 0;
}

namespace {

// Eight 0xFF bytes in the second half mark a cord that carries no program stamp; GetBlkValue then
// goes by block name.
bool stampUnchecked(const DefCord& cord) {
  for (int i = 8; i < 16; ++i) {
    if (cord.deviceStamp[i] != 0xFF) return false;
  }
  return true;
}

RTStatus outOfSync() {
  RTStatus s;
  s.Set(kRtProgramNotSynced, "Device out of sync");
  return s;
}

RTStatus blockNotFound(DefCord cord, int32_t index) {
  RTStatus s;
  s.Format(kRtNotFound, "Cord(%s) Block ix(%d) not found", cord.toTextAtLevel(), index);
  return s;
}

}  // namespace

// A cord with a stamp is trusted for its index once the stamp matches; one without is searched by
// name among the running blocks, where the first match wins. The value comes from the block
// itself, the time from the table's last stamp.
RTStatus DevSimRTImpl::GetBlkValue(DefCord cord, float& value, uint64_t& time) {
  int32_t index = -1;
  if (stampUnchecked(cord)) {
    for (int32_t i = 0; i < blockCount_ && index < 0; ++i) {
      RtSimBlk* b = blocks_[static_cast<size_t>(i)].get();
      if (b != nullptr && std::strcmp(b->GetName(), cord.blockName) == 0) index = i;
    }
    // An unknown name is reported as out of sync, not as a missing block.
    if (index < 0) return outOfSync();
  } else {
    if (!sameProgram(cord)) return outOfSync();
    index = cord.blockIndex;
  }
  if (index < 0 || index >= blockCount_ || blocks_[static_cast<size_t>(index)].isEmpty()) {
    return blockNotFound(cord, index);
  }
  value = blocks_[static_cast<size_t>(index)]->GetValue();
  time = table_->GetTime();
  return rtStatusOk;
}

// A negative index selects the lookup by name, which skips the stamp check; an index of 0 or more
// is accepted only with a matching stamp.
RTStatus DevSimRTImpl::SetBlkValue(DefCord cord, float value) {
  int32_t index = cord.blockIndex;
  if (index < 0) {
    index = deviceDef_.isSet() ? deviceDef_->findBlock(cord.blockName) : -1;
    if (index < 0) return outOfSync();
  } else if (!sameProgram(cord)) {
    return outOfSync();
  }
  if (index >= blockCount_) return blockNotFound(cord, index);
  writeValue(index, value);
  return rtStatusOk;
}

// Updates block and table together, so GetBlkValue, which reads the block, and ReadRegValue, which
// reads the table, agree before the next step. An empty slot changes neither.
void DevSimRTImpl::writeValue(int32_t index, float value) {
  RtSimBlk* block = blocks_[static_cast<size_t>(index)].get();
  if (block == nullptr) return;
  if (block->SetNV(value)) nvDirty_ = true;
  block->SetValue(value);
  table_->Put(index, value);
}

RTStatus DevSimRTImpl::WriteManOverride(DefCord cord, uint8_t state) {
  const int32_t i = cord.blockIndex;
  if (!sameProgram(cord) || i < 0 || i >= blockCount_) return outOfSync();
  const bool manual = state != 0;
  table_->SetOverride(i, manual ? 1 : 0);
  CountedPtr<RtSimBlk>& slot = blocks_[static_cast<size_t>(i)];
  if (manual) {
    // An empty slot holds what the table shows.
    const float v = slot.isSet() ? slot->GetValue() : table_->At(i);
    // The value was read into v first because this replaces the block it came from.
    slot.reset(new SimBlkImpl(i, deviceDef_->getBlockAt(i).get(), v));
    table_->Put(i, v);
  } else {
    // The new block starts afresh, without the held value or the state it had before the override;
    // the table is not written here.
    slot.reset(buildBlock(i));
  }
  return rtStatusOk;
}

RTStatus DevSimRTImpl::GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  if (!sameProgram(cord)) return outOfSync();
  count = blockCount_;
  states.clear();
  table_->GetOverrideStates(states);
  return rtStatusOk;
}

// On failure the text is left in errorStatus_, which the next failure overwrites; callers return
// it at once. A register whose block lies beyond blockCount_ counts as not found.
bool DevSimRTImpl::blockOfRegister(int32_t reg, int32_t& index) {
  index = deviceDef_.isSet() ? deviceDef_->indexOfRegister(reg) : -1;
  if (index >= 0 && index < blockCount_) return true;
  errorStatus_.Format(kRtNotFound, "No block with Reg No.(%d) found", reg);
  return false;
}

RTStatus DevSimRTImpl::ReadRegValue(int32_t reg, int16_t& value) {
  int32_t index;
  if (!blockOfRegister(reg, index)) return errorStatus_;
  const float factor = static_cast<float>(formatFactorOf(deviceDef_->getBlockAt(index)->units.format));
  value = scaleToInt16(table_->At(index), factor);
  return rtStatusOk;
}

RTStatus DevSimRTImpl::WriteRegValue(int32_t reg, int16_t value) {
  int32_t index;
  if (!blockOfRegister(reg, index)) return errorStatus_;
  const float factor = static_cast<float>(formatFactorOf(deviceDef_->getBlockAt(index)->units.format));
  // Going through writeValue gives register writes the same non-volatile handling as SetBlkValue.
  writeValue(index, unscaleFromInt(factor, value));
  return rtStatusOk;
}

RTStatus DevSimRTImpl::IsNVChanged(bool& changed) {
  // Also true before anything was written, when no usable file was loaded, and after ClearNV.
  changed = nvDirty_;
  return rtStatusOk;
}

int32_t DevSimRTImpl::FindBlock(const char* name) {
  return deviceDef_.isSet() ? deviceDef_->findBlock(name) : -1;
}
