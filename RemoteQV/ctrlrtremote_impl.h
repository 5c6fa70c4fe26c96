// The remote runtime's implementation, shared by its sources, tests and
// fuzz target. One runtime lock serialises the exchanges: it is taken
// before the connection check and released after the reply has been read,
// so one object never has two requests in flight; the chunked transfers
// hold it across all their chunks. The upload poller shares the transaction
// client and, with every exchange of the runtime, takes the one lock around
// each Transact on it. The socket's receive thread only clears the
// connected flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "RemoteQV/ncconnect.h"
#include "RemoteQV/pollprogramupload.h"
#include "RemoteQV/txnclient.h"
#include "model/controllerdef.h"
#include "model/controllerrt.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/pstream.h"

class ControllerRTRemote : public ControllerRT, public QVTransactionClientParent {
 public:
  explicit ControllerRTRemote(const char* clientText);
  ~ControllerRTRemote() override;
  ControllerRTRemote(const ControllerRTRemote&) = delete;
  ControllerRTRemote& operator=(const ControllerRTRemote&) = delete;

  bool IsOffline() override { return offline_.load(); }
  RTStatus SetPassword(const char* oldText, const char* newText) override;
  RTStatus SyncDef(ControllerDef* def, AsyncProgressMonitor* monitor) override;
  RTStatus SetDef(ControllerDef* def, AsyncProgressMonitor* monitor) override;
  RTStatus GetDef(ControllerDef*& out) override;
  RTStatus CommSyncDef(DefCord cord, CommDef* def, AsyncProgressMonitor* monitor) override;
  RTStatus DevSyncDef(DefCord cord, DeviceDef* def) override;
  RTStatus Disconnect() override;
  RTStatus ValidatePassword(const char* text) override;
  RTStatus Reset() override;
  RTStatus StartRecordNew() override { return rtStatusNotImplemented; }
  RTStatus StartRecord(uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus StopRecord(uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus SetRecordingRate(int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus DevGetPreconfig(DefCord cord, PreConfigRecord& out) override;
  RTStatus DevInitUpload(DefCord cord, AsyncProgressMonitor* monitor, HwProgBuf* program) override;
  RTStatus DevChangeAddress(DefCord cord, int32_t currentAddress) override;
  RTStatus DevRefreshNVs(DefCord cord, CountedPtr<Blob>& out) override;
  RTStatus SetScanMode(DefCord cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) override;
  RTStatus DevReadRTC(DefCord cord, SYSTEMTIME& out) override;
  RTStatus DevWriteRTC(DefCord cord, SYSTEMTIME clock) override;
  RTStatus DevGetNpoints(DefCord cord, uint32_t& count, int32_t kind, uint64_t first, uint64_t second) override;
  RTStatus DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t stepSeconds, NameList* points,
                          CountedPtr<Blob>& out) override;
  RTStatus DevInitFlash(DefCord cord, AsyncProgressMonitor* monitor, const uint8_t* blob, int32_t length) override;
  RTStatus FlashStatus(DefCord cord, FlashState& out) override;
  RTStatus GetFlashLog(DefCord cord, char* buffer, int32_t size) override;
  RTStatus CancelFlash(DefCord cord) override;
  RTStatus CtrlGetStatus(CtrlStatus& out) override;
  RTStatus CommGetStatus(DefCord cord, bool& found) override;
  RTStatus DevGetStatus(DefCord cord, bool& dataReady) override;
  RTStatus CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length, MBResult*& out,
                             bool wait) override;
  RTStatus CommScanIdent(DefCord cord, int32_t address, DeviceIdentRecord& out) override;
  RTStatus CommSendReset(DefCord cord, int32_t address) override;
  RTStatus GetCurrentWeather(char* location, int32_t size, WeatherCurrentRec& out) override;
  RTStatus GetForecastWeather(char* location, int32_t size, int32_t day, WeatherForecastRec& out) override;
  RTStatus RequestTempScan(DefCord) override { return rtStatusOk; }
  RTStatus CancelTempScan(DefCord) override { return rtStatusOk; }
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
  RTStatus IsNVChanged(DefCord, bool&) override { return rtStatusNotSupported; }
  RTStatus Ping() override;

  // Opens the connection and hands it to adoptClient; on failure errorText
  // (size bytes) says why.
  virtual bool Connect(char* errorText, int32_t size) = 0;
  // Added to every operation's own time-out.
  virtual int32_t ReplyTimeout() { return 3000; }

  // QVTransactionClientParent, on the socket's receive thread or in Transact.
  void ReceiveError(const char*) override {}
  void ConnectionClosed() override { connected_ = false; }
  bool IsReplyEncrypted(int32_t replyId) override;

  int32_t ServerVersion() const { return serverVersion_.load(); }

  // SetDef and SyncDef under their command ids: the definition written,
  // packed and sent in chunks.
  RTStatus SendProgram(int32_t commandId, ControllerDef* def, AsyncProgressMonitor* monitor);
  // The chunks of a packed definition, with the monitor told of each.
  RTStatus SendPackedChunks(int32_t commandId, const uint8_t* bytes, uint32_t total, AsyncProgressMonitor* monitor);

 protected:
  // Replaces the transaction client (the old one's socket closes) and gives
  // it the client text.
  void adoptClient(QVTransactionClient* client);
  // Keeps the server version of a connection attempt; a made connection
  // gets its transaction client and clears the offline flag.
  bool finishConnect(bool ok, const NCConnection& c);

  std::atomic<bool> offline_{false};
  std::atomic<int32_t> serverVersion_{0};
  MsgBase log_{"ControllerRTRemote", -1};

 private:
  // One exchange: the request written by write, the reply handed to read
  // (false: a broken reply). Status-only operations pass no reader.
  template <class Write, class Read>
  RTStatus call(int32_t commandId, int32_t opTimeoutMs, Write write, Read read);
  template <class Write>
  RTStatus call(int32_t commandId, int32_t opTimeoutMs, Write write);
  void begin(int32_t commandId);
  // Connects when needed and transacts; the reply record when the server
  // sent data, else null with the status in out.
  pStreamR* exchange(int32_t commandId, int32_t opTimeoutMs, RTStatus& out);
  // The same for a request written elsewhere; the client may encrypt next,
  // the following request, while this one's reply is awaited.
  pStreamR* transact(int32_t commandId, int32_t opTimeoutMs, Blob* request, Blob* next, RTStatus& out);
  RTStatus broken(int32_t commandId, const char* what);
  // One chunked or single exchange under the held runtime lock; the reply
  // record, if any, is dropped.
  template <class Write>
  RTStatus send(int32_t commandId, int32_t opTimeoutMs, Write write);
  bool ensureConnected(int32_t commandId, RTStatus& out);
  RTStatus sendChunksLocked(int32_t commandId, const uint8_t* bytes, uint32_t total, AsyncProgressMonitor* monitor);
  RTStatus getDefLocked(std::vector<uint8_t>& packed);
  // Under the held runtime lock: a new poller for cord replaces the running
  // one, which is cancelled.
  RTStatus startPoller(const DefCord& cord, AsyncProgressMonitor* monitor);
  // tell: the stopped poller's monitor hears "Disconnected" (not when the
  // runtime goes: the monitor may be gone before it).
  void stopPoller(bool tell);

  std::mutex lock_;  // the runtime lock
  std::unique_ptr<bStreamPlus> payload_;
  std::unique_ptr<pStreamWriter> writer_;
  pStreamR reply_;
  CountedPtr<Blob> replyBytes_;
  std::atomic<bool> connected_{false};
  char errorText_[256] = {};
  char clientText_[65] = {};
  std::shared_ptr<QVTransactionClient> client_;
  // One Transact at a time on the client, the poller's included.
  std::shared_ptr<std::mutex> transactLock_ = std::make_shared<std::mutex>();
  std::mutex pollerLock_;  // guards poller_
  std::unique_ptr<PollProgramUpload> poller_;
  // The definition GetDef read last; the caller's pointer stays valid until
  // the next GetDef or the runtime goes.
  std::unique_ptr<ControllerDef> fetched_;
  // SetDef's written definition and packing buffer, kept under the runtime
  // lock for the next transfer: fresh pages of ten megabytes cost more to
  // touch than the writing itself.
  std::unique_ptr<bStreamPlus> defScratch_;
  std::vector<uint8_t> packScratch_;
  // A chunked transfer's requests, in turn: each is written before the
  // reply to the one before it comes.
  std::unique_ptr<bStreamPlus> chunkRequests_[2];
};

// A runtime whose connection is the caller's: each Connect asks connect for
// a transaction client (null fails with its text). Tests and the fuzz
// target use it with scripted clients.
class ControllerRTRemoteScripted : public ControllerRTRemote {
 public:
  using Connector = QVTransactionClient* (*)(void* context, char* errorText, int32_t size);
  ControllerRTRemoteScripted(const char* clientText, Connector connect, void* context)
      : ControllerRTRemote(clientText), connect_(connect), context_(context) {}
  bool Connect(char* errorText, int32_t size) override;

 private:
  Connector connect_;
  void* context_;
};
