// The device runtime's life, its scan-request side and its scan.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"
#include "runtime/device/devrt_impl.h"
#include "runtime/commands/qvcommands.h"

namespace {


// The key holds only the names and the address, not the program stamp. A runtime made for a
// changed program of the same device therefore builds an equal key and can take over the
// registration of the one it replaces.
void fillHistoryKey(HistDeviceKey& key, const DefCord& cord, int32_t address) {
  copyString(key.controller, cord.controllerName, kHistKeyFieldSize);
  copyString(key.comm, cord.commName, kHistKeyFieldSize);
  formatToBuffer(key.address, kHistKeyFieldSize, "%d", address);
}

}  // namespace

// Returns null for a null device or a failed allocation. Start runs only after the constructor has
// finished, because it hands out pointers to the runtime, and a call such as OnScanOn needs the
// source sets, name and buffer in place.
DevRT* newDevRT(DeviceDef* device, DevRTParent* parent, double recordingInterval,
                CountedPtr<HistRecorderRT> recorder) {
  if (device == nullptr) return nullptr;
  DevRTImpl* rt = new (std::nothrow) DevRTImpl(device, parent, recordingInterval, std::move(recorder));
  if (rt != nullptr) rt->Start();
  return rt;
}

DevRTImpl::DevRTImpl(DeviceDef* device, DevRTParent* parent, double recordingInterval,
                     CountedPtr<HistRecorderRT> recorder)
    : MsgBase("DevRTImpl", -1), parent_(parent), scanRequests_(device->getScanMode()),
      recorder_(std::move(recorder)) {
  device->getStamp(identity_);
  device->getCord(deviceCord_);
  DefCord nameCord = deviceCord_;
  copyString(name_, device->getDisplayName(nameCord), sizeof name_);
  address_ = device->getAddress();
  blockCount_ = device->countBlocks(kAllBlocksMask);
  // Blocks of devices on this comm keep those devices scanned; the others
  // come through the comm's block-value reads.
  device->collectRemoteSources(sourceBlocks_);
  for (const DeviceBlockRef& ref : sourceBlocks_) {
    if (std::strcmp(ref.commName, deviceCord_.commName) == 0) sourceDevices_.insert(ref.address);
  }
  device->collectModbusSources(sourcePoints_);
  definition_.reset(cloneDeviceDef(device));
  if (definition_.isEmpty()) Log(kLogErr, "_devdef=0");

  fillHistoryKey(historyKey_, deviceCord_, address_);
  for (int32_t i = 0; i < blockCount_; ++i) {
    CountedPtr<FncBlkDef> block = device->getBlockAt(i);
    // An unset block still adds an empty name, so that name i and the value i sent by scanValues
    // belong to the same block.
    historyNames_.Add(block.isSet() ? block->getName() : "");
  }
  // A null buffer marks the runtime as unable to scan for its whole life: Scan returns at once,
  // and the value reads and writes answer with bufferStatus_.
  scanBuffer_.reset(newRtDeviceScanBuffer(device, recordingInterval, bufferStatus_));
  if (scanBuffer_ != nullptr) {
    bufferStatus_.SetOk();
  } else if (blockCount_ > kMaxScanBlocks) {
    // The block index travels in one byte and the tables hold 256 blocks.
    bufferStatus_.Format(kRtNotFound, "Device program has more than %d blocks", kMaxScanBlocks);
  }
}

// Without a recorder, or when the link can't be allocated, registered_ stays false and the
// destructor has nothing to unregister. Scan requests work either way.
void DevRTImpl::Start() {
  scanRequests_.Register(this);
  if (recorder_.isEmpty()) return;
  link_.reset(new (std::nothrow) DevRTHistLink(this));
  if (link_.isEmpty()) return;
  registerHistDevice(recorder_, link_, historyKey_, historyNames_);
  registered_ = true;
}

DevRTImpl::~DevRTImpl() {
  // The recorder's calls end first; then scanning goes off (its parent
  // calls and the closing of the history); then the history goes, unless a
  // newer runtime of the device has taken the key.
  if (link_.isSet()) link_->Detach();
  scanRequests_.Shutdown();
  if (registered_) unregisterHistDevice(recorder_, link_.get(), historyKey_);
}

void DevRTImpl::AddScanRequest(const void* owner, int32_t) { scanRequests_.Add(owner); }

// The owner is noted before the store learns of the request, so a GetScanStatus running in between
// can't hand a recorder request on as an ordinary one. The owners lock is released before the
// store is called.
void DevRTImpl::AddRecorderRequest(const void* owner) {
  {
    std::lock_guard<std::mutex> hold(recorderOwnersLock_);
    if (std::find(recorderOwners_.begin(), recorderOwners_.end(), owner) == recorderOwners_.end())
      recorderOwners_.push_back(owner);
  }
  scanRequests_.Add(owner);
}

void DevRTImpl::RemoveRecorderRequest(const void* owner) {
  {
    std::lock_guard<std::mutex> hold(recorderOwnersLock_);
    recorderOwners_.erase(std::remove(recorderOwners_.begin(), recorderOwners_.end(), owner),
                          recorderOwners_.end());
  }
  scanRequests_.Remove(owner);
}

