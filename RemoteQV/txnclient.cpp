/*
 * Carries out one request and its reply at a time over a socket. A call fetches the connection's
 * id if it has none, encrypts the payload into an envelope, sends it with the socket's reading
 * held and then reads the reply itself. The receiver's callbacks store what came under a mutex and
 * then set an event, which the waiting caller turns into a reply id. Failures on the client's side
 * end in fail, with errorText_ as the reply.
 */
#include "RemoteQV/txnclient_impl.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "RemoteNetworkControllerIntf/shpcommands.h"

namespace {

// The id exchange has this limit of its own, so a first request can wait up to 8 seconds for the
// id and then timeoutMs for its reply.
constexpr int32_t kGetTxIdTimeoutMs = 8000;
// The values are the positions in events_ and in the list given to WaitAny, so all three must keep
// one order.
enum : int { kEventError = 0, kEventClosed = 1, kEventReply = 2 };

}  // namespace

QVTransactionReceiver::QVTransactionReceiver(QVTransactionClientParent* parent, AesCbcCipher& cipher)
    : parent_(parent), cipher_(cipher) {
  for (auto& e : events_) e.reset(newEventFlag(false, true));
}

// Arriving and Received must get the same answer for a frame, since Received takes from arrivals_
// what Arriving has fed into it.
bool QVTransactionReceiver::isEncrypted(uint32_t type) {
  // Error frames travel plain at both ends.
  if (type == kShpErrorCmdId) return false;
  const int32_t id = static_cast<int32_t>(type);
  return parent_ != nullptr ? parent_->IsReplyEncrypted(id) : shpReplyEncrypted(id);
}

void QVTransactionReceiver::Arriving(uint32_t type, const uint8_t* payload, int32_t from, int32_t to,
                                     int32_t length) {
  if (isEncrypted(type)) arrivals_.Arrived(payload, from, to, length);
}

void QVTransactionReceiver::Received(uint32_t type, const uint8_t* payload, int32_t length) {
  CountedPtr<Blob> blob;
  if (isEncrypted(type)) {
    blob.reset(arrivals_.Take(payload, length));
  } else {
    BlobRef bytes(payload, length);
    blob.reset(newBlobImplCopy(&bytes));
  }
  {
    std::lock_guard<std::mutex> g(mutex_);
    replyId_ = static_cast<int32_t>(type);
    reply_ = blob;
  }
  events_[kEventReply]->Set();
}

void QVTransactionReceiver::ReceiveError(const char* text) {
  log_.Log(kLogErr, "Receive error:%s", text);
  {
    std::lock_guard<std::mutex> g(mutex_);
    std::snprintf(errorText_, sizeof errorText_, "Receive error:%s", text);
  }
  // The owner hears first, so it knows by the time the caller wakes.
  if (parent_ != nullptr) parent_->ReceiveError(text);
  events_[kEventError]->Set();
}

void QVTransactionReceiver::Closed() {
  if (parent_ != nullptr) parent_->ConnectionClosed();
  events_[kEventClosed]->Set();
}

// The closed event is left alone, so a close noticed between two requests is not wiped out by the
// next one.
void QVTransactionReceiver::Arm() {
  events_[kEventReply]->Reset();
  events_[kEventError]->Reset();
}

int32_t QVTransactionReceiver::Wait(int32_t timeoutMs) {
  const int32_t which = EventFlag::WaitAny({events_[0], events_[1], events_[2]}, false, timeoutMs);
  // A server that answers and hangs up at once leaves events 1 and 2 both set. If the wait reports
  // 1, a look without waiting at event 2 turns the result into 2 and the reply is not lost.
  if (which == kEventClosed && EventFlag::Wait(events_[kEventReply], 0) == 0) return kEventReply;
  return which;
}

int32_t QVTransactionReceiver::ReplyId() {
  std::lock_guard<std::mutex> g(mutex_);
  return replyId_;
}

CountedPtr<Blob> QVTransactionReceiver::Reply() {
  std::lock_guard<std::mutex> g(mutex_);
  return reply_;
}

void QVTransactionReceiver::ErrorText(char* out, int32_t size) {
  std::lock_guard<std::mutex> g(mutex_);
  std::snprintf(out, static_cast<size_t>(size), "%s", errorText_);
}

