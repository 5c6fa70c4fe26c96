// MBServerImpl, the server of the server gateway, and MBProcessorImpl, one
// connection served on a thread of its own.
#include "tolvik/mbserver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/threads.h"
#include "qvtoolslib/toolsettings.h"

namespace {

constexpr int kLogLineSize = 1024;

int32_t settingOr(const char* name, int32_t def, int32_t scale) {
  char text[32];
  readToolSetting("ServerGateway", name, "", text, sizeof text);
  const long v = std::strtol(text, nullptr, 10);
  return text[0] != '\0' && v > 0 && v < 1000000 ? static_cast<int32_t>(v) * scale : def;
}

// Every line of the server and its connections is cut to 1,023 characters.
void logf(MBServerLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logf(MBServerLog* log, const char* format, ...) {
  if (log == nullptr) return;
  char line[kLogLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log->Log(line);
}

class MBServerImpl;

// A connection as the log names it: its peer and its number in the order
// of arrival ("127.0.0.5:40312 #17").
struct ConnectionName {
  std::string peer;  // the address alone
  std::string label;
};

// One connection: its handle, its session and the thread that serves it.
class MBProcessorImpl : private CThread {
 public:
  MBProcessorImpl(MBServerImpl* server, MbTransactor& transport, MBServerLog* log, int handle, ConnectionName name,
                  const ServerGatewaySettings& settings, const ServerGatewayLimits& limits);
  ~MBProcessorImpl() override;
  bool Begin() { return Start("MBProcessor", 0); }
  // Ends serving at once: a waiting read returns.
  void Shutdown() {
    stop_ = true;
    shutdown(handle_, SHUT_RDWR);
  }
  bool Ended() const { return ended_.load(); }
  bool LoggedIn() const { return loggedIn_.load(); }
  int64_t OpenedMs() const { return openedMs_; }
  const std::string& Peer() const { return name_.peer; }
  const char* Label() const { return name_.label.c_str(); }

 private:
  bool Step() override;

  MBServerImpl* server_;
  MBServerLog* log_;
  const int handle_;
  const ConnectionName name_;
  const int64_t openedMs_;
  ServerGatewaySession session_;
  ServerGatewayServeOptions options_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  // Set before the reply that tells the client it has logged in leaves.
  std::atomic<bool> loggedIn_{false};
};

class MBServerImpl : public MBServer, public TcpListenerParent {
 public:
  MBServerImpl(MbTransactor& transport, MBServerLog* log, const ServerGatewayLimits& limits)
      : transport_(transport), log_(log), limits_(limits) {}
  ~MBServerImpl() override { Stop(); }

  bool Start(ServerGatewaySettings settings) override;
  void Stop() override;
  int32_t Connections() override;
  int32_t ListeningPort() override {
    std::lock_guard<std::mutex> g(mutex_);
    return listener_ ? listener_->Port() : 0;
  }

  void Accepted(int handle, TCPAddress& peer) override;
  void ListenError(const char* text) override { logf(log_, "Connction Error:%s\n", text); }
  void ListenerClosed() override { logf(log_, "Server Listner Closed\n"); }

  // From a connection's thread: a login of the peer was refused.
  void LoginFailed(const std::string& peer);

 private:
  // The caller holds the lock for these.
  bool admit(const ConnectionName& name, std::unique_ptr<MBProcessorImpl>& displaced);
  // Connections the address opened within the window, the last one too.
  int32_t recentArrivals(const std::string& peer, int64_t now);
  // Once a window: the records of addresses that opened no connection
  // within it go, so that they take no memory for ever.
  void forgetQuietAddresses(int64_t now);
  // The connection whose place a newcomer takes when all are used, or
  // connections_.end().
  std::vector<std::unique_ptr<MBProcessorImpl>>::iterator placeFor(const std::string& peer, int32_t arrivals,
                                                                    int64_t now);
  // Connections whose serving has ended leave the lists; the caller
  // deletes the returned ones after releasing the lock.
  std::vector<std::unique_ptr<MBProcessorImpl>> takeEnded();

  MbTransactor& transport_;
  MBServerLog* log_;
  const ServerGatewayLimits limits_;
  std::mutex mutex_;
  std::unique_ptr<TcpListener> listener_;
  std::vector<std::unique_ptr<MBProcessorImpl>> connections_;
  // Connections that gave their place and are ending.
  std::vector<std::unique_ptr<MBProcessorImpl>> closing_;
  ServerGatewaySettings settings_;
  std::map<std::string, std::deque<int64_t>> arrivals_;
  std::map<std::string, int32_t> failedLogins_;
  int64_t swept_ = 0;      // when the records of quiet addresses last went
  uint32_t accepted_ = 0;  // the listener's thread only
};

MBProcessorImpl::MBProcessorImpl(MBServerImpl* server, MbTransactor& transport, MBServerLog* log, int handle,
                                 ConnectionName name, const ServerGatewaySettings& settings,
                                 const ServerGatewayLimits& limits)
    : server_(server), log_(log), handle_(handle), name_(std::move(name)), openedMs_(theClock().MonotonicMs()),
      session_(
          [&transport](uint8_t address, const uint8_t* pdu, int32_t length) {
            return transport.Transact(pdu, length, address);
          },
          settings.user, settings.password, name_.label) {
  options_.stop = &stop_;
  options_.idleMs = limits.idleMs;
  options_.frameMs = limits.frameMs;
  options_.loginMs = limits.loginMs;
  options_.observer = [this](uint32_t request, uint32_t reply) {
    loggedIn_ = session_.Authorised();
    if (request == kSrvGwAuthorise && reply == kSrvGwRefused) server_->LoginFailed(name_.peer);
  };
  options_.note = [log](const char* text) { logf(log, "%s", text); };
}

MBProcessorImpl::~MBProcessorImpl() {
  Shutdown();
  Stop();
  close(handle_);
}

bool MBProcessorImpl::Step() {
  char text[256] = "";
  const ServerGatewayEnd why = serveServerGateway(handle_, session_, options_, text, sizeof text);
  switch (why) {
    case ServerGatewayEnd::kClosed: logf(log_, "Receive Closed. (%s)", Label()); break;
    case ServerGatewayEnd::kStopped: break;
    case ServerGatewayEnd::kIdle:
    case ServerGatewayEnd::kSlowFrame: logf(log_, "Connection %s closed: %s", Label(), text); break;
    case ServerGatewayEnd::kReceiveError: logf(log_, "Receive Error(%s) (%s)", text, Label()); break;
    case ServerGatewayEnd::kRefused: logf(log_, "Connection %s closed by the server: %s", Label(), text); break;
  }
  // The peer learns of the end at once, not when the list is next pruned.
  shutdown(handle_, SHUT_RDWR);
  ended_ = true;
  return false;
}

bool MBServerImpl::Start(ServerGatewaySettings settings) {
  settings.user[kTolvikTextSize - 1] = '\0';
  settings.password[kTolvikTextSize - 1] = '\0';
  if (settings.password[0] == '\0') {
    logf(log_, "Error(A password is required) Initializing Listner on port:%d\n", settings.port);
    return false;
  }
  std::unique_ptr<TcpListener> old;
  {
    std::lock_guard<std::mutex> g(mutex_);
    settings_ = settings;
    old = std::move(listener_);
  }
  old.reset();  // its thread may be waiting for the lock
  char error[kLogLineSize] = "Out of memory";
  int32_t port = 0;
  {
    // Held while the new listener starts, so that a connection it accepts
    // at once finds it in place.
    std::lock_guard<std::mutex> g(mutex_);
    std::unique_ptr<TcpListener> listener(newTcpListener());
    if (listener && listener->Listen(settings.port, this, error, sizeof error)) {
      port = listener->Port();
      listener_ = std::move(listener);
    }
  }
  if (port == 0) {
    logf(log_, "Error(%s) Initializing Listner on port:%d\n", error, settings.port);
    return false;
  }
  // The password is never shown; the log may be read over a shoulder.
  logf(log_, "Listening on (port=%d, user=%s, password=%s)", port, settings.user, "********");
  return true;
}

void MBServerImpl::Stop() {
  std::unique_ptr<TcpListener> listener;
  std::vector<std::unique_ptr<MBProcessorImpl>> gone;
  {
    std::lock_guard<std::mutex> g(mutex_);
    listener = std::move(listener_);
    gone = std::move(connections_);
    connections_.clear();
    for (auto& c : closing_) gone.push_back(std::move(c));
    closing_.clear();
    arrivals_.clear();
    failedLogins_.clear();
  }
  // The listener first, so that nothing new arrives while the rest go.
  listener.reset();
  for (auto& c : gone) c->Shutdown();
  gone.clear();
}

std::vector<std::unique_ptr<MBProcessorImpl>> MBServerImpl::takeEnded() {
  std::vector<std::unique_ptr<MBProcessorImpl>> ended;
  for (auto* list : {&connections_, &closing_}) {
    for (auto it = list->begin(); it != list->end();) {
      if ((*it)->Ended()) {
        ended.push_back(std::move(*it));
        it = list->erase(it);
      } else {
        ++it;
      }
    }
  }
  return ended;
}

int32_t MBServerImpl::Connections() {
  std::vector<std::unique_ptr<MBProcessorImpl>> ended;
  std::lock_guard<std::mutex> g(mutex_);
  ended = takeEnded();
  return static_cast<int32_t>(connections_.size());
}

int32_t MBServerImpl::recentArrivals(const std::string& peer, int64_t now) {
  std::deque<int64_t>& times = arrivals_[peer];
  while (!times.empty() && now - times.front() >= limits_.peerWindowMs) times.pop_front();
  return static_cast<int32_t>(times.size());
}

// Logged-in connections are never displaced. The oldest connection that
// has not logged in though it had a login's round trip gives way first.
// Failing that, a younger one of another address gives way if that
// address opened more connections within the window than the newcomer's
// had opened before it (the most of them first, the oldest among those):
// addresses that open connections on and on then cannot keep out one that
// comes now and then, such as the operator's, nor take its place while it
// logs in.
std::vector<std::unique_ptr<MBProcessorImpl>>::iterator MBServerImpl::placeFor(const std::string& peer,
                                                                               int32_t arrivals, int64_t now) {
  auto oldest = connections_.end();
  auto busiest = connections_.end();
  int32_t most = arrivals;
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const MBProcessorImpl& c = **it;
    if (c.LoggedIn()) continue;
    if (now - c.OpenedMs() >= limits_.loginGraceMs) {
      if (oldest == connections_.end() || c.OpenedMs() < (*oldest)->OpenedMs()) oldest = it;
      continue;
    }
    if (c.Peer() == peer) continue;
    const int32_t n = recentArrivals(c.Peer(), now);
    if (n > most || (busiest != connections_.end() && n == most && c.OpenedMs() < (*busiest)->OpenedMs())) {
      busiest = it;
      most = n;
    }
  }
  return oldest != connections_.end() ? oldest : busiest;
}

void MBServerImpl::forgetQuietAddresses(int64_t now) {
  if (now - swept_ < limits_.peerWindowMs) return;
  swept_ = now;
  for (auto it = arrivals_.begin(); it != arrivals_.end();) {
    if (recentArrivals(it->first, now) > 0) {
      ++it;
      continue;
    }
    failedLogins_.erase(it->first);
    it = arrivals_.erase(it);
  }
}

// Every connection an address opens within its rate counts against it,
// taken or not, so that one refused again and again gains no standing.
bool MBServerImpl::admit(const ConnectionName& name, std::unique_ptr<MBProcessorImpl>& displaced) {
  const int64_t now = theClock().MonotonicMs();
  forgetQuietAddresses(now);
  const int32_t arrivals = recentArrivals(name.peer, now);
  if (arrivals >= limits_.peerConnections) {
    logf(log_, "Too many new connections from %s: connection %s closed\n", name.peer.c_str(), name.label.c_str());
    return false;
  }
  arrivals_[name.peer].push_back(now);
  int32_t open = 0;
  for (const auto& c : connections_) open += c->Peer() == name.peer ? 1 : 0;
  if (open >= limits_.peerMaxConnections) {
    logf(log_, "Connection limit per address (%d) reached: connection %s closed\n", limits_.peerMaxConnections,
         name.label.c_str());
    return false;
  }
  if (static_cast<int32_t>(connections_.size()) < limits_.maxConnections) return true;
  const auto place = placeFor(name.peer, arrivals, now);
  if (place == connections_.end()) {
    logf(log_, "Connection limit (%d) reached: connection %s closed\n", limits_.maxConnections,
         name.label.c_str());
    return false;
  }
  logf(log_, "Connection limit (%d) reached: %s, not logged in after %lld ms, gives way to %s\n",
       limits_.maxConnections, (*place)->Label(), static_cast<long long>(now - (*place)->OpenedMs()),
       name.label.c_str());
  displaced = std::move(*place);
  connections_.erase(place);
  return true;
}

void MBServerImpl::Accepted(int handle, TCPAddress& peer) {
  ConnectionName name;
  name.peer = peer.AddressText();
  name.label = name.peer + ":" + std::to_string(peer.Port()) + " #" + std::to_string(++accepted_);
  logf(log_, "New connction From:%s\n", name.label.c_str());
  std::vector<std::unique_ptr<MBProcessorImpl>> ended;
  std::lock_guard<std::mutex> g(mutex_);
  ended = takeEnded();
  std::unique_ptr<MBProcessorImpl> displaced;
  if (!listener_ || !admit(name, displaced)) {
    close(handle);
    return;
  }
  if (displaced) {
    // It ends on its own thread; the list lets it go once it has.
    displaced->Shutdown();
    closing_.push_back(std::move(displaced));
  }
  std::unique_ptr<MBProcessorImpl> c(
      new (std::nothrow) MBProcessorImpl(this, transport_, log_, handle, std::move(name), settings_, limits_));
  if (!c) {
    close(handle);
    return;
  }
  if (!c->Begin()) return;  // the object closes the handle as it goes
  connections_.push_back(std::move(c));
}

void MBServerImpl::LoginFailed(const std::string& peer) {
  int32_t count = 0;
  {
    std::lock_guard<std::mutex> g(mutex_);
    count = ++failedLogins_[peer];
  }
  if (count >= limits_.failedLoginsNamed && count % limits_.failedLoginsNamed == 0)
    logf(log_, "%d failed logins from %s\n", count, peer.c_str());
}

}  // namespace

ServerGatewayLimits readServerGatewayLimits() {
  ServerGatewayLimits l;
  l.maxConnections = settingOr("MaxConnections", l.maxConnections, 1);
  l.peerMaxConnections = settingOr("PeerMaxConnections", l.peerMaxConnections, 1);
  l.peerConnections = settingOr("PeerConnections", l.peerConnections, 1);
  l.peerWindowMs = settingOr("PeerWindowSec", l.peerWindowMs, 1000);
  l.idleMs = settingOr("IdleSec", l.idleMs, 1000);
  l.frameMs = settingOr("FrameSec", l.frameMs, 1000);
  l.loginMs = settingOr("LoginSec", l.loginMs, 1000);
  return l;
}

MBServer* newMBServer(MbTransactor& transport, MBServerLog* log, const ServerGatewayLimits& limits) {
  return new (std::nothrow) MBServerImpl(transport, log, limits);
}
