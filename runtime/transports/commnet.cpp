#include "runtime/commnet.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "qvtoolslib/commport.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/textutil.h"
#include "runtime/transports/rtureply.h"

namespace {

constexpr int kErrorSize = 1024;
// A reply frame ends after this much silence on the line, unless it is
// whole before: its length known from the request, its CRC matching (it
// then ends after 3.5 characters of silence, the port's frame end).
constexpr int kFrameGapMs = 25;
// The port's own inter-character interval; reception overrides it.
constexpr int kPortIntervalMs = 10;

// The receiver: idle (listening, no request out), awaiting a reply to the
// request just written, or failed (the port must be reopened).
enum class RxState { kIdle, kAwaiting, kFailed };

class MBResultCommNetComplete : public MBResult {
 public:
  MBResultCommNetComplete(const uint8_t* frame, int32_t length) {
    length_ = frame == nullptr || length < 0 ? 0 : (length > kCommNetFrameSize ? kCommNetFrameSize : length);
    if (length_ > 0) std::memcpy(frame_, frame, static_cast<size_t>(length_));
  }
  const uint8_t* GetFrame() override { return length_ > 0 ? frame_ : nullptr; }
  int32_t GetFrameLength() override { return length_; }
  int32_t GetTransactionId() override { return 1; }
  int32_t GetHeaderField() override { return 0; }
  const uint8_t* GetPdu() override { return length_ >= 3 ? frame_ + 1 : nullptr; }
  int32_t GetPduLength() override { return length_ >= 3 ? length_ - 3 : 0; }
  int32_t GetState() override { return kMBComplete; }
  const char* GetErrorText() override { return ""; }

 private:
  uint8_t frame_[kCommNetFrameSize] = {};
  int32_t length_ = 0;
};

class CommNetImpl : public CommNet, public CommSink, public MsgBase {
 public:
  explicit CommNetImpl(CommPort* port);
  ~CommNetImpl() override;
  CommNetImpl(const CommNetImpl&) = delete;
  CommNetImpl& operator=(const CommNetImpl&) = delete;

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override {
    return SizedTransaction(address, pdu, length, wait, timeoutMs, 0);
  }
  MBResult* SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs,
                             int32_t replyPduLength) override;
  const uint8_t* GetLastRequest(int32_t& length) override {
    length = requestLength_;
    return request_;
  }
  const uint8_t* GetLastResponse(int32_t& length) override {
    SyncLockGuard s(stateLock_.get());
    length = responseLength_;
    return response_;
  }
  void Close() override { ClosePort(); }
  void Lock() override {}
  void Unlock() override {}
  const char* GetName() override { return port_->GetConfigText(); }
  void SetServer(const qvNetSettings& settings) override {
    SetPort(settings.name, settings.number, settings.timeoutMs);
  }

  void ClosePort() override;
  void OpenPort() override;
  const char* GetPortName() override { return portNameText_; }
  void SetPortName(const char* name) override { copyString(portNameText_, name != nullptr ? name : "", 32); }
  void SetPort(const char* portName, int32_t baud, int32_t timeoutMs) override;

  void RxStarted() override;
  void RxData(const uint8_t* bytes, int count) override;
  void RxError(int code, const char* text) override;
  bool RxFrameWhole(const uint8_t* bytes, int count) override;

 private:
  void buildRequest(uint8_t address, const uint8_t* pdu, int32_t length, int32_t replyPduLength);
  int32_t sendAndWait(bool wait, int32_t timeoutMs);
  int32_t checkReply(uint8_t address);
  void reopenPort();
  void startReception() { port_->StartReceive(this, 0, kFrameGapMs); }
  // Logs the text and keeps it as the transport's last error.
  __attribute__((format(printf, 3, 4))) void fail(LogType type, const char* format, ...);
  void errorText(char (&out)[256]);

  CountedPtr<EventFlag> responseEvent_{newEventFlag(false, true)};
  CountedPtr<EventFlag> errorEvent_{newEventFlag(false, true)};
  CountedPtr<SmpLock> txLock_{newSmpLock()};    // one transaction at a time
  CountedPtr<SmpLock> stateLock_{newSmpLock()}; // lineBusy_, rxState_, the reply
  bool portOpen_ = false;
  bool lineBusy_ = false;
  RxState rxState_ = RxState::kIdle;
  // The burst being received began before the request was about to go
  // out: it cannot be the reply (a late answer to an earlier request).
  bool burstEarly_ = false;
  // What tells the awaited reply's length: the request's function and the
  // caller's reply PDU length (0 unknown).
  uint8_t requestFunction_ = 0;
  int32_t replyPduLength_ = 0;
  char portNameText_[32] = {};
  int32_t timeoutMs_ = 500;
  uint8_t response_[kCommNetFrameSize] = {};
  int32_t responseLength_ = 0;
  uint8_t request_[kCommNetFrameSize] = {};
  int32_t requestLength_ = 0;
  int32_t result_ = kMBComplete;
  int32_t portIndex_ = 0;  // the activity LED of COM1 and COM2
  char error_[kErrorSize] = {};
  CountedPtr<CommPort> port_;  // last: its receive thread ends first
};

