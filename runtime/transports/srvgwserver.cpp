#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/md5hash.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/tcpsocket.h"
#include "qvtoolslib/textutil.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwproto.h"

namespace {

constexpr int kServerTextSize = 256;

bool onlyBlanks(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != ',' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Uniform in 0..bound-1 from the system's random source (rejection keeps
// it unbiased).
uint32_t randomBelow(uint32_t bound) {
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint8_t b[4] = {};
    uint32_t v = 0;
    if (RAND_bytes(b, sizeof b) == 1) {
      v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    } else {
      v = std::random_device{}();
    }
    if (v < limit) return v % bound;
  }
}

// The 65,536 salts of the process, drawn at random without repetition: a
// salt comes again only once all the others have been issued, so a login
// recorded for one salt cannot be replayed by asking until it recurs.
class SaltPool {
 public:
  void Reset() {
    std::lock_guard<std::mutex> g(mutex_);
    left_ = 0;
  }
  std::string Draw() {
    std::lock_guard<std::mutex> g(mutex_);
    if (left_ == 0) {
      for (uint32_t i = 0; i < kSalts; ++i) salts_[i] = static_cast<uint16_t>(i);
      left_ = kSalts;
    }
    const uint32_t at = randomBelow(left_);
    const uint16_t salt = salts_[at];
    salts_[at] = salts_[--left_];
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(salt));
    return text;
  }

 private:
  static constexpr uint32_t kSalts = 65536;
  std::mutex mutex_;
  uint16_t salts_[kSalts] = {};
  uint32_t left_ = 0;
};

SaltPool& saltPool() {
  static SaltPool* pool = new SaltPool;  // lives as long as the process
  return *pool;
}

std::string freshSalt() { return saltPool().Draw(); }

void reply(uint32_t& replyType, std::vector<uint8_t>& out, uint32_t type, const char* text) {
  replyType = type;
  serverGatewayText(out, text);
}

}  // namespace

void resetServerGatewaySalts() { saltPool().Reset(); }

void serverGatewayText(std::vector<uint8_t>& out, const char* text) {
  out.clear();
  const size_t n = text != nullptr ? strnlen(text, kServerTextSize - 1) : 0;
  if (n > 0) out.assign(text, text + n);
  out.push_back(0);
}

void serverGatewayReadText(const uint8_t* payload, int32_t length, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return;
  int32_t n = 0;
  while (payload != nullptr && n < length && n < size - 1 && payload[n] != 0) {
    out[n] = static_cast<char>(payload[n]);
    ++n;
  }
  out[n] = '\0';
}

ServerGatewaySession::ServerGatewaySession(qvNet* net, std::string user, std::string password)
    : ServerGatewaySession(
          [net](uint8_t address, const uint8_t* pdu, int32_t length) {
            return qvNet::Request(net, address, pdu, length, true, 0);
          },
          std::move(user), std::move(password)) {}

ServerGatewaySession::ServerGatewaySession(ServerGatewayTransact transact, std::string user, std::string password)
    : transact_(std::move(transact)), user_(std::move(user)), password_(std::move(password)),
      log_(std::make_unique<MsgBase>("ServerGateway", -1)) {}

ServerGatewaySession::~ServerGatewaySession() = default;

