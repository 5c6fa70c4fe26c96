// MBServerImpl, the server of the server gateway, and MBProcessorImpl, one
// connection served on a thread of its own.
#include "tolvik/mbserver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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
#include "tolvik/gatewayorigins.h"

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
// of arrival ("127.0.0.5:40312 #17"); where it came from, and when.
struct ConnectionName {
  GatewayOrigin origin;
  std::string label;
  int64_t arrivedMs = 0;
};

// One connection: its handle, its session and the thread that serves it.
class MBProcessorImpl : private CThread {
 public:
  // saltRank: where its salt requests stand in the salt line.
  MBProcessorImpl(MBServerImpl* server, MbTransactor& transport, MBServerLog* log, int handle, ConnectionName name,
                  const ServerGatewaySettings& settings, const ServerGatewayLimits& limits, int32_t saltRank);
  ~MBProcessorImpl() override;
  bool Begin() { return Start("MBProcessor", 0); }
  // Ends serving at once: a waiting read returns.
  void Shutdown() {
    stop_ = true;
    shutdown(handle_, SHUT_RDWR);
  }
  bool Ended() const { return ended_.load(); }
  // The peer has closed its end: the connection is of no more use, even
  // while a relay of its still runs.
  bool PeerGone() const { return serverGatewayPeerGone(handle_); }
  bool LoggedIn() const { return loggedIn_.load(); }
  int64_t OpenedMs() const { return name_.arrivedMs; }
  const std::string& Peer() const { return name_.origin.address; }
  const GatewayOrigin& Origin() const { return name_.origin; }
  const char* Label() const { return name_.label.c_str(); }

 private:
  bool Step() override;

  MBServerImpl* server_;
  MBServerLog* log_;
  const int handle_;
  const ConnectionName name_;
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
      : transport_(transport), log_(log), limits_(limits), origins_(limits.peerWindowMs) {}
  // The connections it let go may still be running a relay on the
  // transport, which outlives the server: they end here, off any window
  // (the page goes with its window).
  ~MBServerImpl() override {
    Stop();
    ConnectionList going;
    {
      std::lock_guard<std::mutex> g(mutex_);
      going = std::move(closing_);
      closing_.clear();
    }
  }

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
  // From a connection's thread: it has logged in.
  void LoggedIn(const ConnectionName& name);

 private:
  using ConnectionList = std::vector<std::unique_ptr<MBProcessorImpl>>;
  // The caller holds the lock for these.
  bool admit(const ConnectionName& name, std::unique_ptr<MBProcessorImpl>& displaced, int32_t& saltRank);
  // The connection whose place a newcomer takes when all are used, or
  // connections_.end().
  ConnectionList::iterator placeFor(const ConnectionName& name, const GatewayStanding& before);
  // The oldest connection of the address that has not logged in though it
  // had a login's round trip, or connections_.end().
  ConnectionList::iterator lateOf(const std::string& address, int64_t now);
  // Connections whose serving has ended leave the lists; the caller
  // deletes the returned ones after releasing the lock.
  std::vector<std::unique_ptr<MBProcessorImpl>> takeEnded();
  // Shuts the connection down; it ends on its own thread among the
  // closing ones, which let it go once it has.
  void letGo(std::unique_ptr<MBProcessorImpl> c);
  // Lets go of every connection that gone() picks.
  template <class Gone>
  void letGoOf(Gone gone);

  MbTransactor& transport_;
  MBServerLog* log_;
  const ServerGatewayLimits limits_;
  std::mutex mutex_;
  std::unique_ptr<TcpListener> listener_;
  std::vector<std::unique_ptr<MBProcessorImpl>> connections_;
  // Connections that gave their place, or were let go by Stop, and are
  // ending on their own threads.
  std::vector<std::unique_ptr<MBProcessorImpl>> closing_;
  ServerGatewaySettings settings_;
  GatewayOrigins origins_;
  uint32_t accepted_ = 0;  // the listener's thread only
};