CommNetImpl::CommNetImpl(CommPort* port) : MsgBase("CommNetImpl", -1), port_(port) {
  port_->Configure("COM1", 19200, 'N', 8, 1, kPortIntervalMs);
  OpenPort();
}

CommNetImpl::~CommNetImpl() {
  port_->StopReceive();
  port_->ClosePort();
}

void CommNetImpl::fail(LogType type, const char* format, ...) {
  char text[kErrorSize];
  va_list args;
  va_start(args, format);
  vformatToBuffer(text, sizeof text, format, args);
  va_end(args);
  Log(type, "%s", text);
  SyncLockGuard s(stateLock_.get());
  copyString(error_, text, sizeof error_);
}

void CommNetImpl::errorText(char (&out)[256]) {
  SyncLockGuard s(stateLock_.get());
  copyString(out, error_, sizeof out);
}

void CommNetImpl::ClosePort() {
  SyncLockGuard tx(txLock_.get());
  port_->ClosePort();
  portOpen_ = false;
}

// Reception is stopped before the state lock is taken: the receive thread
// may be waiting for that lock inside a callback.
void CommNetImpl::OpenPort() {
  SyncLockGuard tx(txLock_.get());
  port_->StopReceive();
  SyncLockGuard s(stateLock_.get());
  lineBusy_ = false;
  rxState_ = RxState::kIdle;
  port_->Purge();
  startReception();  // a port that cannot open reports through RxError
  portOpen_ = true;
}

void CommNetImpl::reopenPort() {
  port_->ClosePort();
  portOpen_ = false;
  OpenPort();
}

void CommNetImpl::SetPort(const char* portName, int32_t baud, int32_t timeoutMs) {
  SyncLockGuard tx(txLock_.get());
  if (portName != nullptr && std::strcmp(portName, "COM1") == 0) portIndex_ = 0;
  if (portName != nullptr && std::strcmp(portName, "COM2") == 0) portIndex_ = 1;
  timeoutMs_ = timeoutMs;
  port_->Configure(portName != nullptr ? portName : "", baud, 'N', 8, 1, kPortIntervalMs);
  portOpen_ = false;
  OpenPort();
}

MBResult* CommNetImpl::SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                        int32_t timeoutMs, int32_t replyPduLength) {
  if (length > kCommNetFrameSize - 3) {
    char text[256];
    formatToBuffer(text, sizeof text, "COMM Modbus command(len=%d), exceeds max length",
                   static_cast<int32_t>(static_cast<uint32_t>(length) + 3u));
    fail(kLogW1, "%s", text);
    return newMBResultError(text, kMBBadReply);
  }
  SyncLockGuard tx(txLock_.get());
  buildRequest(address, pdu, length, replyPduLength);
  int32_t state = sendAndWait(wait, timeoutMs);
  if (wait && state == kMBComplete) state = checkReply(address);
  if (state != kMBComplete) {
    char text[256];
    errorText(text);
    return newMBResultError(text, state);
  }
  if (!wait) return newMBResultCommNetComplete(nullptr, 0);
  SyncLockGuard s(stateLock_.get());
  return newMBResultCommNetComplete(response_, responseLength_);
}

void CommNetImpl::buildRequest(uint8_t address, const uint8_t* pdu, int32_t length, int32_t replyPduLength) {
  requestLength_ = writeRtuFrame(request_, kCommNetFrameSize, address, pdu, length);
  SyncLockGuard s(stateLock_.get());
  responseLength_ = 0;
  requestFunction_ = pdu != nullptr && length > 0 ? pdu[0] : 0;
  replyPduLength_ = replyPduLength;
}

