/*
 * Sends log records as UDP datagrams to a log viewer and acts on the commands that come back. Init
 * must succeed before Send works: it opens the socket, listens, sends a request and waits for an
 * answer. Received runs on another thread meanwhile: it checks the sender, lets
 * dispatchLogViewerCommand pass type and name changes to the parent, and sets replyEvent_ to end
 * the wait.
 */
#include "qvtoolslib/msgmgrtrans_udp.h"

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/udp.h"

// True means the datagram was long enough to hold a code, which Received takes as an answer; an
// unknown code or a malformed command still returns true but changes nothing. So 6 bytes with an
// enable code return true without a call to the parent.
bool dispatchLogViewerCommand(const uint8_t* data, int count, MsgMgrTransportParent* parent) {
  if (data == nullptr || count < 4) return false;
  uint32_t code = loadLE32(data);
  if (parent == nullptr) return true;
  if (code == kLogCmdDisableType || code == kLogCmdEnableType) {
    if (count < 8) return true;
    uint32_t type = loadLE32(data + 4);
    if (type > kLogErr && type != kLogAll) return true;
    if (code == kLogCmdDisableType) {
      parent->DisableType(static_cast<int>(type));
    } else {
      parent->EnableType(static_cast<int>(type));
    }
  } else if (code == kLogCmdMuteName || code == kLogCmdUnmuteName) {
    // The name lies in bytes 4..63 and must end inside them.
    if (count < 64 || std::memchr(data + 4, 0, 60) == nullptr) return true;
    char name[60];
    std::memcpy(name, data + 4, sizeof name);
    if (code == kLogCmdMuteName) {
      parent->AddName(name);
    } else {
      parent->RemoveName(name);
    }
  }
  return true;
}

namespace {

class MsgMgrTransportUDP : public UdpRcvr, public MsgMgrTransport {
 public:
  MsgMgrTransportUDP(const char* sourceName, const char* host, int port)
      : port_(port), replyEvent_(newEventFlag(false, false)) {
    copyString(source_, sourceName, sizeof source_);
    copyString(host_, host, sizeof host_);
    target_.reset(newTCPAddress(host_, port_));
  }
  // Members are destroyed in reverse order, so without this release replyEvent_ would go while the
  // socket, which calls Received, was still held.
  ~MsgMgrTransportUDP() override { socket_.release(); }

  void SetParent(MsgMgrTransportParent* parent) override { parent_.store(parent); }
  bool Init() override;
  void Close() override { socket_.release(); }
  bool Send(const LogRecord& record) override;

  void Received(const uint8_t* data, int count, TCPAddress* sender) override;
  void ReceiveError(const char*) override {}

 private:
  bool targetIsLocal() const;
  bool fromTarget(TCPAddress* sender) const;

  char source_[256] = "";
  char host_[256] = "";
  int port_;
  CountedPtr<TCPAddress> target_;
  CountedPtr<UdpSocket> socket_;
  CountedPtr<EventFlag> replyEvent_;
  std::atomic<MsgMgrTransportParent*> parent_{nullptr};
};

bool MsgMgrTransportUDP::targetIsLocal() const {
  if (!target_) return false;
  const auto* sa = reinterpret_cast<const sockaddr_in*>(target_->Sockaddr());
  return (ntohl(sa->sin_addr.s_addr) >> 24) == 127;
}

bool MsgMgrTransportUDP::fromTarget(TCPAddress* sender) const {
  if (sender == nullptr || !target_) return false;
  const auto* from = reinterpret_cast<const sockaddr_in*>(sender->Sockaddr());
  const auto* to = reinterpret_cast<const sockaddr_in*>(target_->Sockaddr());
  return from->sin_addr.s_addr == to->sin_addr.s_addr && from->sin_port == to->sin_port;
}

bool MsgMgrTransportUDP::Init() {
  if (!target_ || !target_->IsValid(nullptr)) return false;
  // Cleared before listening, so that an old answer cannot end the wait and a new one is not wiped
  // out.
  replyEvent_->Reset();
  // A log viewer on this machine is reached over loopback only, so nobody
  // else on the network can talk to this socket.
  socket_.reset(targetIsLocal() ? newUdpSocket(0, "127.0.0.1") : newUdpSocket(0));
  if (!socket_) return false;
  const char* why = nullptr;
  if (!socket_->Listen(this, &why)) {
    trace(__FILE__, __LINE__, "Error:%s setting UDP receiver.", why);
    socket_.release();
    return false;
  }
  LogRecord request;
  logRecordMake(&request, kLogMsg, source_, "", "LOGMSG_INIT_REQUEST");
  uint8_t bytes[kLogRecordSize];
  logRecordEncode(request, bytes);
  if (!socket_->SendTo(bytes, kLogRecordSize, target_.get(), &why)) {
    trace(__FILE__, __LINE__, "Error:%s starting UDP receiver.", why);
    socket_.release();
    return false;
  }
  // MsgMgrImpl holds transportLock_ during this wait, so the parent calls made from Received must
  // not need that lock, or the answer would come too late.
  if (EventFlag::Wait(replyEvent_.get(), kLogViewerAnswerMs) != 0) {
    socket_.release();
    return false;
  }
  return true;
}

bool MsgMgrTransportUDP::Send(const LogRecord& record) {
  if (!socket_) return false;
  LogRecord out = record;
  // The manager's own records carry "ALL" as their source; the copy that goes out gets this
  // transport's name instead.
  copyString(out.source, source_, sizeof out.source);
  uint8_t bytes[kLogRecordSize];
  logRecordEncode(out, bytes);
  const char* why = nullptr;
  if (socket_->SendTo(bytes, kLogRecordSize, target_.get(), &why)) return true;
  trace(__FILE__, __LINE__, "Error:%s sending UDP msg.", why);
  return false;
}

void MsgMgrTransportUDP::Received(const uint8_t* data, int count, TCPAddress* sender) {
  // Only the log viewer this transport talks to may answer or command it.
  if (!fromTarget(sender)) return;
  if (dispatchLogViewerCommand(data, count, parent_.load())) replyEvent_->Set();
}

}  // namespace

MsgMgrTransport* newMsgMgrTransportUDP(const char* sourceName, const char* host, int port) {
  return new (std::nothrow) MsgMgrTransportUDP(sourceName, host, port);
}

// The whole text must be a number from 1 to 65535: "80x", "0" and "70000" each give defaultPort.
int logViewerPort(int defaultPort) {
  const char* text = std::getenv("QV_LOG_VIEWER_PORT");
  if (text == nullptr || *text == '\0') return defaultPort;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an older error would reject a good
  // value.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || v < 1 || v > 65535) return defaultPort;
  return static_cast<int>(v);
}
