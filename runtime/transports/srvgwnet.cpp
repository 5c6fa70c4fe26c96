/*
 * Carries Modbus requests to a server gateway over one TCP connection that is opened and logged in
 * on demand. Transaction runs the whole path under the lock: connect, exchangeSalt and authorise
 * on a new connection, then send, awaitReply and the reading of the reply. The steps share the
 * request and reply buffers and leave their failure in errorText_, from which fail makes the
 * result. Whether a failure also drops the connection depends on whether the next reply could
 * still be matched to its request.
 */
#include "runtime/srvgwnet.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/md5hash.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/tcpsocket.h"
#include "qvtoolslib/textutil.h"
#include "runtime/transports/netresult.h"
#include "runtime/srvgwproto.h"

namespace {

constexpr int kGatewayTextSize = 256;
// The five extra bytes are the network id (four) and the device address (one) in front of the PDU.
constexpr int32_t kRequestSize = kServerGatewayMaxPdu + 5;

// The private steps take no lock themselves and rely on the public method that calls them to hold
// it.
class ServerGatewayNetImpl : public ServerGatewayNet {
 public:
  ServerGatewayNetImpl() : address_(newTCPAddress("localhost", kServerGatewayDefaultPort)) {}

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override;
  const uint8_t* GetLastRequest(int32_t& length) override;
  const uint8_t* GetLastResponse(int32_t& length) override;
  void Close() override;
  void Lock() override { lock_->Lock(); }
  void Unlock() override { lock_->Unlock(); }
  const char* GetName() override;
  void SetServer(const qvNetSettings& settings) override;
  const char* GetErrorText() override { return errorText_; }

 private:
  MBResult* fail(int32_t state, bool drop);
  bool connect();
  bool send(uint32_t type, const uint8_t* payload, int32_t length);
  bool awaitReply();
  bool exchangeSalt();
  // A login reply that failed or came late would be read as the answer to
  // the next request on the connection: the connection goes with it.
  bool dropped() {
    socket_.reset();
    return false;
  }
  bool authorise();
  const char* host() { return address_ ? address_->AddressText() : ""; }
  int port() { return address_ ? address_->Port() : 0; }
  void replyText(char* out, int32_t size) { serverGatewayReadText(reply_, replyLength_, out, size); }
  // The 2004 says the server's line had no turn for the request.
  bool noTurn() {
    char text[kGatewayTextSize] = "";
    replyText(text, sizeof text);
    // Only the start of the reply is compared, so further text after the busy message does not
    // matter.
    const std::string busy = std::string("Modbus Transaction error:") + kServerGatewayNoTurnText;
    return std::strncmp(text, busy.c_str(), busy.size()) == 0;
  }

