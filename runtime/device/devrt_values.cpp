// The device runtime's value reads and writes: block values, override
// states, 16-bit register values, and the block lookups they rest on.

#include "model/blkunits.h"
#include "model/devicedef.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/textutil.h"
#include "runtime/device/devrt_impl.h"
#include "runtime/commands/qvcommands.h"

namespace {

// Compared with the mode that RequestTemp hands back, to tell a prohibited scan from one that
// failed.
constexpr int32_t kModeOff = 2;

RTStatus status(int32_t code, const char* text) {
  RTStatus s;
  s.Set(code, text);
  return s;
}

}  // namespace

int16_t blockValueToRegister(float value, int32_t format) {
  return scaleToInt16(value, static_cast<float>(formatFactorOf(format)));
}

float registerToBlockValue(int16_t value, int32_t format) {
  return unscaleFromInt(static_cast<float>(formatFactorOf(format)), value);
}

// The result is in ready alone; the status is OK in every case. Ready doesn't promise a value:
// until a scan has landed, GetBlkValue still answers kRtBusy.
RTStatus DevRTImpl::IsDataReady(bool& ready) {
  const bool on = scanRequests_.Check();
  const IdentState st = identState();
  ready = on && st.errorCount < kMaxScanErrors && st.synced;
  return rtStatusOk;
}

RTStatus DevRTImpl::RequestTempScan() {
  scanRequests_.RequestTemp();
  return rtStatusOk;
}

RTStatus DevRTImpl::CancelTempScan() {
  scanRequests_.CancelTemp();
  return rtStatusOk;
}

int32_t DevRTImpl::FindBlock(const char* name) {
  return definition_.isSet() && name != nullptr ? definition_->findBlock(name) : -1;
}

// An index in the cord wins and its name is then not looked at; index 0 is a valid block. The
// upper bound isn't checked here, so the caller must compare with blockCount_.
int32_t DevRTImpl::readIndex(const DefCord& cord) {
  return cord.blockIndex >= 0 ? cord.blockIndex : FindBlock(cord.blockName);
}

// The cord carries both index and name, so later lookups take the index directly. A block that
// can't be found gets an empty name.
DefCord DevRTImpl::blockCord(int32_t index) {
  DefCord cord = deviceCord_;
  cord.level = kCordBlock;
  cord.blockIndex = index;
  CountedPtr<FncBlkDef> block = definition_.isSet() ? definition_->getBlockAt(index) : CountedPtr<FncBlkDef>();
  copyString(cord.blockName, block.isSet() ? block->getName() : "", DefCord::kNameSize);
  return cord;
}

// Appends to the list and leaves what it already holds.
void DevRTImpl::CollectPoints(std::vector<DefCord>& list) {
  for (int32_t i = 0; i < blockCount_; ++i) list.push_back(blockCord(i));
}

// Answers from the table and sends nothing to the device itself. Asking also requests scanning, so
// a first read of an idle device can return kRtBusy while a later one finds the value.
RTStatus DevRTImpl::GetBlkValue(DefCord cord, float& value, uint64_t& time) {
  if (scanBuffer_ == nullptr) return bufferStatus_;
  // Every read keeps the device scanned for 10 s; the decision comes back
  // with the window.
  int32_t mode = 0;
  // Must come before the value lock is taken: OnScanOn and OnScanOff lock it themselves, and a
  // change of the scan state from here would otherwise deadlock.
  const bool on = scanRequests_.RequestTemp(&mode);
  const int32_t index = readIndex(cord);
  if (index < 0) {
    RTStatus s;
    return s.Formatted(kRtNoDevice, "Blk(%s) Not Found", cord.blockName);
  }
  // A block past the device's is refused as a write refuses it, not answered
  // with the missing mark as if it had been read.
  if (index >= blockCount_) {
    RTStatus s;
    return s.Formatted(kRtNotFound, "Cord(%s) Block ix(%d) not found", cord.toTextAtLevel(), index);
  }
  std::lock_guard<std::mutex> hold(valueLock_);
  // Set before the state is judged, so the refusals below also give the table's time. The earlier
  // returns leave it untouched.
  time = scanBuffer_->GetTime();
  if (on && ident_.errorCount < kMaxScanErrors && ident_.synced) {
    if (!scanBuffer_->HasData()) return status(kRtBusy, "Device data not available");
    value = scanBuffer_->ValueOf(index);
    return rtStatusOk;
  }
  // The order matters: synced means nothing until an identification has been answered, so checked
  // is tested first. A synced device with 3 errors gets past both tests and, unless its mode is
  // OFF, is reported as suspended.
  if (!ident_.checked) return status(kRtBusy, "Device-data not available");
  if (!ident_.synced) return status(kRtProgramNotSynced, "Device out of sync");
  if (mode == kModeOff) return status(kRtNotFound, "Device scan mode is set to OFF, scanning is prohibited");
  if (ident_.errorCount >= kMaxScanErrors) {
    RTStatus s;
    return s.Formatted(kRtNotFound, "Device encountered many errors, scanning is suspended for %d seconds",
                       kSuspendSeconds);
  }
  return status(kRtDeviceComm, "Device comm error");
}