bool ServerGatewaySession::Handle(uint32_t type, const uint8_t* payload, int32_t length, uint32_t& replyType,
                                  std::vector<uint8_t>& out) {
  out.clear();
  if (payload == nullptr || length < 0) length = 0;
  switch (type) {
    case kSrvGwSaltRequest:
      if (salts_ >= kServerGatewayMaxSalts) {
        // Asking on and on for salts is how a recorded login is replayed.
        salt_.clear();
        reply(replyType, out, kSrvGwRefused, "Too many salt requests.");
        log_->Log(kLogW1, "Server Gateway: too many salt requests, connection closed");
        return false;
      }
      ++salts_;
      makeSalt(replyType, out);
      return true;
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
  salt_ = freshSalt();
  reply(replyType, out, kSrvGwSalt, salt_.c_str());
}

// Digests are compared in constant time; neither the password nor the
// digest is ever logged.
bool ServerGatewaySession::authorise(const uint8_t* payload, int32_t length, uint32_t& replyType,
                                     std::vector<uint8_t>& out) {
  if (salt_.empty() || onlyBlanks(salt_)) {
    reply(replyType, out, kSrvGwRefused, "No salt.");
    return true;
  }
  if (length < 17) {
    salt_.clear();
    reply(replyType, out, kSrvGwRefused, "Authorization format error.");
    return true;
  }
  char user[kServerTextSize];
  serverGatewayReadText(payload + 16, length - 16, user, sizeof user);
  // A salt serves one attempt: a recorded digest never answers again.
  const std::string expected = salt_ + password_;
  salt_.clear();
  std::unique_ptr<Hash> digest(newMD5Hash(expected.c_str()));
  const bool userOk = user_ == user;
  const bool passwordOk = digest && digest->Size() == 16 && CRYPTO_memcmp(digest->Data(), payload, 16) == 0;
  if (userOk && passwordOk) {
    authorised_ = true;
    failedLogins_ = 0;
    replyType = kSrvGwAuthorised;
    return true;
  }
  authorised_ = false;
  reply(replyType, out, kSrvGwRefused, userOk ? "Wrong Password." : "Unknown User.");
  ++failedLogins_;
  if (failedLogins_ < kServerGatewayMaxFailedLogins) return true;
  log_->Log(kLogW1, "Server Gateway: %d failed logins, connection closed", static_cast<int>(failedLogins_));
  return false;
}

void ServerGatewaySession::transact(const uint8_t* payload, int32_t length, uint32_t& replyType,
                                    std::vector<uint8_t>& out) {
  // A PDU longer than a Modbus frame holds is no request any device reads.
  if (length < 6 || length - 5 > kServerGatewayMaxRelayedPdu) {
    reply(replyType, out, kSrvGwFailed, "Transaction format error.");
    return;
  }
  if (!authorised_) {
    reply(replyType, out, kSrvGwFailed, "Not authorised.");
    return;
  }
  std::unique_ptr<MBResult> result(transact_ ? transact_(payload[4], payload + 5, length - 5) : nullptr);
  if (result && result->GetState() == kMBComplete) {
    replyType = kSrvGwDone;
    out.push_back(static_cast<uint8_t>(result->GetHeaderField()));
    const uint8_t* pdu = result->GetPdu();
    const int32_t n = result->GetPduLength();
    if (pdu != nullptr && n > 0) out.insert(out.end(), pdu, pdu + n);
    return;
  }
  char text[kServerTextSize];
  std::snprintf(text, sizeof text, "Modbus Transaction error:%s", result ? result->GetErrorText() : "No result");
  reply(replyType, out, kSrvGwFailed, text);
}

void ServerGatewaySession::LogSendError(uint32_t type, const char* text) {
  const char* what = type == kSrvGwSaltRequest  ? "do_AuthenticationSault() Send Error:%s."
                     : type == kSrvGwAuthorise   ? "do_Authorize() Send Error:%s."
                     : type == kSrvGwTransaction ? "do_Transaction() Send Error:%s."
                                                 : "SHP Processor Send Error:%s.";
  char line[kServerTextSize * 2];
  std::snprintf(line, sizeof line, what, text != nullptr ? text : "");
  log_->Log(kLogW1, "%s", line);
}

namespace {

using SteadyClock = std::chrono::steady_clock;

ServerGatewayEnd ended(ServerGatewayEnd why, char* text, int32_t size, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

ServerGatewayEnd ended(ServerGatewayEnd why, char* text, int32_t size, const char* format, ...) {
  if (text != nullptr && size > 0) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, static_cast<size_t>(size), format, args);
    va_end(args);
  }
  return why;
}

// Reads one whole frame into the buffer. The buffer keeps what came across
// any number of waits, so a frame split over slow packets is never lost;
// the wait for a first byte ends at the deadline the caller sets (its text
// says which limit it is), the rest of the frame is bounded by the frame
// time.
ServerGatewayEnd readFrame(int handle, shpRecieveBuffer& buffer, const ServerGatewayServeOptions& o,
                           SteadyClock::time_point deadline, const char* waitText, char* text, int32_t size) {
  buffer.Reset();
  bool started = false;
  while (!buffer.IsComplete()) {
    if (o.stop != nullptr && o.stop->load()) return ended(ServerGatewayEnd::kStopped, text, size, "Stopped");
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) {
      return started ? ended(ServerGatewayEnd::kSlowFrame, text, size, "Frame not complete in %d ms", o.frameMs)
                     : ended(ServerGatewayEnd::kIdle, text, size, "%s", waitText);
    }
    pollfd p{handle, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left < 500 ? left : 500));
    if (r < 0 && errno != EINTR) return ended(ServerGatewayEnd::kReceiveError, text, size, "poll error %d", errno);
    if (r <= 0) continue;
    const int32_t want = buffer.BytesWanted();
    const ssize_t n = want > 0 ? recv(handle, buffer.WritePosition(), static_cast<size_t>(want), 0) : 0;
    if (n == 0) return ended(ServerGatewayEnd::kClosed, text, size, "Connection Closed");
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return ended(ServerGatewayEnd::kReceiveError, text, size, "Receive error %d", errno);
    }
    if (!started) {
      started = true;
      deadline = SteadyClock::now() + std::chrono::milliseconds(o.frameMs);
    }
    if (!buffer.Add(static_cast<int32_t>(n)))
      return ended(ServerGatewayEnd::kReceiveError, text, size, "%s", buffer.GetErrorText());
  }
  return ended(ServerGatewayEnd::kClosed, text, size, "%s", "");
}

