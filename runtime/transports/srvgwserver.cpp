#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/md5hash.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/tcpsocket.h"
#include "qvtoolslib/textutil.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "runtime/transports/srvgwsalts.h"

namespace {

constexpr int kServerTextSize = 256;

bool onlyBlanks(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != ',' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

void reply(uint32_t& replyType, std::vector<uint8_t>& out, uint32_t type, const char* text) {
  replyType = type;
  serverGatewayText(out, text);
}

// The answer to a message of a type the server does not know, naming it.
void replyUnknown(uint32_t& replyType, std::vector<uint8_t>& out, uint32_t type) {
  char text[kServerTextSize];
  std::snprintf(text, sizeof text, "Unknown Server Gateway Command:%d", static_cast<int>(type));
  reply(replyType, out, kSrvGwUnknown, text);
}

}  // namespace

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

ServerGatewaySession::ServerGatewaySession(qvNet* net, std::string user, std::string password, std::string label)
    : ServerGatewaySession(
          [net](uint8_t address, const uint8_t* pdu, int32_t length) {
            return qvNet::Request(net, address, pdu, length, true, 0);
          },
          std::move(user), std::move(password), std::move(label)) {}

namespace {

// A host that runs each transaction as it comes, whatever its turn.
ServerGatewayTurnTransact ignoringTurns(ServerGatewayTransact transact) {
  if (!transact) return {};
  return [transact = std::move(transact)](uint8_t address, const uint8_t* pdu, int32_t length,
                                          const ServerGatewayRelayTurn&) { return transact(address, pdu, length); };
}

}  // namespace

ServerGatewaySession::ServerGatewaySession(ServerGatewayTransact transact, std::string user, std::string password,
                                           std::string label)
    : ServerGatewaySession(ignoringTurns(std::move(transact)), std::move(user), std::move(password),
                           std::move(label)) {}

ServerGatewaySession::ServerGatewaySession(ServerGatewayTurnTransact relay, std::string user, std::string password,
                                           std::string label)
    : relay_(std::move(relay)), user_(std::move(user)), password_(std::move(password)), label_(std::move(label)) {}

ServerGatewaySession::~ServerGatewaySession() = default;

std::string ServerGatewaySession::logPrefix() const { return label_.empty() ? "" : label_ + ": "; }

void ServerGatewaySession::note(const std::string& text) {
  notes_.push_back(logPrefix() + text);
  serverGatewayLog().Log(kLogW1, "Server Gateway: %s", notes_.back().c_str());
}

std::vector<std::string> ServerGatewaySession::TakeNotes() {
  std::vector<std::string> taken;
  taken.swap(notes_);
  return taken;
}

bool ServerGatewaySession::Handle(uint32_t type, const uint8_t* payload, int32_t length, uint32_t& replyType,
                                  std::vector<uint8_t>& out, const ServerGatewayRelayTurn& turn) {
  out.clear();
  if (payload == nullptr || length < 0) length = 0;
  switch (type) {
    case kSrvGwSaltRequest:
      if (salts_ >= kServerGatewayMaxSalts) {
        // Asking on and on for salts is how a recorded login is replayed.
        salt_.clear();
        reply(replyType, out, kSrvGwRefused, "Too many salt requests.");
        note("too many salt requests, connection closed");
        return false;
      }
      ++salts_;
      makeSalt(replyType, out);
      return true;
    case kSrvGwAuthorise: return authorise(payload, length, replyType, out);
    case kSrvGwTransaction: transact(payload, length, replyType, out, turn); return true;
    default: replyUnknown(replyType, out, type); return true;
  }
}

void ServerGatewaySession::makeSalt(uint32_t& replyType, std::vector<uint8_t>& out) {
  salt_ = nextServerGatewaySalt();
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
  // A salt serves one attempt, and one that served a login is not issued
  // again before every other salt has served one: a digest seen on the
  // wire does not answer again for as long.
  const std::string salt = salt_;
  salt_.clear();
  const std::string expected = salt + password_;
  std::unique_ptr<Hash> digest(newMD5Hash(expected.c_str()));
  const bool userOk = user_ == user;
  const bool passwordOk = digest && digest->Size() == 16 && CRYPTO_memcmp(digest->Data(), payload, 16) == 0;
  if (userOk && passwordOk) {
    std::string renewed;
    if (spendServerGatewaySalt(salt, renewed)) notes_.push_back(renewed);
    authorised_ = true;
    failedLogins_ = 0;
    replyType = kSrvGwAuthorised;
    return true;
  }
  authorised_ = false;
  reply(replyType, out, kSrvGwRefused, userOk ? "Wrong Password." : "Unknown User.");
  ++failedLogins_;
  if (failedLogins_ < kServerGatewayMaxFailedLogins) return true;
  note(std::to_string(failedLogins_) + " failed logins, connection closed");
  return false;
}

void ServerGatewaySession::transact(const uint8_t* payload, int32_t length, uint32_t& replyType,
                                    std::vector<uint8_t>& out, const ServerGatewayRelayTurn& turn) {
  // A PDU longer than a Modbus frame holds is no request any device reads.
  if (length < 6 || length - 5 > kServerGatewayMaxRelayedPdu) {
    reply(replyType, out, kSrvGwFailed, "Transaction format error.");
    return;
  }
  if (!authorised_) {
    reply(replyType, out, kSrvGwFailed, "Not authorised.");
    return;
  }
  std::unique_ptr<MBResult> result(relay_ ? relay_(payload[4], payload + 5, length - 5, turn) : nullptr);
  // A device that did not answer is told as such, so that the client holds
  // it off as it would on a line of its own.
  if (result && result->GetState() == kMBTimeOut) {
    const char* text = result->GetErrorText();
    reply(replyType, out, kSrvGwTimedOut, text != nullptr && text[0] != '\0' ? text : "Timeout");
    return;
  }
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
  serverGatewayLog().Log(kLogW1, "%s%s", logPrefix().c_str(), line);
}

namespace {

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

int64_t nowMs() { return theClock().MonotonicMs(); }

bool stopSet(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// The wait for the next request: until when, whether that time also ends a
// frame begun before it (the login time does; the idle time does not, as
// the frame is activity), and the text when it passes.
struct RequestWait {
  int64_t until = 0;
  bool hard = false;
  char text[64] = "";
};

// Reads one whole frame into the buffer. The buffer keeps what came across
// any number of waits, so a frame split over slow packets is never lost;
// the wait for a first byte ends at the wait's time, the rest of the frame
// is bounded by the frame time and, for a hard wait, by the wait's time too.
ServerGatewayEnd readFrame(int handle, shpRecieveBuffer& buffer, const ServerGatewayServeOptions& o,
                           const RequestWait& wait, char* text, int32_t size) {
  buffer.Reset();
  int64_t deadline = wait.until;
  bool slowFrame = false;  // the frame time, not the wait's, ends the frame
  bool started = false;
  while (!buffer.IsComplete()) {
    if (stopSet(o.stop)) return ended(ServerGatewayEnd::kStopped, text, size, "Stopped");
    const int64_t left = deadline - nowMs();
    if (left <= 0) {
      return slowFrame ? ended(ServerGatewayEnd::kSlowFrame, text, size, "Frame not complete in %d ms", o.frameMs)
                       : ended(ServerGatewayEnd::kIdle, text, size, "%s", wait.text);
    }
    pollfd p{handle, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 500)));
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
      const int64_t frameEnd = nowMs() + o.frameMs;
      slowFrame = !wait.hard || frameEnd < wait.until;
      deadline = slowFrame ? frameEnd : wait.until;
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
RequestWait nextWait(const ServerGatewayServeOptions& o, bool authorised, int64_t opened, int64_t active) {
  RequestWait w;
  const int64_t idle = active + o.idleMs;
  const int64_t login = opened + o.loginMs;
  if (!authorised && login < idle) {
    w.until = login;
    w.hard = true;
    std::snprintf(w.text, sizeof w.text, "Not logged in within %d ms", o.loginMs);
    return w;
  }
  w.until = idle;
  std::snprintf(w.text, sizeof w.text, "Idle for %d ms", o.idleMs);
  return w;
}

// A salt request waits for the rate to let its salt go, within the wait
// for the request (the login time bounds it before login).
bool awaitSalt(ServerGatewaySession& session, const ServerGatewayServeOptions& o, const RequestWait& wait) {
  std::string note;
  const bool turn = awaitServerGatewaySaltTurn(session.SaltsIssued(), wait.until, o.stop, note, o.saltRank);
  if (!note.empty() && o.note) o.note(note.c_str());
  return turn;
}

// The turn of a request read just now: its client waits the client's reply
// time from about now, and only while it is connected and serving goes on.
ServerGatewayRelayTurn relayTurn(int handle, const ServerGatewayServeOptions& o) {
  ServerGatewayRelayTurn turn;
  turn.untilMs = nowMs() + kServerGatewayReplyMs - kServerGatewayRelayMarginMs;
  const std::atomic<bool>* stop = o.stop;
  turn.wanted = [handle, stop]() { return !stopSet(stop) && !serverGatewayPeerGone(handle); };
  return turn;
}

// A header that announced no possible frame is answered as a command the
// server does not know, by the type it gave, and ends the connection: the
// bytes after it are not a header.
ServerGatewayEnd refuseHeader(SHPSocket& socket, ServerGatewaySession& session, const ServerGatewayServeOptions& o,
                              uint32_t type, char* text, int32_t size) {
  uint32_t replyType = 0;
  std::vector<uint8_t> out;
  replyUnknown(replyType, out, type);
  if (o.observer) o.observer(type, replyType);
  char sendText[256] = "";
  if (!socket.Send(replyType, out.data(), static_cast<int32_t>(out.size()), sendText, sizeof sendText)) {
    session.LogSendError(kSHPErrorType, sendText);
  }
  return ended(ServerGatewayEnd::kRefused, text, size, "%s", "Bad frame header");
}

}  // namespace

bool serverGatewayPeerGone(int handle) {
  pollfd p{handle, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

ServerGatewayEnd serveServerGateway(int handle, ServerGatewaySession& session, const ServerGatewayServeOptions& o,
                                    char* text, int32_t size) {
  const int sendHandle = dup(handle);
  CountedPtr<TcpSocket> tcp(sendHandle >= 0 ? newTcpSocket(sendHandle) : nullptr);
  std::unique_ptr<SHPSocket> socket(tcp ? newSHPSocket(tcp) : nullptr);
  if (!socket) return ended(ServerGatewayEnd::kReceiveError, text, size, "Out of memory");
  shpRecieveBuffer buffer(0);
  std::vector<uint8_t> out;
  const int64_t opened = nowMs();
  int64_t active = opened;
  for (;;) {
    const RequestWait wait = nextWait(o, session.Authorised(), opened, active);
    const ServerGatewayEnd why = readFrame(handle, buffer, o, wait, text, size);
    if (!buffer.IsComplete()) return why;
    if (buffer.HeaderRefused()) return refuseHeader(*socket, session, o, buffer.RefusedType(), text, size);
    const uint32_t type = buffer.Type();
    if (type == kSrvGwSaltRequest && session.GrantsSalt() && !awaitSalt(session, o, wait)) {
      return stopSet(o.stop) ? ended(ServerGatewayEnd::kStopped, text, size, "Stopped")
                             : ended(ServerGatewayEnd::kIdle, text, size, "%s", wait.text);
    }
    uint32_t replyType = 0;
    const ServerGatewayRelayTurn turn = relayTurn(handle, o);
    const bool keep = session.Handle(type, buffer.Payload(), buffer.Length(), replyType, out, turn);
    // Nobody takes the answer of a relay whose client has gone.
    if (type == kSrvGwTransaction && !turn.Wanted()) {
      return stopSet(o.stop) ? ended(ServerGatewayEnd::kStopped, text, size, "Stopped")
                             : ended(ServerGatewayEnd::kClosed, text, size, "Connection Closed");
    }
    // Requests before login (a refused 1001 among them) keep nothing alive.
    if (session.Authorised()) active = nowMs();
    if (o.observer) o.observer(type, replyType);
    for (const std::string& line : session.TakeNotes()) {
      if (o.note) o.note(line.c_str());
    }
    char sendText[256] = "";
    if (!socket->Send(replyType, out.data(), static_cast<int32_t>(out.size()), sendText, sizeof sendText)) {
      session.LogSendError(type, sendText);
    }
    if (!keep) return ended(ServerGatewayEnd::kRefused, text, size, "%s", "Closed by the server");
  }
}
