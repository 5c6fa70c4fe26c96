/*
 * Serves one gateway connection: serveServerGateway takes a request from the socket, has the
 * session's Handle answer it, and sends the reply before it reads the next. The session carries
 * what one request leaves for later ones: authorise needs the salt that an earlier request made,
 * and transact relays to net_ only while authorised_ is set. The handlers fill a reply buffer that
 * Handle has emptied, so they only add to it or replace it.
 */
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/md5hash.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/textutil.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwproto.h"

namespace {

constexpr int kServerTextSize = 256;

// True for an empty text as well.
bool onlyBlanks(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != ',' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Four upper-case hexadecimal digits from the system's random source, fresh
// for every request, so that a recorded login never answers a later salt.
std::string freshSalt() {
  uint8_t bytes[2] = {};
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // Taken only when the OpenSSL source fails; the two low bytes of the draw serve instead.
    const uint32_t drawn = std::random_device{}();
    bytes[0] = static_cast<uint8_t>(drawn);
    bytes[1] = static_cast<uint8_t>(drawn >> 8);
  }
  char text[8];
  // Padded to four digits: bytes 0x0A and 0xF3 give "0AF3".
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(bytes[0] << 8 | bytes[1]));
  return text;
}

void reply(uint32_t& replyType, std::vector<uint8_t>& out, uint32_t type, const char* text) {
  replyType = type;
  serverGatewayText(out, text);
}

}  // namespace

void serverGatewayText(std::vector<uint8_t>& out, const char* text) {
  out.clear();
  // A text of 300 characters leaves as 255 and the NUL, 256 bytes in all; null leaves as the NUL
  // alone.
  const size_t n = text != nullptr ? strnlen(text, kServerTextSize - 1) : 0;
  if (n > 0) out.assign(text, text + n);
  out.push_back(0);
}

void serverGatewayReadText(const uint8_t* payload, int32_t length, char* out, int32_t size) {
  // Without room for the NUL, out is left untouched.
  if (out == nullptr || size <= 0) return;
  int32_t n = 0;
  // The length test comes before the byte is read, so a payload without a NUL is not read past its
  // end.
  while (payload != nullptr && n < length && n < size - 1 && payload[n] != 0) {
    out[n] = static_cast<char>(payload[n]);
    ++n;
  }
  out[n] = '\0';
}

ServerGatewaySession::ServerGatewaySession(qvNet* net, std::string user, std::string password)
    : net_(net), user_(std::move(user)), password_(std::move(password)),
      log_(std::make_unique<MsgBase>("ServerGateway", -1)) {}

ServerGatewaySession::~ServerGatewaySession() = default;

bool ServerGatewaySession::Handle(uint32_t type, const uint8_t* payload, int32_t length, uint32_t& replyType,
                                  std::vector<uint8_t>& out) {
  out.clear();
  // A null payload counts as empty, so the length checks in authorise and transact refuse it
  // before any byte is read.
  if (payload == nullptr || length < 0) length = 0;
  switch (type) {
    case kSrvGwSaltRequest: makeSalt(replyType, out); return true;
    case kSrvGwAuthorise: return authorise(payload, length, replyType, out);
    case kSrvGwTransaction: transact(payload, length, replyType, out); return true;
    default: {
      char text[kServerTextSize];
      std::snprintf(text, sizeof text, "Unknown Server Gateway Command:%d", static_cast<int>(type));
      reply(replyType, out, kSrvGwUnknown, text);
      return true;
    }
  }
}

void ServerGatewaySession::makeSalt(uint32_t& replyType, std::vector<uint8_t>& out) {
  // Replaces the salt before it; authorise checks a digest against the latest one only.
  salt_ = freshSalt();
  reply(replyType, out, kSrvGwSalt, salt_.c_str());
}