ScanReqStatus DevRTImpl::GetScanStatus() {
  // The snapshot comes before the owners lock. A recorder request being added is in the list
  // before it is in the store, so one that the snapshot shows is found by the filter below.
  ScanReqStatus status = scanRequests_.Status();
  std::lock_guard<std::mutex> hold(recorderOwnersLock_);
  auto mine = [this](const void* owner) {
    return std::find(recorderOwners_.begin(), recorderOwners_.end(), owner) != recorderOwners_.end();
  };
  status.requests.erase(std::remove_if(status.requests.begin(), status.requests.end(), mine),
                        status.requests.end());
  return status;
}

// With both flags set, the next Scan skips identification and goes straight to the values.
// Clearing the error count also ends a running suspension.
void DevRTImpl::MarkSynced() {
  std::lock_guard<std::mutex> hold(valueLock_);
  ident_.checked = ident_.synced = true;
  ident_.errorCount = 0;
}

// Clearing checked makes the next Scan identify the device again, at once even if it was
// suspended.
void DevRTImpl::MarkUnsynced() {
  std::lock_guard<std::mutex> hold(valueLock_);
  ident_.checked = ident_.synced = false;
  ident_.errorCount = 0;
}

// Acts as if the error limit had just been reached: the count goes to 3 and the time stamp starts
// the 60 s that endSuspension waits for. The recorder is called before the value lock is taken,
// since it calls runtimes under its own lock.
void DevRTImpl::SuspendScans() {
  LogMsg("SuspendScans");
  recorderCall(&HistRecorderRT::CloseDevice);
  std::lock_guard<std::mutex> hold(valueLock_);
  ident_.errorCount = kMaxScanErrors;
  ident_.lastErrorMs = theClock().MonotonicMs();
}

void DevRTImpl::OnScanOn() {
  LogMsg("Deivce:%s scan going ON", name_);
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    // The device may have been given another program while it was not scanned, so an earlier
    // identification no longer counts.
    ident_.checked = ident_.synced = false;
    ident_.errorCount = 0;
  }
  if (parent_ == nullptr) return;
  parent_->AddScanRequests(this, sourceDevices_);
  parent_->SubscribeMBScanSet(this, sourcePoints_);
  parent_->SubscribeBCScan(this, sourceBlocks_);
}

void DevRTImpl::OnScanOff() {
  LogMsg("Deivce:%s scan going OFF", name_);
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    // Marks the table invalid, so that values from before the pause don't pass for current ones
    // when scanning resumes.
    if (scanBuffer_ != nullptr) scanBuffer_->Invalidate(theClock().UtcNow());
  }
  // Outside the value lock: the comm locks other devices, the recorder
  // calls runtimes under its own lock.
  if (parent_ != nullptr) {
    parent_->RemoveScanRequests(this, sourceDevices_);
    parent_->UnsubscribeMBScanAll(this);
    parent_->UnsubscribeBCScan(this);
  }
  recorderCall(&HistRecorderRT::CloseDevice);
}

void DevRTImpl::recorderCall(void (HistRecorderRT::*call)(const HistDeviceKey&)) {
  if (recorder_.isSet()) (recorder_.get()->*call)(historyKey_);
}

namespace {

// A shared line that had no turn for the command says nothing of the
// device: a full line never counts toward a live device's suspension.
bool saysNothingOfDevice(const RTStatus& status) { return status.code == kRtLineBusy; }

}  // namespace

DevRTImpl::IdentState DevRTImpl::identState() {
  std::lock_guard<std::mutex> hold(valueLock_);
  return ident_;
}

// The wait must be exceeded, not just reached: with the last error at 10000 ms, the device is
// still suspended at 70000 and released at 70001. Clearing checked as well makes a released device
// prove its program before values are read.
DevRTImpl::IdentState DevRTImpl::endSuspension() {
  std::lock_guard<std::mutex> hold(valueLock_);
  if (ident_.errorCount >= kMaxScanErrors &&
      theClock().MonotonicMs() - ident_.lastErrorMs > int64_t{kSuspendSeconds} * 1000) {
    ident_.checked = ident_.synced = false;
    ident_.errorCount = 0;
  }
  return ident_;
}

// One cycle for the device. A successful identification with a matching stamp goes on to the
// values in the same call, which is why the state is fetched again after identify. A failed one
// leaves checked false and is tried again next cycle until the error limit is reached.
void DevRTImpl::Scan(qvNet* net) {
  // A program too large for the tables is never scanned.
  if (scanBuffer_ == nullptr || !scanRequests_.Check()) return;
  IdentState st = endSuspension();
  if (st.errorCount < kMaxScanErrors && !st.checked) {
    identify(net);
    st = identState();
  }
  if (st.errorCount >= kMaxScanErrors || !st.synced) {
    notScanned();
    return;
  }
  scanValues(net);
}

