/*
 * Sends Modbus requests over a TCP transport and brings the answers back by one of two routes.
 * Request only frames and sends; the caller then either waits in Result, which turns the
 * transport's status into a result object, or has called Listen beforehand, and FrameReceived
 * passes the answer to the receiver. Both routes collect the answer in the one buffer_.
 */
#include "qvtoolslib/mbsocket.h"

#include <cstdio>
#include <new>

namespace {

class MBSocketImpl : public TcpReceiver, public MBSocket {
 public:
  explicit MBSocketImpl(const CountedPtr<TcpSocket>& transport) : transport_(transport) {}
  // The transport's thread calls back into this object: stop it first.
  ~MBSocketImpl() override { transport_->Close(); }

  bool Request(uint16_t transactionId, uint8_t unitId, const uint8_t* pdu, int32_t pduLength, char* errorText,
               int32_t size, MBFrameBuffer* frame) override;
  void Listen(MBReceiver* receiver) override;
  void Close() override { transport_->Close(); }
  MBResult* Result(int32_t timeoutMs) override;

  bool ReadyToReceive(SockEvent&) override { return true; }
  void FrameReceived() override;
  void ReceiveError(int32_t, const char* text) override {
    if (receiver_ != nullptr) receiver_->ReceiveError(text);
  }
  void Closed() override {
    if (receiver_ != nullptr) receiver_->Closed();
  }

 private:
  CountedPtr<TcpSocket> transport_;
  ModbusRecieveBuffer buffer_;
  MBReceiver* receiver_ = nullptr;
};

bool MBSocketImpl::Request(uint16_t transactionId, uint8_t unitId, const uint8_t* pdu, int32_t pduLength,
                           char* errorText, int32_t size, MBFrameBuffer* frame) {
  MBFrameBuffer temporary;
  // A caller that passes a frame can read the request's bytes there afterwards; otherwise they
  // last only for this call.
  MBFrameBuffer& out = frame != nullptr ? *frame : temporary;
  if (!writeModbusRequest(out, transactionId, unitId, pdu, pduLength)) {
    std::snprintf(errorText, static_cast<size_t>(size), "invalid Modbus PUD length");
    return false;
  }
  return transport_->Send(out.frame, out.count, errorText, size);
}

void MBSocketImpl::Listen(MBReceiver* receiver) {
  transport_->Close();  // the receiver changes only while the thread is stopped
  receiver_ = receiver;
  transport_->Listen(&buffer_, this);
}

void MBSocketImpl::FrameReceived() {
  if (receiver_ != nullptr) {
    receiver_->Received(buffer_.TransactionId(), buffer_.UnitId(), buffer_.Pdu(), buffer_.PduLength());
  }
  // Reset only after the callback, which is handed the PDU from buffer_; it happens without a
  // receiver too, so the next frame starts afresh.
  buffer_.Reset();
}

MBResult* MBSocketImpl::Result(int32_t timeoutMs) {
  const char* text = nullptr;
  const int32_t status = transport_->Receive(&buffer_, timeoutMs, &text);
  if (status == kTcpFrameComplete) return newMBResultComplete(buffer_);
  if (status == kTcpTimeOut) return newMBResultNetTimeout();
  return newMBResultNetError(buffer_, text);
}

}  // namespace

// Returns null for an unset transport and when memory runs out.
MBSocket* newMBSocket(const CountedPtr<TcpSocket>& transport) {
  if (!transport) return nullptr;
  return new (std::nothrow) MBSocketImpl(transport);
}