// Digests are compared in constant time; neither the password nor the
// digest is ever logged.
bool ServerGatewaySession::authorise(const uint8_t* payload, int32_t length, uint32_t& replyType,
                                     std::vector<uint8_t>& out) {
  // This refusal and the format one below do not count as failed logins, and they leave
  // authorised_ as it was.
  if (salt_.empty() || onlyBlanks(salt_)) {
    reply(replyType, out, kSrvGwRefused, "No salt.");
    return true;
  }
  // 16 digest bytes, then at least one byte of the user's name, which may be just its NUL.
  if (length < 17) {
    reply(replyType, out, kSrvGwRefused, "Authorization format error.");
    return true;
  }
  char user[kServerTextSize];
  serverGatewayReadText(payload + 16, length - 16, user, sizeof user);
  // The digest covers the salt's characters followed directly by the password, so a client has to
  // join them in this order.
  const std::string expected = salt_ + password_;
  std::unique_ptr<Hash> digest(newMD5Hash(expected.c_str()));
  const bool userOk = user_ == user;
  // The size is tested first, so that the comparison never reads past a shorter digest.
  const bool passwordOk = digest && digest->Size() == 16 && CRYPTO_memcmp(digest->Data(), payload, 16) == 0;
  if (userOk && passwordOk) {
    authorised_ = true;
    failedLogins_ = 0;
    // A 202 carries no payload: out stays empty.
    replyType = kSrvGwAuthorised;
    return true;
  }
  // A failed login also takes back an authorisation that the connection already had.
  authorised_ = false;
  reply(replyType, out, kSrvGwRefused, userOk ? "Wrong Password." : "Unknown User.");
  ++failedLogins_;
  // With a limit of 5, four failures in a row keep the connection; the fifth still gets its 203,
  // but false tells the caller to end. A login that succeeds starts the count again.
  if (failedLogins_ < kServerGatewayMaxFailedLogins) return true;
  log_->Log(kLogW1, "Server Gateway: %d failed logins, connection closed", static_cast<int>(failedLogins_));
  return false;
}

void ServerGatewaySession::transact(const uint8_t* payload, int32_t length, uint32_t& replyType,
                                    std::vector<uint8_t>& out) {
  // Bytes 0 to 3 are not read here, byte 4 is the unit address and the PDU starts at byte 5, so 6
  // is the least that holds one PDU byte. A payload of 10 bytes carries a PDU of 5.
  if (length < 6) {
    reply(replyType, out, kSrvGwFailed, "Transaction format error.");
    return;
  }
  if (!authorised_) {
    reply(replyType, out, kSrvGwFailed, "Not authorised.");
    return;
  }
  std::unique_ptr<MBResult> result(qvNet::Request(net_, payload[4], payload + 5, length - 5, true, 0));
  if (result && result->GetState() == kMBComplete) {
    replyType = kSrvGwDone;
    // The unit byte goes first, then the PDU, as readServerGatewayReply expects of a 2001.
    out.push_back(static_cast<uint8_t>(result->GetHeaderField()));
    const uint8_t* pdu = result->GetPdu();
    const int32_t n = result->GetPduLength();
    if (pdu != nullptr && n > 0) out.insert(out.end(), pdu, pdu + n);
    return;
  }
  char text[kServerTextSize];
  // A null result is answered too, so the client gets a reply either way; a longer error text is
  // cut to fit.
  std::snprintf(text, sizeof text, "Modbus Transaction error:%s", result ? result->GetErrorText() : "No result");
  reply(replyType, out, kSrvGwFailed, text);
}

void ServerGatewaySession::LogSendError(uint32_t type, const char* text) {
  // The chosen text is the format of the snprintf below, so each one must hold exactly one %s.
  const char* what = type == kSrvGwSaltRequest  ? "do_AuthenticationSault() Send Error:%s."
                     : type == kSrvGwAuthorise   ? "do_Authorize() Send Error:%s."
                     : type == kSrvGwTransaction ? "do_Transaction() Send Error:%s."
                                                 : "SHP Processor Send Error:%s.";
  char line[kServerTextSize * 2];
  std::snprintf(line, sizeof line, what, text != nullptr ? text : "");
  // Passed as an argument, since a '%' in the error text would be read as a conversion if line
  // were the format.
  log_->Log(kLogW1, "%s", line);
}

void serveServerGateway(SHPSocket* socket, ServerGatewaySession& session, const std::atomic<bool>* stop,
                        const ServerGatewayObserver& observer) {
  // The longest wait for a request before the stop flag is looked at again.
  constexpr int32_t kPollMs = 500;
  std::vector<uint8_t> out;
  while (socket != nullptr && (stop == nullptr || !stop->load())) {
    std::unique_ptr<SHPResult> request(socket->Result(kPollMs));
    if (!request) return;
    // No request came in this poll; only the loop's own test decides whether to go on.
    if (request->GetState() == kSHPTimeOut) continue;
    if (request->GetState() != kSHPComplete) return;
    uint32_t replyType = 0;
    const bool keep = session.Handle(request->GetType(), request->Data(), request->GetLength(), replyType, out);
    if (observer) observer(request->GetType(), replyType);
    char text[256] = "";
    // A failed send is logged but does not end the loop by itself; that is left to keep, stop or
    // the next Result.
    if (!socket->Send(replyType, out.data(), static_cast<int32_t>(out.size()), text, sizeof text)) {
      session.LogSendError(request->GetType(), text);
    }
    // Tested after the send, so that the refusal goes out before serving ends.
    if (!keep) return;
  }
}