// When the wait for the next request ends: the idle time after the last
// activity, and before login no later than the login time after opening,
// so a client without the password holds a connection for that long at
// most, whatever it sends.
SteadyClock::time_point nextDeadline(const ServerGatewayServeOptions& o, bool authorised,
                                     SteadyClock::time_point opened, SteadyClock::time_point active,
                                     char* waitText, size_t size) {
  const auto idle = active + std::chrono::milliseconds(o.idleMs);
  const auto login = opened + std::chrono::milliseconds(o.loginMs);
  if (!authorised && login < idle) {
    std::snprintf(waitText, size, "Not logged in within %d ms", o.loginMs);
    return login;
  }
  std::snprintf(waitText, size, "Idle for %d ms", o.idleMs);
  return idle;
}

}  // namespace

ServerGatewayEnd serveServerGateway(int handle, ServerGatewaySession& session, const ServerGatewayServeOptions& o,
                                    char* text, int32_t size) {
  const int sendHandle = dup(handle);
  CountedPtr<TcpSocket> tcp(sendHandle >= 0 ? newTcpSocket(sendHandle) : nullptr);
  std::unique_ptr<SHPSocket> socket(tcp ? newSHPSocket(tcp) : nullptr);
  if (!socket) return ended(ServerGatewayEnd::kReceiveError, text, size, "Out of memory");
  shpRecieveBuffer buffer(0);
  std::vector<uint8_t> out;
  const SteadyClock::time_point opened = SteadyClock::now();
  SteadyClock::time_point active = opened;
  for (;;) {
    char waitText[64];
    const SteadyClock::time_point deadline =
        nextDeadline(o, session.Authorised(), opened, active, waitText, sizeof waitText);
    const ServerGatewayEnd why = readFrame(handle, buffer, o, deadline, waitText, text, size);
    if (!buffer.IsComplete()) return why;
    const uint32_t type = buffer.Type();
    uint32_t replyType = 0;
    bool keep = session.Handle(type, buffer.Payload(), buffer.Length(), replyType, out);
    // An error frame stands for a header that announced no possible frame:
    // the bytes after it are not a header, so the connection ends.
    if (type == kSHPErrorType) keep = false;
    // Requests before login (a refused 1001 among them) keep nothing alive.
    if (session.Authorised()) active = SteadyClock::now();
    if (o.observer) o.observer(type, replyType);
    char sendText[256] = "";
    if (!socket->Send(replyType, out.data(), static_cast<int32_t>(out.size()), sendText, sizeof sendText)) {
      session.LogSendError(type, sendText);
    }
    if (!keep) {
      return ended(ServerGatewayEnd::kRefused, text, size, "%s",
                   type == kSHPErrorType ? "Bad frame header" : "Closed by the server");
    }
  }
}