void DevRTImpl::identify(qvNet* net) {
  LogMsg("ckeck_status deivce:%s", name_);
  DeviceIdentRecord ident;
  RTStatus status;
  cmdIdentScan(status, net, address_, ident);
  if (!status.IsOk()) {
    Log(kLogW1, "DoScanIdent Error(%s)", status.text);
    countError(status);
    return;
  }
  bool synced = false;
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    ident_.errorCount = 0;
    // A different stamp is an answer, not an error. The device is left checked but unsynced, so
    // later cycles neither identify it again nor read its values until something clears checked or
    // marks it synced.
    ident_.synced = synced = ident.stamp == loadLE64(identity_ + kDeviceProgramStampAt);
    ident_.checked = true;
  }
  LogMsg("_status.synced  %d _status.checked %d", synced ? 1 : 0, 1);
}

// The value lock is released before the parent is called: SuspendScans takes the same
// non-recursive mutex, so a call coming back to this runtime would deadlock.
void DevRTImpl::countError(const RTStatus& status) {
  if (saysNothingOfDevice(status)) return;
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    ++ident_.errorCount;
    ident_.lastErrorMs = theClock().MonotonicMs();
  }
  if (status.code != kRtBrokenReply) return;
  LogMsg("  _parent->SuspendScanning();");
  if (parent_ != nullptr) parent_->SuspendAllScans();
}

void DevRTImpl::scanValues(qvNet* net) {
  RtDeviceScanBuffer& buffer = *scanBuffer_;
  // The table starts with a 4-byte status, and the values run from there to the overrides. With an
  // override offset of 44, the command fills 40 bytes from byte 4.
  const int32_t valueBytes = buffer.OverrideOffset() - 4;
  const int32_t overrideBytes = buffer.OverrideBytes();
  // The scan lands in a copy; readers see the previous or the new table.
  std::vector<uint8_t> work(static_cast<size_t>(buffer.Size()));
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    std::memcpy(work.data(), buffer.Data(), work.size());
  }
  RTStatus status;
  cmdDevScan(status, net, address_, work.data() + 4, valueBytes, buffer.BitBytes());
  if (!status.IsOk()) {
    int32_t errors = 0;
    {
      std::lock_guard<std::mutex> hold(valueLock_);
      // A busy line adds no error, yet the table is invalidated below in either case, because this
      // cycle brought no values.
      if (!saysNothingOfDevice(status)) {
        ++ident_.errorCount;
        ident_.lastErrorMs = theClock().MonotonicMs();
      }
      errors = ident_.errorCount;
      buffer.Invalidate(theClock().UtcNow());
    }
    Log(kLogW1, "%s Scan error(%d):%s", name_, errors, status.text);
    if (status.code == kRtBrokenReply && parent_ != nullptr) parent_->SuspendAllScans();
    return;
  }
  // A failed override read doesn't fail the scan. It only decides how much of the copy is taken
  // over below.
  bool overridesRead = false;
  if (overrideBytes > 0) {
    RTStatus ignored;
    int32_t count = 0;
    overridesRead =
        cmdScanManualOverride(ignored, net, address_, work.data() + buffer.OverrideOffset(), overrideBytes, count)
            .IsOk();
  }
  std::vector<float> values(static_cast<size_t>(blockCount_));
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    ident_.errorCount = 0;
    // Without fresh overrides the copy stops at their offset and the table keeps its earlier ones.
    // With offset 44 and size 50, 46 bytes are copied after a good override read, otherwise 40.
    const int32_t keep = overridesRead ? buffer.Size() : buffer.OverrideOffset();
    std::memcpy(buffer.Data() + 4, work.data() + 4, static_cast<size_t>(keep - 4));
    // Status, time and values change under one hold of the lock, so a reader can't pair new values
    // with an old time.
    storeLE32(buffer.Data(), kScanStatusValid);
    buffer.SetTime(theClock().UtcNow());
    fresh_ = true;
    for (int32_t i = 0; i < blockCount_; ++i) values[static_cast<size_t>(i)] = buffer.ValueOf(i);
  }
  // The values were gathered under the lock but are sent after its release. The recorder calls
  // runtimes under its own lock, and holding ours here would take the two in opposite orders.
  if (recorder_.isSet()) recorder_->AddData(historyKey_, values.data());
}

// fresh_ is set by each good scan and cleared here, so a run of unscanned cycles closes the
// history on its first cycle only, and the next good scan arms it again.
void DevRTImpl::notScanned() {
  bool close = false;
  {
    std::lock_guard<std::mutex> hold(valueLock_);
    close = fresh_;
    fresh_ = false;
  }
  if (close) recorderCall(&HistRecorderRT::CloseDevice);
}

// The mutex stays held through the runtime's call. That is what makes Detach wait, and what lets
// the destructor go on once Detach has returned.
void DevRTHistLink::AddScanRequest(const void* owner, int32_t) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (runtime_ != nullptr) runtime_->AddRecorderRequest(owner);
}

void DevRTHistLink::RemoveScanRequest(const void* owner) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (runtime_ != nullptr) runtime_->RemoveRecorderRequest(owner);
}

void DevRTHistLink::Detach() {
  std::lock_guard<std::mutex> hold(mutex_);
  runtime_ = nullptr;
}
