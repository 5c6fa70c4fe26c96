/*
 * Takes requests off one accepted socket, has a handler answer them and sends the replies back
 * over the same socket. While a frame is still coming in, Arriving decrypts it and sums its
 * payload; Received then runs ProcessingCmd, which takes the plaintext, reads header and payload
 * from it and compares id and sum before calling the handler. A client has to ask for an id first,
 * as no request passes before one is drawn. Replies leave through SendResponseCmd, which shares
 * the connection's cipher with the requests. The mutex covers the id and the timings and is
 * released before a reply is sent or the handler is called.
 */
#include "RemoteQV/txnserver.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <thread>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteQV/txnenvelope.h"
#include "model/controllerrt.h"
#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/msgmgr.h"

namespace {

constexpr int32_t kTxIdPauseMs = 100;
constexpr int32_t kTxIdOffset = 1000;

class QVTransactionServerImpl : public QVTransactionServer, public SHPReceiver {
 public:
  QVTransactionServerImpl(const CountedPtr<SHPSocket>& socket, QVTransactionServerParent* handler,
                          const char* label)
      : socket_(socket), handler_(handler) {
    std::snprintf(label_, sizeof label_, "%s", label != nullptr ? label : "");
    // Listen comes last because it hands out this object: the label and the members that the
    // callbacks use are ready by then.
    socket_->Listen(this);
  }
  // The receive thread calls into this object: it stops first.
  ~QVTransactionServerImpl() override { socket_->Close(); }

  bool SendResponseCmd(int32_t replyId, Blob* payload, char* errorText, int32_t size, bool encrypt) override;
  bool SendErrorText(const char* text) override;
  bool SendStatus(int32_t code, const char* text) override;

  void Received(uint32_t type, const uint8_t* payload, int32_t length) override;
  void Arriving(uint32_t type, const uint8_t* payload, int32_t from, int32_t to, int32_t length) override {
    const auto id = static_cast<int32_t>(type);
    // These two kinds of frame are not envelopes: ProcessingCmd reads the first as plain text and
    // answers the second without looking at its bytes.
    if (id == kShpFwdErrorId || id == kGetTxId) return;
    // The decryption goes first, since the sum reads the plaintext and the count that it has just
    // brought up to date.
    arrivals_.Arrived(payload, from, to, length);
    arrivingSum_.Arrived(payload, from, length, arrivals_.Plain(), arrivals_.Decrypted());
  }
  void ReceiveError(const char* text) override {
    log_.Log(kLogErr, "Receive error:%s", text);
    if (handler_ != nullptr) handler_->ReceiveError(text);
  }
  void Closed() override {
    if (handler_ != nullptr) handler_->Closed();
  }

 private:
  void ProcessingCmd(int32_t commandId, const uint8_t* bytes, int32_t length);
  void sendTransactionError(const char* text) { SendStatus(kRtTransactionFailed, text); }
  void sendTransactionId();
  bool sendEncrypted(int32_t replyId, Blob* payload, char* errorText, int32_t size);

