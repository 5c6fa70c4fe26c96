#include "runtime/gatewaynet.h"

#include <chrono>
#include <memory>
#include <new>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/mbsocket.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/tcpsocket.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kHostSize = 256;

class GatewayNetImpl : public GatewayNet {
 public:
  GatewayNetImpl();

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override;
  const uint8_t* GetLastRequest(int32_t& length) override;
  const uint8_t* GetLastResponse(int32_t& length) override;
  // The connection is dropped only on errors and when the transport ends.
  void Close() override {}
  void Lock() override { lock_->Lock(); }
  void Unlock() override { lock_->Unlock(); }
  const char* GetName() override;
  void SetServer(const qvNetSettings& settings) override;

  int32_t NextTransactionId() override;
  void SetNextTransactionId(int32_t id) override;
  const char* GetErrorText() override { return errorText_; }

 private:
  bool connect();
  uint16_t takeTransactionId();
  MBResult* awaitReply(uint16_t id, int32_t waitMs);
  int32_t replyWaitMs(int32_t timeoutMs) const;

  std::unique_ptr<SmpLock> lock_{newSmpLock()};
  CountedPtr<MBSocket> socket_;
  CountedPtr<TCPAddress> address_;
  bool connected_ = false;
  int32_t nextTransactionId_ = 1;
  char host_[kHostSize] = "localhost";
  int32_t port_ = 502;
  int32_t lineTimeoutMs_ = 0;  // 0: the fixed reply time
  char name_[kHostSize] = "";
  MBFrameBuffer lastRequest_;
  uint8_t lastResponse_[kMBFrameSize] = {};
  int32_t lastResponseLength_ = 0;
  char errorText_[kFormat1KSize] = "";
};

GatewayNetImpl::GatewayNetImpl() : address_(newTCPAddress(host_, port_)) {}

MBResult* GatewayNetImpl::Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                      int32_t timeoutMs) {
  SyncLockGuard guard(lock_.get());
  if (!connect()) return newMBResultError(errorText_, kMBNotSent);
  const uint16_t id = takeTransactionId();
  char text[kTcpTextSize] = "";
  if (!socket_->Request(id, address, pdu, length, text, sizeof text, &lastRequest_)) {
    format1K(errorText_, "Gateway(%s:%d) Put Error:%s", address_->AddressText(), port_, text);
    socket_.reset();
    return newMBResultError(errorText_, kMBNetError);
  }
  if (!wait) return nullptr;
  MBResult* result = awaitReply(id, replyWaitMs(timeoutMs));
  if (result == nullptr) {
    socket_.reset();
    return newMBResultError("Out of memory", kMBNetError);
  }
  const int32_t n = result->GetFrame() != nullptr ? result->GetFrameLength() : 0;
  lastResponseLength_ = n < 0 ? 0 : (n > kMBFrameSize ? kMBFrameSize : n);
  for (int32_t i = 0; i < lastResponseLength_; ++i) lastResponse_[i] = result->GetFrame()[i];
  if (result->GetState() != kMBComplete) {
    format1K(errorText_, "%s", result->GetErrorText());
    socket_.reset();  // the next transaction connects again
  }
  return result;
}

// A connection is made for the current settings at most once; a failure
// leaves none, so the next transaction tries again.
// The host's name is looked up within the connect's time, which the
// lookup and the connect share: a name service that hangs holds the line no
// longer than a unit that drops the connect.
bool GatewayNetImpl::connect() {
  if (socket_ && connected_) return true;
  const auto began = std::chrono::steady_clock::now();
  address_.reset(newTCPAddressWithin(host_, port_, kGatewayConnectMs));
  const char* why = "Out of memory";
  if (!address_ || !address_->IsValid(&why)) {
    format1K(errorText_, "Connect Error: %s", why != nullptr ? why : "");
    return false;
  }
  copyString(name_, address_->AddressText(), sizeof name_);
  const auto spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
  char text[kTcpTextSize] = "";
  const int fd = tcpConnectWithTimeout(address_.get(), static_cast<int32_t>(kGatewayConnectMs - spent), text,
                                       sizeof text);
  if (fd < 0) {
    format1K(errorText_, "Gateway(%s:%d) Connect Error:%s", address_->AddressText(), port_, text);
    return false;
  }
  CountedPtr<TcpSocket> tcp(newTcpSocket(fd));
  socket_.reset(newMBSocket(tcp));
  if (!socket_) {
    format1K(errorText_, "Gateway(%s:%d) Connect Error:%s", address_->AddressText(), port_, "Out of memory");
    return false;
  }
  connected_ = true;
  return true;
}

uint16_t GatewayNetImpl::takeTransactionId() {
  const int32_t id = nextTransactionId_;
  nextTransactionId_ = id + 1 > kGatewayLastTransactionId ? 1 : id + 1;
  return static_cast<uint16_t>(id);
}

// Set up with a time-out of its own, the transport waits that and the
// caller's, as a serial line does: a program that relays the reply (a server
// gateway) must answer before its client gives up. Without, the fixed time.
int32_t GatewayNetImpl::replyWaitMs(int32_t timeoutMs) const {
  if (lineTimeoutMs_ <= 0) return kGatewayReplyMs;
  return lineTimeoutMs_ + (timeoutMs > 0 ? timeoutMs : 0);
}

// A reply that carries another transaction id is a late answer to an
// earlier request (one that timed out or was sent without waiting): it is
// dropped and the wait goes on, so it never counts for this request.
MBResult* GatewayNetImpl::awaitReply(uint16_t id, int32_t waitMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return newMBResultNetTimeout();
    MBResult* result = socket_->Result(static_cast<int32_t>(left));
    if (result == nullptr || result->GetState() != kMBComplete || result->GetTransactionId() == id) return result;
    delete result;
  }
}

const uint8_t* GatewayNetImpl::GetLastRequest(int32_t& length) {
  SyncLockGuard guard(lock_.get());
  length = lastRequest_.count;
  return lastRequest_.frame;
}

const uint8_t* GatewayNetImpl::GetLastResponse(int32_t& length) {
  SyncLockGuard guard(lock_.get());
  length = lastResponseLength_;
  return lastResponse_;
}

const char* GatewayNetImpl::GetName() {
  SyncLockGuard guard(lock_.get());
  if (name_[0] == '\0' && address_) copyString(name_, address_->AddressText(), sizeof name_);
  return name_;
}

// Even unchanged settings make the next transaction connect anew.
void GatewayNetImpl::SetServer(const qvNetSettings& settings) {
  SyncLockGuard guard(lock_.get());
  copyString(host_, settings.name != nullptr ? settings.name : "", sizeof host_);
  port_ = settings.number;
  lineTimeoutMs_ = settings.timeoutMs > 0 ? settings.timeoutMs : 0;
  connected_ = false;
}

int32_t GatewayNetImpl::NextTransactionId() {
  SyncLockGuard guard(lock_.get());
  return nextTransactionId_;
}

void GatewayNetImpl::SetNextTransactionId(int32_t id) {
  SyncLockGuard guard(lock_.get());
  nextTransactionId_ = id < 1 || id > kGatewayLastTransactionId ? 1 : id;
}

}  // namespace

GatewayNet* newGatewayNet() { return new (std::nothrow) GatewayNetImpl(); }