// The cord is ignored: the states of all the device's blocks are returned.
RTStatus DevRTImpl::GetAutoManStates(DefCord, int32_t& count, std::vector<uint8_t>& states) {
  if (scanBuffer_ == nullptr) return bufferStatus_;
  int32_t mode = 0;
  const bool on = scanRequests_.RequestTemp(&mode);
  std::lock_guard<std::mutex> hold(valueLock_);
  if (on && ident_.errorCount < kMaxScanErrors && ident_.synced) {
    if (!scanBuffer_->HasData()) return status(kRtBusy, "Device data not available");
    count = blockCount_;
    // The vector grows but never shrinks. With 8 entries passed in and 5 blocks, it keeps 8, and
    // count says that 5 belong to the device.
    if (states.size() < static_cast<size_t>(blockCount_)) states.resize(static_cast<size_t>(blockCount_), 0);
    scanBuffer_->GetOverrideStates(states);
    return rtStatusOk;
  }
  if (!ident_.checked) return status(kRtBusy, "Device data not available");
  if (!ident_.synced) return status(kRtProgramNotSynced, "Device out of sync");
  if (mode == kModeOff) return status(kRtNotFound, "Device scan mode is set to OFF, scanning is prohibited");
  return status(kRtDeviceComm, "Device comm error");
}

// Resolves the cord as readIndex does, but first refuses one whose level is no deeper than the
// comm. With 5 blocks, index 4 is the last accepted.
RTStatus DevRTImpl::validateBlockCord(DefCord cord, int32_t& index) {
  RTStatus s;
  if (scanBuffer_ == nullptr) return bufferStatus_;
  if (cord.level <= kCordComm) return s.Formatted(kRtNotFound, "Cord(%s) doesn't specifiy a Block node", cord.toTextAtLevel());
  index = cord.blockIndex;
  if (index < 0) {
    index = FindBlock(cord.blockName);
    if (index < 0) return s.Formatted(kRtNotFound, "Blk(%s) Not Found", cord.blockName);
  }
  if (index >= blockCount_) {
    return s.Formatted(kRtNotFound, "Cord(%s) Block ix(%d) not found", cord.toTextAtLevel(), index);
  }
  return rtStatusOk;
}

// The command runs without the value lock, so readers don't wait for the line. The store then lets
// them see the change before the next scan. A failed command keeps its text, but its code becomes
// kRtDeviceComm. The buffer needs no test here, because validateBlockCord refuses when there is
// none.
RTStatus DevRTImpl::writeBlock(DefCord cord, const BlockCommand& command, const BlockStore& store) {
  int32_t index = -1;
  RTStatus s = validateBlockCord(cord, index);
  if (!s.IsOk()) return s;
  command(s, index);
  // A refused or lost command leaves the table as it was.
  if (!s.IsOk()) return status(kRtDeviceComm, s.text);
  std::lock_guard<std::mutex> hold(valueLock_);
  store(*scanBuffer_, index);
  return rtStatusOk;
}

RTStatus DevRTImpl::SetBlkValue(qvNet* net, DefCord cord, float value) {
  // Both lambdas capture by reference, which holds because writeBlock runs them before it returns.
  return writeBlock(
      cord, [&](RTStatus& s, int32_t index) { cmdSetValue(s, net, address_, index, value); },
      [&](RtDeviceScanBuffer& buffer, int32_t index) { buffer.StoreValue(index, value); });
}

// The device gets the state as given, while the table keeps only 0 or 1: a state of 5 is sent as 5
// and stored as 1.
RTStatus DevRTImpl::WriteManOverride(qvNet* net, DefCord cord, int32_t state) {
  return writeBlock(
      cord, [&](RTStatus& s, int32_t index) { cmdWriteManOverride(s, net, address_, index, state); },
      [&](RtDeviceScanBuffer& buffer, int32_t index) { buffer.SetOverride(index, state != 0 ? 1 : 0); });
}

// Goes through GetBlkValue, so a register read also keeps the device scanned and meets the same
// refusals. On failure the caller's value is left unchanged.
RTStatus DevRTImpl::ReadRegValue(int32_t reg, int16_t& value) {
  const int32_t index = definition_.isSet() ? definition_->indexOfRegister(reg) : -1;
  RTStatus s;
  if (index < 0) return s.Formatted(kRtNotFound, "No block with Reg No.(%d) found", reg);
  float v = 0.0f;
  uint64_t time = 0;
  s = GetBlkValue(blockCord(index), v, time);
  if (s.IsOk()) value = blockValueToRegister(v, definition_->getBlockAt(index)->units.format);
  return s;
}

RTStatus DevRTImpl::WriteRegValue(qvNet* net, int32_t reg, int16_t value) {
  const int32_t index = definition_.isSet() ? definition_->indexOfRegister(reg) : -1;
  RTStatus s;
  if (index < 0) return s.Formatted(kRtNotFound, "No block with Reg No.(%d) found", reg);
  // The block's own format turns the register back into a block value, the reverse of the
  // conversion in ReadRegValue.
  const float v = registerToBlockValue(value, definition_->getBlockAt(index)->units.format);
  return SetBlkValue(net, blockCord(index), v);
}