  CountedPtr<SHPSocket> socket_;
  QVTransactionServerParent* handler_;
  AesCbcCipher cipher_;  // the connection's one: requests in, responses out
  // Built from cipher_, so it has to stay declared after it: members are initialised in the order
  // of their declaration.
  AesCbcArrivals arrivals_{cipher_};  // a request decrypted as it comes
  ArrivingPayloadSum arrivingSum_;     // its payload summed as it comes
  MsgBase log_{"QVTransactionServerImpl", -1};
  std::mutex mutex_;  // the id and the timing, shared with a handler's thread
  int32_t transactionId_ = 0;
  int64_t started_ = 0;        // ms: the command arrived
  int64_t handlerCalled_ = -1;  // ms: the handler was called, -1 not yet
  char label_[64] = {};
};

void QVTransactionServerImpl::Received(uint32_t type, const uint8_t* payload, int32_t length) {
  log_.Log(kLogMsg, "ProcessingCmd(%s)", shpCommandName(static_cast<int32_t>(type)));
  {
    std::lock_guard<std::mutex> g(mutex_);
    started_ = theClock().MonotonicMs();
    // Back to -1, so that a reply sent before the handler is called does not use the previous
    // command's time.
    handlerCalled_ = -1;
  }
  ProcessingCmd(static_cast<int32_t>(type), payload, length);
  // ProcessingCmd can return before it reaches Finish, for an id request or an unreadable header;
  // the running sum is ended here so that it does not outlast its frame.
  arrivingSum_.End();
}

// Sleeps on the thread that called Received, then draws a new id. A later request for an id
// replaces the earlier one, and envelopes that still carry the old id are then refused.
void QVTransactionServerImpl::sendTransactionId() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kTxIdPauseMs));
  const int32_t id = newTransactionId();
  {
    // The id is stored before the reply goes out, so the client's next request finds it. The lock
    // ends with this block because SendResponseCmd takes the same mutex, which is not recursive.
    std::lock_guard<std::mutex> g(mutex_);
    transactionId_ = id;
  }
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), kGetTxId, kTxnRecordVersion);
    w.PutUInt(static_cast<uint32_t>(id));
  }
  BlobRef reply(stream->Data(), static_cast<int32_t>(stream->StreamSize()));
  char text[kTcpTextSize];
  SendResponseCmd(kGetTxId, &reply, text, sizeof text, true);
}

void QVTransactionServerImpl::ProcessingCmd(int32_t commandId, const uint8_t* bytes, int32_t length) {
  if (commandId == kShpFwdErrorId) {
    // The text may come without its NUL: it is cut to the frame.
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length > 0 ? length : 0));
    sendTransactionError(text.c_str());
    return;
  }
  if (commandId == kGetTxId) {
    sendTransactionId();
    return;
  }
  // The plaintext is held by a counted pointer and passed on as the payload's holder, so the
  // payload can be a view into it and still outlive this call.
  CountedPtr<Blob> plain(arrivals_.Take(bytes, length));
  pStreamR envelope(plain.get());
  TransactionHeader header;
  // The header is read before the payload because both advance the same reader. A fault in either
  // is answered with the same text.
  if (envelope.IsEmpty() || !readTransactionHeader(envelope, header)) {
    sendTransactionError(kTxnHeaderReadError);
    return;
  }
  CountedPtr<Blob> payload;
  if (!readTransactionPayload(envelope, payload, plain)) {
    sendTransactionError(kTxnHeaderReadError);
    return;
  }
  int32_t id = 0;
  {
    // Copied out under the lock and compared outside it, since sending a fault locks the mutex
    // again.
    std::lock_guard<std::mutex> g(mutex_);
    id = transactionId_;
  }
  // Takes the same frame pointer and length that Arriving was told; if they do not match the
  // running sum, the payload is summed afresh here.
  const uint32_t sum = arrivingSum_.Finish(bytes, length, plain->Data(), payload.get());
  // Before the first id request no id is valid (drawn ids are never 0).
  const char* fault = id == 0 ? kTxnInvalidId : checkTransactionHeader(header, id, sum);
  if (fault != nullptr) {
    sendTransactionError(fault);
    return;
  }
  {
    // Noted and unlocked before the call: a handler that answers from within Command comes back
    // through SendResponseCmd, which needs this mutex.
    std::lock_guard<std::mutex> g(mutex_);
    handlerCalled_ = theClock().MonotonicMs();
  }
  if (handler_ != nullptr) handler_->Command(commandId, payload, header.clientText);
}

bool QVTransactionServerImpl::SendResponseCmd(int32_t replyId, Blob* payload, char* errorText, int32_t size,
                                              bool encrypt) {
  const int64_t prepared = theClock().MonotonicMs();
  const int64_t now = theClock().MonotonicMs();
  int64_t started;
  int64_t called;
  {
    std::lock_guard<std::mutex> g(mutex_);
    started = started_;
    // A command that came at 1000 ms, reached the handler at 1015 and is answered at 1040 logs 15
    // and 25. If the handler was not called, as for a fault, the whole time counts as the first
    // figure and the second is 0.
    called = handlerCalled_ >= 0 ? handlerCalled_ : prepared;
  }
  const int untilHandler = static_cast<int>(called - started);
  const int inHandler = static_cast<int>(prepared - called);
  const int preparing = static_cast<int>(now - prepared);
  log_.Log(kLogMsg, ",Client(%s),SendResponseCmd(%s), %d,%d,%d,  %d, ms", label_, shpCommandName(replyId),
           untilHandler, inHandler, preparing, untilHandler + inHandler + preparing);
  if (encrypt && payload != nullptr) return sendEncrypted(replyId, payload, errorText, size);
  const uint8_t* data = payload != nullptr ? payload->Data() : nullptr;
  const int32_t n = payload != nullptr ? payload->Size() : 0;
  return socket_->Send(static_cast<uint32_t>(replyId), data, n, errorText, size);
}

