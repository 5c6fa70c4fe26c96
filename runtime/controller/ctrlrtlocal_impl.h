// The local controller runtime (see ctrlrtlocal.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/comm/commrequest.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/mbpointitems.h"

class ControllerRTLocalImpl : public ControllerRTLocal, public MsgBase {
 public:
  explicit ControllerRTLocalImpl(const LocalRTSetup& setup);
  ~ControllerRTLocalImpl() override;

  // ControllerRT: the controller level (ctrlrtlocal.cpp, ctrlrtlocal_ctrl.cpp)
  bool IsOffline() override { return false; }
  RTStatus SetPassword(const char* oldText, const char* newText) override;
  RTStatus SyncDef(ControllerDef* def, AsyncProgressMonitor* monitor) override;
  RTStatus SetDef(ControllerDef* def, AsyncProgressMonitor* monitor) override { return SyncDef(def, monitor); }
  RTStatus GetDef(ControllerDef*& out) override;
  RTStatus CommSyncDef(DefCord cord, CommDef* def, AsyncProgressMonitor* monitor) override;
  RTStatus DevSyncDef(DefCord cord, DeviceDef* def) override;
  RTStatus Disconnect() override { return rtStatusOk; }
  RTStatus ValidatePassword(const char* text) override;
  RTStatus Reset() override;
  RTStatus StartRecordNew() override;
  RTStatus StartRecord(uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus StopRecord(uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus SetRecordingRate(int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t stepSeconds, NameList* points,
                          CountedPtr<Blob>& out) override;
  RTStatus CtrlGetStatus(CtrlStatus& out) override;
  RTStatus GetCurrentWeather(char* location, int32_t size, WeatherCurrentRec& out) override;
  RTStatus GetForecastWeather(char* location, int32_t size, int32_t day, WeatherForecastRec& out) override;
  RTStatus Ping() override { return rtStatusOk; }
  RTStatus DevRefreshNVs(DefCord, CountedPtr<Blob>&) override { return rtStatusNotImplemented; }
  RTStatus DevGetNpoints(DefCord, uint32_t&, int32_t, uint64_t, uint64_t) override { return rtStatusNotImplemented; }
  RTStatus FlashStatus(DefCord, FlashState&) override { return rtStatusNotImplemented; }
  RTStatus GetFlashLog(DefCord, char*, int32_t) override { return rtStatusNotImplemented; }

  // ControllerRT: device operations routed to their comm (ctrlrtlocal_ops.cpp)
  RTStatus DevGetPreconfig(DefCord cord, PreConfigRecord& out) override;
  RTStatus DevInitUpload(DefCord cord, AsyncProgressMonitor* monitor, HwProgBuf* program) override;
  RTStatus DevChangeAddress(DefCord cord, int32_t currentAddress) override;
  RTStatus SetScanMode(DefCord cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus DevReadRTC(DefCord cord, SYSTEMTIME& out) override;
  RTStatus DevWriteRTC(DefCord cord, SYSTEMTIME clock) override;
  RTStatus DevInitFlash(DefCord cord, AsyncProgressMonitor* monitor, const uint8_t* blob, int32_t length) override;
  RTStatus CancelFlash(DefCord cord) override;
  RTStatus CommGetStatus(DefCord cord, bool& found) override;
  RTStatus DevGetStatus(DefCord cord, bool& dataReady) override;
  RTStatus CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length, MBResult*& out,
                             bool wait) override;
  RTStatus CommScanIdent(DefCord cord, int32_t address, DeviceIdentRecord& out) override;
  RTStatus CommSendReset(DefCord cord, int32_t address) override;
  RTStatus RequestTempScan(DefCord cord) override;
  RTStatus CancelTempScan(DefCord cord) override;
  RTStatus DevGetV(DefCord cord, float& value) override;
  RTStatus DevSetV(DefCord cord, float value) override;
  RTStatus DevGetVs(const std::vector<DefCord>& cords, std::vector<float>& values) override;
  RTStatus DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override;
  RTStatus DevSetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                       const std::vector<float>& values) override;
  RTStatus DevSetBlkAutoManV(DefCord cord, uint8_t mode) override;
  RTStatus DevGetBlukAutoManV(DefCord cord, int32_t& count, std::vector<uint8_t>& states) override;
  RTStatus DevSaveNV(DefCord cord) override;
  RTStatus DevClearNV(DefCord cord) override;
  RTStatus IsNVChanged(DefCord cord, bool& changed) override;

  // RTdata (ctrlrtlocal_data.cpp)
  RTStatus ReadRegValue(int32_t address, int32_t reg, int16_t& value) override;
  RTStatus WriteRegValue(int32_t address, int32_t reg, int16_t value) override;
  RTStatus GetBlkValue(float& value, uint64_t& time, DefCord cord) override;
  RTStatus SetBlkValue(float value, DefCord cord) override;
  RTStatus SubscribeMBScan(void* owner, const MBPointKey& key) override;
  RTStatus UnsubscribeMBScan(void* owner, MBPointKey key) override;
  RTStatus SubscribeMBWrite(void* owner, const MBPointKey& key) override;
  RTStatus UnsubscribeMBWrite(void* owner, MBPointKey key) override;
  RTStatus GetMBValue(float& value, uint64_t& time, const MBPointKey& key) override;
  RTStatus SetMBValue(float value, const MBPointKey& key) override;
  RTStatus GetMBWriteState(float& value, uint64_t& time, const MBPointKey& key) override;
  RTStatus GetDevScanMode(int32_t address, int32_t& state) override;
  MBResult* DoTransaction(int32_t address, const uint8_t* pdu, int32_t length) override;
  int32_t FindBlock(const char* commName, int32_t address, const char* blockName) override;

 private:
  using CommList = std::vector<CountedPtr<CommRT>>;

  // A request of one of the lookups by name, cord or address.
  template <class Key>
  CommRequest request(CommRT* (*lookup)(const CommSet&, Key, RTStatus&), Key key) {
    return CommRequest(reconfiguring_, lock_.get(), comms_,
                       [&](const CommSet& set, RTStatus& status) { return lookup(set, key, status); });
  }
  CommRequest byName(const char* name) { return request(&nameLookup, name); }
  CommRequest byDeviceName(const char* name) { return request(&deviceNameLookup, name); }
  CommRequest byCord(const DefCord& cord) { return request(&cordLookup, cord); }
  CommRequest byDeviceCord(const DefCord& cord) { return request(&deviceCordLookup, cord); }
  CommRequest byAddress(int32_t address) { return request(&addressLookup, address); }
  CommRequest byDeviceAddress(int32_t address) { return request(&deviceAddressLookup, address); }

  // The call on the comm the request found, or the request's failure.
  template <class Call>
  static RTStatus onComm(const CommRequest& req, Call call) {
    return req.found() ? call(*req.comm) : req.status;
  }
  // The call on the device comm the request found; a comm of another kind
  // answers otherKind.
  template <class Call>
  static RTStatus onDevice(const CommRequest& req, Call call, const RTStatus& otherKind = rtStatusNotImplemented) {
    CommRTDevice* d = req.device();
    if (d != nullptr) return call(*d);
    return req.found() ? otherKind : req.status;
  }

  template <class Change>
  RTStatus subscription(const MBPointKey& key, Change change);
  // The ledger of the remote-value blocks' point subscriptions: a comm made
  // anew (its point managers empty) takes those of its name at once, so
  // the blocks of other devices keep reading and writing.
  void noteSubscription(int32_t owner, const MBPointKey& key, bool write, bool add);
  void replaySubscriptions(CommRT* comm);
  template <class Call>
  RTStatus onPoint(const MBPointKey& key, Call call);

  // Asks the comm to stop scanning until it confirms, at most stopAttempts
  // times; false when it never did (the comm is then left behind).
  bool stopScanner(CommRT* comm, bool internal);
  // Stops the scanners of the running comms that def drops or changes.
  void stopChangedComms(ControllerDef* def);
  void syncCommRuntime(CommDef* def, CommList& gone);
  // Every comm recomputes its configuration stamp.
  void refreshCommStamps();
  CommRT* makeComm(CommDef* def);
  void rebuildInternal(CommDef* internalDef, CommList& gone);
  // Drops the comm of that name from the list into gone.
  void dropComm(const char* name, CommList& gone);
  // Releases replaced comms after the writer lock is given back; a comm
  // whose scanner never confirmed its stop goes on a thread of its own.
  void releaseComms(CommList& gone);
  // Adopts newStamp when expected is non-zero and the present first half.
  void applyStampRule(uint64_t expected, uint64_t newStamp);
  CountedPtr<HistRecorderRT> recorder();
  template <class Read>
  RTStatus readWeather(char* location, int32_t size, Read read);

  LocalRTSetup setup_;
  std::unique_ptr<MultiReaderLock> lock_;
  CommSet comms_;
  std::atomic<bool> reconfiguring_{true};
  std::atomic<ControllerDef*> def_{nullptr};
  std::atomic<int32_t> interval_{5};
  std::atomic<bool> recording_{false};
  std::mutex stateMutex_;  // password, name, the comms left behind
  char password_[265] = {};
  char name_[64] = {};
  std::vector<CommRT*> unconfirmed_;  // comms whose stop was never confirmed
  struct PointSubscription {
    int32_t owner;
    bool write;
    MBPointKey key;
  };
  std::mutex subscriptionsMutex_;
  std::vector<PointSubscription> subscriptions_;
};