// Writes the request and waits for the receiver; the result state.
int32_t CommNetImpl::sendAndWait(bool wait, int32_t timeoutMs) {
  if (!portOpen_) OpenPort();
  bool reopen = false;
  {
    SyncLockGuard s(stateLock_.get());
    result_ = kMBComplete;
    // Bytes the receiver has not taken yet (its thread is late) are a burst
    // that began before this request: the line is busy as when it is seen.
    if (lineBusy_ || (rxState_ != RxState::kFailed && port_->InputWaiting())) {
      fail(kLogW1, "RS485 line is busy");
      return kMBNetError;
    }
    if (rxState_ == RxState::kAwaiting) {
      fail(kLogW1, "Transaction in progress");
      return kMBNetError;
    }
    reopen = rxState_ == RxState::kFailed;
  }
  if (reopen) reopenPort();
  responseEvent_->Reset();
  errorEvent_->Reset();
  {
    SyncLockGuard s(stateLock_.get());
    // A port that failed to open again has no receiver: nothing goes out.
    if (rxState_ == RxState::kFailed) {
      fail(kLogErr, "COMM TX error (%s)", port_->GetErrorText());
      return kMBNotSent;
    }
    rxState_ = RxState::kAwaiting;
  }
  const char* portText = nullptr;
  if (!port_->Write(request_, requestLength_, &portText)) {
    {
      SyncLockGuard s(stateLock_.get());
      rxState_ = RxState::kFailed;
    }
    fail(kLogErr, "COMM TX error (%s)", portText != nullptr ? portText : port_->GetErrorText());
    return kMBNotSent;
  }
  if (!wait) {
    SyncLockGuard s(stateLock_.get());
    rxState_ = RxState::kIdle;
    return kMBComplete;
  }
  int32_t total = timeoutMs_ + timeoutMs;
  if (total < 0) total = 0;
  if (EventFlag::WaitAny({responseEvent_, errorEvent_}, false, total) < 0) {
    {
      SyncLockGuard s(stateLock_.get());
      rxState_ = RxState::kIdle;
    }
    fail(kLogW1, "COMM Receive timeout after(%dms).", total);
    return kMBTimeOut;
  }
  SyncLockGuard s(stateLock_.get());
  return result_;
}

// The reply must carry its CRC and come from the device asked.
int32_t CommNetImpl::checkReply(uint8_t address) {
  int32_t n = 0;
  uint8_t from = 0;
  bool crcOk = false;
  {
    SyncLockGuard s(stateLock_.get());
    n = responseLength_;
    crcOk = rtuCrcMatches(response_, n);
    if (n > 0) from = response_[0];
  }
  if (n <= 1) {
    fail(kLogW1, "COMM RX error (len=%d, no CRC found)", n);
    return kMBBadReply;
  }
  if (!crcOk) {
    fail(kLogW1, "COMM RX error (CRC does not match)");
    return kMBBadReply;
  }
  if (from != address) {
    fail(kLogW1, "COMM RX error (address %d, expected %d)", from, address);
    return kMBBadReply;
  }
  return kMBComplete;
}

void CommNetImpl::RxStarted() {
  SyncLockGuard s(stateLock_.get());
  lineBusy_ = true;
  burstEarly_ = rxState_ != RxState::kAwaiting;
}

// A frame has ended (the line was silent for the interval).
void CommNetImpl::RxData(const uint8_t* bytes, int count) {
  SyncLockGuard s(stateLock_.get());
  if (rxState_ == RxState::kAwaiting && !burstEarly_) {
    if (count <= kCommNetFrameSize) {
      if (count > 0) std::memcpy(response_, bytes, static_cast<size_t>(count));
      responseLength_ = count < 0 ? 0 : count;
      rxState_ = RxState::kIdle;
      responseEvent_->Set();
    } else {
      fail(kLogW1, "Response too long, len=%d", count);
      result_ = kMBNetError;
      rxState_ = RxState::kFailed;
      errorEvent_->Set();
    }
  }
  if (rxState_ == RxState::kIdle || rxState_ == RxState::kAwaiting) startReception();
  lineBusy_ = false;
  burstEarly_ = false;
}

// Only the awaited reply is judged; any other burst ends by the gap as
// before. A reply longer than its length, or whose CRC does not match at
// that length, ends by the gap too.
bool CommNetImpl::RxFrameWhole(const uint8_t* bytes, int count) {
  SyncLockGuard s(stateLock_.get());
  if (rxState_ != RxState::kAwaiting || burstEarly_) return false;
  const int32_t whole = rtuReplyFrameLength(requestFunction_, replyPduLength_, bytes, count);
  return whole > 0 && whole == count && rtuCrcMatches(bytes, count);
}

// Reception is not restarted: the next transaction reopens the port.
void CommNetImpl::RxError(int code, const char* text) {
  SyncLockGuard s(stateLock_.get());
  if (rxState_ == RxState::kIdle) {
    rxState_ = RxState::kFailed;
  } else if (rxState_ == RxState::kAwaiting) {
    rxState_ = RxState::kFailed;
    fail(kLogErr, "RX COMM ERROR(%d):%s.", code, text != nullptr ? text : "");
    result_ = kMBNetError;
    errorEvent_->Set();
  }
  lineBusy_ = false;
  burstEarly_ = false;
}

}  // namespace

CommNet* newCommNetOnPort(CommPort* port) {
  if (port == nullptr) return nullptr;
  return new (std::nothrow) CommNetImpl(port);
}

CommNet* newCommNet() { return newCommNetOnPort(newCommPort()); }

MBResult* newMBResultCommNetComplete(const uint8_t* frame, int32_t length) {
  return new (std::nothrow) MBResultCommNetComplete(frame, length);
}