  std::unique_ptr<SmpLock> lock_{newSmpLock()};
  std::unique_ptr<SHPSocket> socket_;
  // Belongs to the current connection, and connect clears it for a new one.
  bool authorised_ = false;
  // Answers to 1001s sent without waiting that were not read yet: the
  // server answers every request in order, so the next waits skip them.
  int32_t unread_ = 0;
  CountedPtr<TCPAddress> address_;
  char userName_[kGatewayTextSize] = "";
  char password_[kGatewayTextSize] = "";
  int32_t networkId_ = 0;
  char salt_[kGatewayTextSize] = "";
  uint8_t request_[kRequestSize] = {};
  int32_t requestLength_ = 0;
  uint32_t replyType_ = 0;
  uint8_t reply_[kServerGatewayMaxPdu] = {};
  int32_t replyLength_ = 0;
  char name_[kGatewayTextSize] = "";
  char errorText_[kFormat1KSize] = "";
};

MBResult* ServerGatewayNetImpl::Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                            int32_t) {
  SyncLockGuard guard(lock_.get());
  // A null PDU is sent as an empty one: the request then consists of the five header bytes alone.
  if (pdu == nullptr || length < 0) length = 0;
  // A request that does not fit goes out not at all rather than cut.
  if (length > kServerGatewayMaxPdu) {
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Request too long:%d", host(), port(), length);
    return newMBResultError(errorText_, kMBBadReply);
  }
  if (!connect()) return fail(kMBNotSent, false);
  if (!authorised_) {
    // Both login steps drop the connection themselves where that is needed, so fail is told not
    // to. The state is "not sent" because the device request has not left yet.
    if (!exchangeSalt() || !authorise()) return fail(kMBNotSent, false);
    authorised_ = true;
  }
  uint8_t* p = request_;
  // Network id in bytes 0 to 3, device address in byte 4, PDU from byte 5: a PDU of 5 bytes makes
  // a request of 10.
  putU32LE(static_cast<uint32_t>(networkId_), p);
  p[4] = address;
  if (length > 0) std::memcpy(p + 5, pdu, static_cast<size_t>(length));
  requestLength_ = length + 5;
  if (!send(kSrvGwTransaction, request_, requestLength_)) return fail(kMBNotSent, true);
  if (!wait) {
    // The server will still answer this request, so the answer is counted for awaitReply to skip.
    // The empty result says only that the request went out.
    ++unread_;
    return newMBResultCopied(nullptr, 0, nullptr, 0, 0);
  }
  // The reply may still arrive later and would then be read as the answer to the next request, so
  // the connection is given up.
  if (!awaitReply()) return fail(kMBNetError, true);
  MBResult* result = readServerGatewayReply(replyType_, reply_, replyLength_, host(), port(), errorText_,
                                            sizeof errorText_);
  // On null the reader has already put the reason into errorText_, which the fail calls below pass
  // on.
  if (result != nullptr) return result;
  // The server answered, so the link is sound and the connection stays: the
  // device did not answer (a time-out, as on a line of the comm's own) or
  // the transaction failed there.
  if (replyType_ == kSrvGwTimedOut) return fail(kMBTimeOut, false);
  if (replyType_ == kSrvGwFailed) return fail(noTurn() ? kMBLineBusy : kMBNetError, false);
  // What remains is a CRC error, an unknown request or an unexpected type; here the connection is
  // not kept.
  return fail(kMBNetError, true);
}

// The caller must have set errorText_ first. After a drop the next Transaction connects and logs
// in again.
MBResult* ServerGatewayNetImpl::fail(int32_t state, bool drop) {
  if (drop) socket_.reset();
  return newMBResultError(errorText_, state);
}

bool ServerGatewayNetImpl::connect() {
  if (socket_) return true;
  char text[kTcpTextSize] = "";
  // Without an address the descriptor is -1 as well, which ends in the same connect error.
  const int fd = address_ ? tcpConnectWithTimeout(address_.get(), kServerGatewayConnectMs, text, sizeof text) : -1;
  if (fd < 0) {
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Connect Error:%s", host(), port(), text);
    return false;
  }
  CountedPtr<TcpSocket> tcp(newTcpSocket(fd));
  if (tcp) socket_.reset(newSHPSocket(tcp));
  if (!socket_) {
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Connect Error:%s", host(), port(), "Out of memory");
    return false;
  }
  // The server knows no login on a new connection and owes no answers there. A count left from the
  // old one would make awaitReply discard real replies.
  authorised_ = false;
  unread_ = 0;
  return true;
}

// Needs an open socket. On failure only the text is set; dropping the connection is left to the
// caller.
bool ServerGatewayNetImpl::send(uint32_t type, const uint8_t* payload, int32_t length) {
  char text[kTcpTextSize] = "";
  if (socket_->Send(type, payload, length, text, sizeof text)) return true;
  format1K(errorText_, "TCP/IP Server Gateway(%s:%d) %s Error:%s", host(), port(),
           type == kSrvGwSaltRequest ? "AuthenticationSault" : "Put", text);
  return false;
}

// Reads the reply to the request just sent into reply_. The answers still
// owed to requests sent without waiting come first and are dropped, so a
// late answer is never taken for this one. False with the text set.
bool ServerGatewayNetImpl::awaitReply() {
  for (;;) {
    std::unique_ptr<SHPResult> result(socket_->Result(kServerGatewayReplyMs));
    if (!result || result->GetState() != kSHPComplete) {
      format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Response Error:%s", host(), port(),
               result ? result->GetErrorText() : "Out of memory");
      return false;
    }
    // With two answers owed, the first two results are discarded and the third is kept. Each read
    // has its own time-out, so the whole wait can last three times kServerGatewayReplyMs.
    if (unread_ > 0) {
      --unread_;
      continue;
    }
    replyType_ = result->GetType();
    const int32_t n = result->GetLength();
    // The length is held between 0 and the size of reply_, since the copy below relies on it.
    replyLength_ = n < 0 ? 0 : (n > kServerGatewayMaxPdu ? kServerGatewayMaxPdu : n);
    if (replyLength_ > 0 && result->Data() != nullptr) std::memcpy(reply_, result->Data(), replyLength_);
    return true;
  }
}

