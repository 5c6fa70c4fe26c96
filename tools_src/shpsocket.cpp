#include "qvtoolslib/shpsocket.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

#include "qvtoolslib/shpframe.h"
#include "tools_src/shpresult.h"

namespace {

constexpr int32_t kSHPConnectTimeoutMs = 2000;

class SHPSocketImpl : public TcpReceiver, public SHPSocket {
 public:
  // The buffer starts without payload room and grows to the frames that
  // come: a waiting caller's result takes each frame's block with it.
  explicit SHPSocketImpl(const CountedPtr<TcpSocket>& transport)
      : transport_(transport), buffer_(0) {}
  // The transport's thread calls back into this object: stop it first.
  ~SHPSocketImpl() override { transport_->Close(); }
  bool IsValid() const { return buffer_.IsValid(); }

  bool Send(uint32_t type, const void* payload, int32_t length, char* errorText, int32_t size) override;
  bool SendRaw(const void* bytes, int32_t count, char* errorText, int32_t size) override;
  bool SendReadied(uint32_t type, uint8_t* payload, int32_t length,
                   const std::function<bool(int32_t from, int32_t n)>& ready, char* errorText,
                   int32_t size) override;
  void Listen(SHPReceiver* receiver) override;
  void Close() override { transport_->Close(); }
  SHPResult* Result(int32_t timeoutMs) override;
  bool HoldReading() override { return transport_->HoldReading(); }
  int32_t PumpFrame(int32_t timeoutMs) override { return transport_->PumpFrame(timeoutMs); }
  void ReleaseReading() override { transport_->ReleaseReading(); }

  bool ReadyToReceive(SockEvent&) override { return !ended_; }
  void FrameReceived() override;
  void FrameProgress() override;
  void ReceiveError(int32_t, const char* text) override {
    if (receiver_ != nullptr) receiver_->ReceiveError(text);
  }
  void Closed() override { deliverClosed(); }

 private:
  void deliverClosed() {
    if (receiver_ != nullptr && !closedSent_.exchange(true)) receiver_->Closed();
  }