QVTransactionClientImpl::QVTransactionClientImpl(const CountedPtr<SHPSocket>& socket,
                                                 QVTransactionClientParent* parent)
    : socket_(socket), receiver_(parent, cipher_), envelope_(newbStreamPlusMem()) {
  // Listening starts last, as callbacks may come from here on and need every member built.
  socket_->Listen(&receiver_);
}

// The receive thread calls into the receiver: it stops before the members go.
QVTransactionClientImpl::~QVTransactionClientImpl() { socket_->Close(); }

// Works on requests framed from now on; one already sealed ahead keeps the text it was sealed
// with.
void QVTransactionClientImpl::SetClientName(const char* text) { setHeaderClientText(header_, text); }

void QVTransactionClientImpl::setError(const char* text) {
  std::snprintf(errorText_, sizeof errorText_, "%s", text);
}

int32_t QVTransactionClientImpl::fail(CountedPtr<Blob>& reply) {
  errorBlob_.reset(newBlobImplCopy(errorText_, static_cast<int32_t>(std::strlen(errorText_)) + 1));
  reply = errorBlob_;
  return kShpErrorCmdId;
}

int32_t QVTransactionClientImpl::seal(bStreamPlus* into, const uint8_t* payload, int32_t length) {
  header_.id = transactionId_;
  const char* error = nullptr;
  const int32_t sealed = sealRequest(cipher_, into, header_, payload, length, error);
  if (sealed <= 0) setError(error);
  return sealed;
}

// The request is encrypted as it goes: the server decrypts its first
// piece while the second is encrypted.
bool QVTransactionClientImpl::send_cmd(int32_t commandId, const uint8_t* payload, int32_t length) {
  // The callback below uses plain by reference and reads the payload as it encrypts, so both must
  // last until sendFrame returns.
  RequestPlain plain;
  header_.id = transactionId_;
  const int32_t framed = frameRequest(envelope_.get(), header_, payload, length, plain);
  if (framed <= 0) {
    setError(kTxnOutOfMemory);
    return false;
  }
  uint8_t* bytes = envelope_->Data();
  bool encrypted = true;
  const bool sent = sendFrame(commandId, framed, [this, &plain, bytes, &encrypted](int32_t from, int32_t n) {
    // The call stands before the && so that it runs for each piece asked for, and one failure
    // stays recorded even if a later piece succeeds.
    encrypted = encryptRequest(cipher_, plain, bytes, from, n) && encrypted;
    return encrypted;
  });
  // The caller hears what failed, as when a request is sealed whole.
  if (!encrypted) setError(kTxnEncryptionFailed);
  return sent;
}

bool QVTransactionClientImpl::sendSealed(int32_t commandId, int32_t sealed) { return sendFrame(commandId, sealed, {}); }

bool QVTransactionClientImpl::sendFrame(int32_t commandId, int32_t count,
                                        const std::function<bool(int32_t, int32_t)>& ready) {
  // Frames that came before the request are handed on before Arm clears them.
  holding_ = socket_->HoldReading();
  receiver_.Arm();
  char text[kTcpTextSize] = {};
  const auto type = static_cast<uint32_t>(commandId);
  uint8_t* bytes = envelope_->Data();
  const bool sent = ready ? socket_->SendReadied(type, bytes, count, ready, text, sizeof text)
                          : socket_->Send(type, bytes, count, text, sizeof text);
  // On success reading stays held, so a GetResponse has to follow; on failure the hold is given
  // back here.
  if (!sent) {
    release();
    setError(text);
    return false;
  }
  return true;
}

void QVTransactionClientImpl::release() {
  if (holding_) socket_->ReleaseReading();
  holding_ = false;
}

int32_t QVTransactionClientImpl::GetResponse(int32_t timeoutMs, CountedPtr<Blob>& reply) {
  // Read here, the reply (or the end of the connection) reaches the
  // receiver before the wait, which then only looks.
  if (holding_) {
    // What PumpFrame met is judged by the events alone: if nothing came in time, the wait of 0
    // below gives -1 and the time-out text.
    socket_->PumpFrame(timeoutMs);
    release();
    timeoutMs = 0;
  }
  const int32_t event = receiver_.Wait(timeoutMs);
  switch (event) {
    case kEventReply:
      reply = receiver_.Reply();
      return receiver_.ReplyId();
    case kEventError: receiver_.ErrorText(errorText_, sizeof errorText_); break;
    case kEventClosed:
      log_.Log(kLogErr, "%s", kTxnConnectionClosed);
      setError(kTxnConnectionClosed);
      break;
    case -1:
      log_.Log(kLogErr, "%s", kTxnReceiveTimeout);
      setError(kTxnReceiveTimeout);
      break;
    default: std::snprintf(errorText_, sizeof errorText_, "Unexpected reveive event %d", event); break;
  }
  return fail(reply);
}