// The response is encrypted as it goes: the client decrypts its first
// piece while the second is encrypted.
// Nothing to encrypt, or no room for it, goes as an empty response.
bool QVTransactionServerImpl::sendEncrypted(int32_t replyId, Blob* payload, char* errorText, int32_t size) {
  const auto type = static_cast<uint32_t>(replyId);
  const int32_t n = payload->Size();
  const int32_t rounded = aesRoundedSize(n);
  const uint8_t* from = payload->Data();
  std::unique_ptr<uint8_t[]> out;
  if (from != nullptr && n > 0 && rounded > 0) out.reset(new (std::nothrow) uint8_t[static_cast<size_t>(rounded)]);
  if (!out) return socket_->Send(type, nullptr, 0, errorText, size);
  uint8_t* to = out.get();
  from = aesBlockSource(from, n, to);
  // CBC chains each piece to the 16 encrypted bytes before it: a piece at 4096 takes bytes 4080 to
  // 4095 of the output, the first piece passes null. Pieces must therefore be encrypted in order.
  // The pointers are captured by value, so the source has to be settled before this line.
  auto encryptPiece = [this, from, to](int32_t at, int32_t count) {
    return cipher_.EncryptPiece(from + at, to + at, count, at > 0 ? to + at - 16 : nullptr);
  };
  return socket_->SendReadied(type, to, rounded, encryptPiece, errorText, size);
}

// Goes straight to the socket, without encryption or a timing line. A null text is sent as a
// single NUL byte.
bool QVTransactionServerImpl::SendErrorText(const char* text) {
  const char* t = text != nullptr ? text : "";
  char error[kTcpTextSize];
  return socket_->Send(kShpErrorCmdId, t, static_cast<int32_t>(std::strlen(t)) + 1, error, sizeof error);
}

bool QVTransactionServerImpl::SendStatus(int32_t code, const char* text) {
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), kQvErrorRspId, kTxnRecordVersion);
    w.PutInt(code);
    char cut[RTStatus::kTextSize] = {};
    // Cuts the text to the buffer, its NUL included; null becomes an empty text.
    std::snprintf(cut, sizeof cut, "%s", text != nullptr ? text : "");
    w.PutString(cut);
  }
  BlobRef reply(stream->Data(), static_cast<int32_t>(stream->StreamSize()));
  char error[kTcpTextSize];
  return SendResponseCmd(kQvErrorRspId, &reply, error, sizeof error, true);
}

}  // namespace

int32_t newTransactionId() {
  uint8_t bytes[4] = {};
  uint32_t drawn;
  // RAND_bytes returns 1 on success; otherwise the standard library's random device supplies the
  // number.
  if (RAND_bytes(bytes, sizeof bytes) == 1) {
    drawn = loadLE32(bytes);
  } else {
    drawn = std::random_device{}();
  }
  // Keeps 30 bits, so ids run from 1000 to 1073742823: positive as an int32_t and never the 0 that
  // ProcessingCmd takes for no id yet.
  return static_cast<int32_t>(drawn & 0x3FFFFFFFu) + kTxIdOffset;
}

QVTransactionServer* newQVTransactionServer(const CountedPtr<SHPSocket>& socket, QVTransactionServerParent* handler,
                                            const char* clientLabel) {
  // The constructor uses the socket at once, so a missing one is turned away here. Null also comes
  // back when memory runs out.
  if (!socket) return nullptr;
  return new (std::nothrow) QVTransactionServerImpl(socket, handler, clientLabel);
}