MBProcessorImpl::MBProcessorImpl(MBServerImpl* server, MbTransactor& transport, MBServerLog* log, int handle,
                                 ConnectionName name, const ServerGatewaySettings& settings,
                                 const ServerGatewayLimits& limits, int32_t saltRank)
    : server_(server), log_(log), handle_(handle), name_(std::move(name)),
      session_(
          ServerGatewayTurnTransact([&transport](uint8_t address, const uint8_t* pdu, int32_t length,
                                          const ServerGatewayRelayTurn& turn) {
            return transport.Relay(pdu, length, address, turn);
          }),
          settings.user, settings.password, name_.label) {
  options_.stop = &stop_;
  options_.idleMs = limits.idleMs;
  options_.frameMs = limits.frameMs;
  options_.loginMs = limits.loginMs;
  options_.saltRank = saltRank;
  options_.observer = [this](uint32_t request, uint32_t reply) {
    loggedIn_ = session_.Authorised();
    if (request != kSrvGwAuthorise) return;
    if (reply == kSrvGwRefused) server_->LoginFailed(name_.origin.address);
    if (reply == kSrvGwAuthorised) server_->LoggedIn(name_);
  };
  options_.note = [log](const char* text) { logf(log, "%s", text); };
  // Its end waits for a relay under way however long the transport takes:
  // the session and the handle the relay returns to must not go before it.
  SetStopTimeOut(-1);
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

// Waits for no connection: one whose relay is still out ends on its own
// thread once the relay has, and answers nobody.
void MBServerImpl::Stop() {
  std::unique_ptr<TcpListener> listener;
  std::vector<std::unique_ptr<MBProcessorImpl>> ended;
  {
    std::lock_guard<std::mutex> g(mutex_);
    listener = std::move(listener_);
  }
  // The listener first, so that nothing new arrives while the rest go.
  listener.reset();
  std::lock_guard<std::mutex> g(mutex_);
  letGoOf([](const MBProcessorImpl&) { return true; });
  origins_.Clear();
  ended = takeEnded();
}

void MBServerImpl::letGo(std::unique_ptr<MBProcessorImpl> c) {
  c->Shutdown();
  closing_.push_back(std::move(c));
}

template <class Gone>
void MBServerImpl::letGoOf(Gone gone) {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (gone(**it)) {
      letGo(std::move(*it));
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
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

// Logged-in connections are never displaced, nor those of an address that
// has logged in before by a newcomer from one that has not. A newcomer
// from such an address takes the place of the oldest connection not logged
// in of an address that has not, whatever its age. Otherwise the oldest
// connection of another address not logged in though it had a login's round
// trip gives way, unless its origin is quieter than the newcomer's; failing
// that, a younger one of another address whose origin is busier than the
// newcomer's (the busiest first, the oldest among those); failing that, the
// oldest of the newcomer's own address that had its round trip (taken last,
// so that an address's clients do not push each other out one after the
// other, spending its rate). Origins are compared by their /24s,
// else by their addresses (GatewayOrigins): addresses that open connections
// on and on, or a crowd of addresses in a few /24s, then cannot keep out one
// that comes now and then, such as the operator's, nor take its place while
// it logs in.
MBServerImpl::ConnectionList::iterator MBServerImpl::placeFor(const ConnectionName& name,
                                                               const GatewayStanding& before) {
  const int64_t now = name.arrivedMs;
  const bool known = origins_.Known(name.origin.address);
  const auto none = connections_.end();
  auto stranger = none, late = none, busiest = none, ownLate = none;
  GatewayStanding most;
  const auto older = [none](ConnectionList::iterator& pick, ConnectionList::iterator it) {
    if (pick == none || (*it)->OpenedMs() < (*pick)->OpenedMs()) pick = it;
  };
  for (auto it = connections_.begin(); it != none; ++it) {
    const MBProcessorImpl& c = **it;
    if (c.LoggedIn()) continue;
    if (known != origins_.Known(c.Peer())) {
      if (known) older(stranger, it);
      continue;
    }
    const bool own = c.Peer() == name.origin.address;
    const GatewayStanding s = origins_.Standing(c.Origin(), now);
    const int busier = compareGatewayStandings(c.Origin(), s, name.origin, before);
    if (now - c.OpenedMs() >= limits_.loginGraceMs) {
      if (busier >= 0) older(own ? ownLate : late, it);
    } else if (!own && busier > 0) {
      const int thanMost = busiest == none ? 1 : compareGatewayStandings(c.Origin(), s, (*busiest)->Origin(), most);
      if (thanMost > 0 || (thanMost == 0 && c.OpenedMs() < (*busiest)->OpenedMs())) {
        busiest = it;
        most = s;
      }
    }
  }
  for (auto it : {stranger, late, busiest}) {
    if (it != none) return it;
  }
  return ownLate;
}

MBServerImpl::ConnectionList::iterator MBServerImpl::lateOf(const std::string& address, int64_t now) {
  auto late = connections_.end();
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const MBProcessorImpl& c = **it;
    if (c.LoggedIn() || c.Peer() != address || now - c.OpenedMs() < limits_.loginGraceMs) continue;
    if (late == connections_.end() || c.OpenedMs() < (*late)->OpenedMs()) late = it;
  }
  return late;
}

// Every connection an address opens within its rate counts against it,
// taken or not, so that one refused again and again gains no standing.
// At its address's cap (of connections not logged in) a newcomer takes the
// place of the address's oldest connection that has not logged in though
// it had a login's round trip; at the cap of all it takes the place
// placeFor finds.
bool MBServerImpl::admit(const ConnectionName& name, std::unique_ptr<MBProcessorImpl>& displaced,
                         int32_t& saltRank) {
  const int64_t now = name.arrivedMs;
  origins_.ForgetQuiet(now);
  const GatewayStanding before = origins_.Standing(name.origin, now);
  if (before.address >= limits_.peerConnections) {
    logf(log_, "Too many new connections from %s: connection %s closed\n", name.origin.address.c_str(),
         name.label.c_str());
    return false;
  }
  origins_.Arrived(name.origin, now);
  // A known address's salt requests go first, then those of the quieter /24s.
  saltRank = origins_.Known(name.origin.address) ? 0 : 1 + before.net;
  // Only connections that have not logged in count against their address's
  // cap: programs of one workstation that have logged in count only against
  // the cap of all.
  int32_t waiting = 0;
  for (const auto& c : connections_) waiting += c->Peer() == name.origin.address && !c->LoggedIn() ? 1 : 0;
  ConnectionList::iterator place;
  if (waiting >= limits_.peerMaxConnections) {
    place = lateOf(name.origin.address, now);
    if (place == connections_.end()) {
      logf(log_, "Connection limit per address (%d) reached: connection %s closed\n", limits_.peerMaxConnections,
           name.label.c_str());
      return false;
    }
    logf(log_, "Connection limit per address (%d) reached: %s, not logged in after %lld ms, gives way to %s\n",
         limits_.peerMaxConnections, (*place)->Label(), static_cast<long long>(now - (*place)->OpenedMs()),
         name.label.c_str());
  } else {
    if (static_cast<int32_t>(connections_.size()) < limits_.maxConnections) return true;
    place = placeFor(name, before);
    if (place == connections_.end()) {
      logf(log_, "Connection limit (%d) reached: connection %s closed\n", limits_.maxConnections,
           name.label.c_str());
      return false;
    }
    logf(log_, "Connection limit (%d) reached: %s, not logged in after %lld ms, gives way to %s\n",
         limits_.maxConnections, (*place)->Label(), static_cast<long long>(now - (*place)->OpenedMs()),
         name.label.c_str());
  }
  displaced = std::move(*place);
  connections_.erase(place);
  return true;
}

void MBServerImpl::Accepted(int handle, TCPAddress& peer) {
  ConnectionName name;
  name.origin = GatewayOrigin::Of(peer.AddressText());
  name.label = name.origin.address + ":" + std::to_string(peer.Port()) + " #" + std::to_string(++accepted_);
  logf(log_, "New connction From:%s\n", name.label.c_str());
  std::vector<std::unique_ptr<MBProcessorImpl>> ended;
  std::lock_guard<std::mutex> g(mutex_);
  ended = takeEnded();
  // A connection whose peer has closed gives its place up at once, even
  // while a relay of its still runs.
  letGoOf([](const MBProcessorImpl& c) { return c.PeerGone(); });
  name.arrivedMs = theClock().MonotonicMs();
  std::unique_ptr<MBProcessorImpl> displaced;
  int32_t saltRank = 0;
  if (!listener_ || !admit(name, displaced, saltRank)) {
    close(handle);
    return;
  }
  if (displaced) letGo(std::move(displaced));
  std::unique_ptr<MBProcessorImpl> c(
      new (std::nothrow) MBProcessorImpl(this, transport_, log_, handle, std::move(name), settings_, limits_, saltRank));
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
    count = origins_.LoginFailed(peer);
  }
  if (count >= limits_.failedLoginsNamed && count % limits_.failedLoginsNamed == 0)
    logf(log_, "%d failed logins from %s\n", count, peer.c_str());
}

void MBServerImpl::LoggedIn(const ConnectionName& name) {
  std::lock_guard<std::mutex> g(mutex_);
  origins_.LoggedIn(name.origin, name.arrivedMs, theClock().MonotonicMs());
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