bool ServerGatewayNetImpl::exchangeSalt() {
  requestLength_ = 0;
  if (!send(kSrvGwSaltRequest, request_, 0)) {
    socket_.reset();
    return false;
  }
  if (!awaitReply()) return dropped();
  // The reply was read in full, so the connection stays open. The login flag is still false, and
  // the next Transaction starts over with a new salt.
  if (replyType_ != kSrvGwSalt) {
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Unexpected RSP ID:%d", host(), port(),
             static_cast<int>(replyType_));
    return false;
  }
  replyText(salt_, sizeof salt_);
  return true;
}

bool ServerGatewayNetImpl::authorise() {
  char text[kGatewayTextSize];
  // The digest covers the salt directly followed by the password: salt "0A3F" and password "pw"
  // hash as "0A3Fpw".
  formatToBuffer(text, sizeof text, "%s%s", salt_, password_);
  std::unique_ptr<Hash> digest(newMD5Hash(text));
  std::memset(text, 0, sizeof text);
  if (!digest || digest->Size() != 16) {
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Authorization Error:%s", host(), port(), "Out of memory");
    return false;
  }
  // The payload is the 16 digest bytes, then the user name with its closing zero: a name of three
  // letters gives 16 + 3 + 1 = 20 bytes.
  std::memcpy(request_, digest->Data(), 16);
  const size_t user = std::strlen(userName_);
  std::memcpy(request_ + 16, userName_, user + 1);
  requestLength_ = static_cast<int32_t>(16 + user + 1);
  if (!send(kSrvGwAuthorise, request_, requestLength_)) {
    socket_.reset();
    return false;
  }
  if (!awaitReply()) return dropped();
  if (replyType_ == kSrvGwAuthorised) return true;
  // A refusal is a complete answer too, so the connection is kept and a later Transaction can try
  // the login again.
  if (replyType_ == kSrvGwRefused) {
    replyText(text, sizeof text);
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Authorization Error:%s", host(), port(), text);
  } else {
    format1K(errorText_, "TCP/IP Server Gateway(%s:%d) Unexpected RSP ID:%d", host(), port(),
             static_cast<int>(replyType_));
  }
  return false;
}

// The pointer leads into the live buffer, which login steps use as well; its bytes hold only until
// the next transaction.
const uint8_t* ServerGatewayNetImpl::GetLastRequest(int32_t& length) {
  SyncLockGuard guard(lock_.get());
  length = requestLength_;
  return request_;
}

const uint8_t* ServerGatewayNetImpl::GetLastResponse(int32_t& length) {
  SyncLockGuard guard(lock_.get());
  length = replyLength_;
  return reply_;
}

void ServerGatewayNetImpl::Close() {
  SyncLockGuard guard(lock_.get());
  socket_.reset();
}

const char* ServerGatewayNetImpl::GetName() {
  SyncLockGuard guard(lock_.get());
  // Copied into name_ so that the returned text does not depend on address_, which SetServer
  // replaces.
  copyString(name_, address_ ? address_->Text() : "", sizeof name_);
  return name_;
}

void ServerGatewayNetImpl::SetServer(const qvNetSettings& settings) {
  SyncLockGuard guard(lock_.get());
  address_.reset(newTCPAddress(settings.name != nullptr ? settings.name : "", settings.number));
  copyString(userName_, settings.user != nullptr ? settings.user : "", sizeof userName_);
  copyString(password_, settings.password != nullptr ? settings.password : "", sizeof password_);
  // The id arrives as decimal text and becomes the network id at the head of each request; null
  // gives 0.
  networkId_ = settings.id != nullptr ? static_cast<int32_t>(std::strtol(settings.id, nullptr, 10)) : 0;
}

}  // namespace

ServerGatewayNet* newServerGatewayNet() { return new (std::nothrow) ServerGatewayNetImpl(); }