// transactionId_ is still 0 at this point, so the envelope of the id request carries id 0.
bool QVTransactionClientImpl::get_initial_transid() {
  uint8_t request[kRecordHeaderSize];
  storeTxIdRequest(request);
  if (!send_cmd(kGetTxId, request, sizeof request)) return false;
  CountedPtr<Blob> reply;
  const int32_t id = GetResponse(kGetTxIdTimeoutMs, reply);
  if (id == kShpErrorCmdId) return false;
  if (id != kGetTxId) {
    setError(kTxnUnexpectedId);
    return false;
  }
  pStreamR record(reply.get());
  uint32_t value = 0;
  if (record.ReadUInt(value) != 4) {
    setError(kTxnUnexpectedId);
    return false;
  }
  transactionId_ = static_cast<int32_t>(value);
  // Set only after every check, so a failed exchange is tried again with the next request.
  haveId_ = true;
  return true;
}

// The connection's id is fetched with its first request.
bool QVTransactionClientImpl::haveTransactionId() {
  if (haveId_ || get_initial_transid()) return true;
  log_.Log(kLogErr, "!connected(err) %s", errorText_);
  return false;
}

int32_t QVTransactionClientImpl::failedSend(CountedPtr<Blob>& reply) {
  log_.Log(kLogErr, "!send_cmd(err) %s", errorText_);
  return fail(reply);
}

bool QVTransactionClientImpl::sendPayload(int32_t commandId, Blob* payload) {
  return send_cmd(commandId, payload != nullptr ? payload->Data() : nullptr, payload != nullptr ? payload->Size() : 0);
}

int32_t QVTransactionClientImpl::Transact(int32_t commandId, Blob* payload, CountedPtr<Blob>& reply,
                                          int32_t timeoutMs) {
  errorBlob_.release();
  if (!haveTransactionId()) return fail(reply);
  if (!sendPayload(commandId, payload)) return failedSend(reply);
  return GetResponse(timeoutMs, reply);
}

// The socket has taken the request's bytes when Send returns: the next
// one is sealed while the server works on this one.
int32_t QVTransactionClientImpl::TransactAhead(int32_t commandId, Blob* payload, Blob* next, CountedPtr<Blob>& reply,
                                               int32_t timeoutMs) {
  // For chunks A, B, C the calls are (A, B), (B, C), (C, null): the first frames A and seals B
  // ahead, the second sends the sealed B and seals C, the third sends C. The match is by address
  // and size, not by content, which is why the bytes must not change in between.
  const bool readied =
      payload != nullptr && payload == aheadPayload_ && payload->Size() == aheadSize_ && aheadSealed_ > 0;
  // Forgotten before anything can fail, so a sealed request serves one call at most.
  aheadPayload_ = nullptr;
  if (!readied && next == nullptr) return Transact(commandId, payload, reply, timeoutMs);
  errorBlob_.release();
  if (!haveTransactionId()) return fail(reply);
  // sendFrame sends from envelope_, so the sealed bytes move there and the old buffer becomes room
  // for the next seal.
  if (readied) std::swap(envelope_, ahead_);
  if (!(readied ? sendSealed(commandId, aheadSealed_) : sendPayload(commandId, payload))) return failedSend(reply);
  sealAhead(next);
  return GetResponse(timeoutMs, reply);
}

// A request that cannot be sealed ahead is sealed when it goes.
void QVTransactionClientImpl::sealAhead(Blob* next) {
  aheadSealed_ = 0;
  if (next == nullptr) return;
  if (!ahead_) ahead_.reset(newbStreamPlusMem());
  aheadSealed_ = seal(ahead_.get(), next->Data(), next->Size());
  if (aheadSealed_ <= 0) return;
  // Remembered only once sealing worked; otherwise the next call finds no match and encrypts the
  // payload as it goes.
  aheadPayload_ = next;
  aheadSize_ = next->Size();
}

QVTransactionClient* newQVTransactionClient(const CountedPtr<SHPSocket>& socket, QVTransactionClientParent* parent) {
  if (!socket) return nullptr;
  return new (std::nothrow) QVTransactionClientImpl(socket, parent);
}