  CountedPtr<TcpSocket> transport_;
  shpRecieveBuffer buffer_;
  SHPReceiver* receiver_ = nullptr;
  std::atomic<bool> ended_{false};
  std::atomic<bool> closedSent_{false};
  int32_t shown_ = 0;  // payload bytes of the frame in progress the receiver saw
  std::mutex sendMutex_;  // frames of two senders never interleave
};

// The header goes out with the caller's payload in one message; nothing is
// copied.
bool SHPSocketImpl::Send(uint32_t type, const void* payload, int32_t length, char* errorText, int32_t size) {
  if (length < 0 || length > kSHPMaxPayload) {
    std::snprintf(errorText, static_cast<size_t>(size), "Bad SHP packet size=%d", length);
    return false;
  }
  uint8_t header[kSHPHeaderSize];
  shpWriteHeader(header, type, length);
  std::lock_guard<std::mutex> g(sendMutex_);
  return transport_->SendFrame(header, kSHPHeaderSize, payload, length, errorText, size);
}

// A payload this long goes in two pieces. The first, three quarters of it
// ending on a 16-byte boundary (so that a block cipher may ready it alone),
// leaves with the header; while the second is readied the peer wakes,
// reads and works on the first, and what it does after the last byte
// comes is only the short second piece.
constexpr int32_t kSHPPiecesFrom = 16384;

bool SHPSocketImpl::SendReadied(uint32_t type, uint8_t* payload, int32_t length,
                                const std::function<bool(int32_t from, int32_t n)>& ready, char* errorText,
                                int32_t size) {
  if (length < kSHPPiecesFrom || length > kSHPMaxPayload) {
    return SHPSocket::SendReadied(type, payload, length, ready, errorText, size);
  }
  const int32_t first = length / 4 * 3 / 16 * 16;
  uint8_t header[kSHPHeaderSize];
  shpWriteHeader(header, type, length);
  std::lock_guard<std::mutex> g(sendMutex_);
  bool readied = ready(0, first);
  if (!transport_->SendFrame(header, kSHPHeaderSize, payload, first, errorText, size)) return false;
  readied = ready(first, length - first) && readied;
  if (!transport_->Send(payload + first, length - first, errorText, size)) return false;
  if (!readied) std::snprintf(errorText, static_cast<size_t>(size), "%s", kSHPNotReadied);
  return readied;
}

bool SHPSocketImpl::SendRaw(const void* bytes, int32_t count, char* errorText, int32_t size) {
  std::lock_guard<std::mutex> g(sendMutex_);
  return transport_->Send(bytes, count, errorText, size);
}

void SHPSocketImpl::Listen(SHPReceiver* receiver) {
  transport_->Close();  // the receiver changes only while the thread is stopped
  receiver_ = receiver;
  ended_ = false;
  closedSent_ = false;
  shown_ = 0;
  transport_->Listen(&buffer_, this);
}

// Hands the frame on; an error frame also ends the reception run.
void SHPSocketImpl::FrameReceived() {
  const uint32_t type = buffer_.Type();
  shown_ = 0;
  if (receiver_ != nullptr) receiver_->Received(type, buffer_.Payload(), buffer_.Length());
  buffer_.Reset();
  if (type == kSHPErrorType) {
    ended_ = true;
    deliverClosed();
  }
}

// The payload bytes a read added, once the header is in.
void SHPSocketImpl::FrameProgress() {
  if (receiver_ == nullptr || buffer_.State() != RecieveState::kBody) return;
  const int32_t have = buffer_.Count() - kSHPHeaderSize;
  if (have <= shown_) return;
  receiver_->Arriving(buffer_.Type(), buffer_.Payload(), shown_, have, buffer_.Length());
  shown_ = have;
}

SHPResult* SHPSocketImpl::Result(int32_t timeoutMs) {
  const char* text = nullptr;
  const int32_t status = transport_->Receive(&buffer_, timeoutMs, &text);
  switch (status) {
    case kTcpFrameComplete: return newSHPTransResultComplete(buffer_.TakeFrame());
    case kTcpTimeOut: return newSHPTransResultError(kSHPTimeOut, "Time-Out");
    case kTcpConnectionClosed:
    case kTcpConnectionReset:
    case kTcpReceiveError: return newSHPTransResultError(kSHPFailed, text);
    default: return newSHPTransResultError(kSHPFailed, "Undefined Receive Status");
  }
}

}  // namespace

bool SHPSocket::SendReadied(uint32_t type, uint8_t* payload, int32_t length,
                            const std::function<bool(int32_t from, int32_t n)>& ready, char* errorText,
                            int32_t size) {
  const bool readied = length <= 0 || ready(0, length);
  if (!Send(type, payload, length, errorText, size)) return false;
  if (!readied) std::snprintf(errorText, static_cast<size_t>(size), "%s", kSHPNotReadied);
  return readied;
}

SHPSocket* newSHPSocket(const CountedPtr<TcpSocket>& transport) {
  if (!transport) return nullptr;
  auto* s = new (std::nothrow) SHPSocketImpl(transport);
  if (s != nullptr && !s->IsValid()) {
    delete s;
    return nullptr;
  }
  return s;
}

SHPSocket* connectSHPSocket(const char* host, int32_t port, char* errorText, int32_t size) {
  char reason[kTcpTextSize] = "out of memory";
  CountedPtr<TCPAddress> address(newTCPAddress(host, port));
  const int fd = address ? tcpConnectWithTimeout(address.get(), kSHPConnectTimeoutMs, reason, sizeof reason) : -1;
  if (fd < 0) {
    std::snprintf(errorText, static_cast<size_t>(size), "(%s:%d) %s", host, port, reason);
    return nullptr;
  }
  CountedPtr<TcpSocket> transport(newTcpSocket(fd));
  SHPSocket* s = newSHPSocket(transport);
  if (s == nullptr) std::snprintf(errorText, static_cast<size_t>(size), "(%s:%d) out of memory", host, port);
  return s;
}
