// Programs of the suite asking a unit that never answers through the server
// gateway of the Modbus test utility, in real time. A measurement run by
// hand, no test:
//   qvgatewaymeter POINTS SECONDS [serial|tcp|vey|veyquiet [PROGRAMS [EVERY]]|stuck [PROGRAMS]]
// serial (the default) and tcp: a comm of the runtime scans POINTS holding
//   registers 1.. of unit 5, a switched-off meter, which the gateway relays
//   to a pseudo-terminal or to a Modbus/TCP unit on loopback that reads
//   every request and answers none.
// vey: the same over the VeyNet kind in device mode, to the VeyNet stand-in
//   that answers a write to a device that is off with an error once the
//   time-out the write asked for has passed, by PROGRAMS comms (1 unless
//   given), each on a connection of its own; behind the same service a live
//   unit 1, which an operator's program (a server-gateway client of its
//   own) reads every EVERY seconds (30 unless given), and a comm of the
//   runtime scans 4 registers of, on a connection of its own.
// veyquiet: as vey, but the service never answers a write to the device
//   that is off.
// stuck: the Modbus/TCP kind to a unit whose connects never complete (it
//   drops SYNs); PROGRAMS (3 unless given) comms of the runtime, each
//   scanning POINTS registers of unit 5 on a connection of its own.
// Each program's connection passes a tap that counts the frames and times
// each request from its arrival to its answer; the gateway's transport is
// timed as each relay runs on it. Printed every 10 s and at the end:
// logins, connections (open now), requests that reached the meter, the
// gateway's answers by type, refused salt requests, with the rates a
// minute; the relays, the longest (in all and since the last line), those
// that ended after their client's wait (5,000 ms), those not started for
// want of a turn in time or dropped as their client had gone; at the tap,
// answers that left later than 5,000 ms after their request arrived and
// requests whose client closed after waiting for them; how often the
// connection cap was met; with vey, the operator's reads complete of
// those asked, and the live unit's comm's answers by type with the longest
// time between two of its reads that completed (a pass takes about a
// second; a unit held off, a minute). At the end, with the programs still
// asking: how long the server's Stop took, and its end (which waits for
// the relays still out).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commrtdev.h"
#include "runtime/mbpointitems.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "testing/gatewaypeer.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/veynetstub.h"
#include "testing/ptypair.h"
#include "testing/stuckconnect.h"
#include "testing/tcppeer.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

namespace {

constexpr const char* kPassword = "Quorvel-s3cret";
constexpr const char* kServiceUser = "svc";
constexpr const char* kServicePassword = "svc-pw";
constexpr int kMeter = 5;
constexpr int kLiveUnit = 1;
constexpr int kLivePoints = 4;
constexpr int kOperatorEverySeconds = 30;
// A client that closes with a request out this long has given up on it
// (its wait is kServerGatewayReplyMs from its send, a little before the
// tap sees the request).
constexpr long long kGivenUpMs = kServerGatewayReplyMs - 500;
using Steady = std::chrono::steady_clock;

enum class Kind { kSerial, kTcp, kVey, kStuck };

struct Options {
  int points = 0, seconds = 0, programs = 1, operatorEverySeconds = kOperatorEverySeconds;
  Kind kind = Kind::kSerial;
  bool quietService = false;  // veyquiet
};

long long msSince(Steady::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count();
}

void raise(std::atomic<long long>& most, long long value) {
  long long m = most.load();
  while (value > m && !most.compare_exchange_weak(m, value)) {
  }
}

struct Counts {
  std::atomic<long long> logins{0}, connections{0}, meterRequests{0}, done{0}, timedOut{0}, failed{0},
      otherReplies{0}, saltRefusals{0}, lateAnswers{0}, givenUp{0}, longestMs{0}, capReached{0}, tooMany{0},
      longestBetweenDoneMs{0};
};

// What the gateway's transport saw of the relays.
struct RelayCounts {
  std::atomic<long long> relays{0}, afterWait{0}, noTurn{0}, clientGone{0}, longestMs{0}, recentLongestMs{0};
};

// The gateway's log: new connections and the lines of the connection cap
// are counted, closed connections passed over, every other line printed.
class PrintingLog : public MBServerLog {
 public:
  explicit PrintingLog(Counts& counts) : counts_(counts) {}
  void Log(const char* text) override {
    if (std::strncmp(text, "New connction", 13) == 0) {
      ++counts_.connections;
      return;
    }
    if (std::strncmp(text, "Receive Closed.", 15) == 0) return;
    if (std::strstr(text, "Connection limit") != nullptr) ++counts_.capReached;
    if (std::strstr(text, "Too many new connections") != nullptr) ++counts_.tooMany;
    std::printf("  gateway: %s\n", text);
    std::fflush(stdout);
  }

 private:
  Counts& counts_;
};

// The utility's transport as the gateway uses it, each relay timed from
// its call (as its request has been read) to its return.
class TimedTransport : public MbTransactor {
 public:
  TimedTransport(MbTransactor& inner, RelayCounts& counts) : inner_(inner), counts_(counts) {}
  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) override {
    return inner_.Transact(pdu, length, address);
  }
  MBResult* Relay(const uint8_t* pdu, int32_t length, int32_t address, const ServerGatewayRelayTurn& turn) override {
    const auto begin = Steady::now();
    MBResult* result = inner_.Relay(pdu, length, address, turn);
    const long long ms = msSince(begin);
    ++counts_.relays;
    raise(counts_.longestMs, ms);
    raise(counts_.recentLongestMs, ms);
    // The client's wait ends the margin after the turn's end.
    if (theClock().MonotonicMs() - kServerGatewayRelayMarginMs > turn.untilMs) ++counts_.afterWait;
    classify(result);
    return result;
  }
  void ReleasePort() override { inner_.ReleasePort(); }
  int32_t GetBase() override { return inner_.GetBase(); }

 private:
  // The transport's words for a relay it did not start.
  void classify(MBResult* result) {
    const char* text = result != nullptr ? result->GetErrorText() : nullptr;
    if (text == nullptr) return;
    if (std::strstr(text, "No turn on the line") != nullptr) ++counts_.noTurn;
    if (std::strstr(text, "The client has gone") != nullptr) ++counts_.clientGone;
  }

  MbTransactor& inner_;
  RelayCounts& counts_;
};

// The frames of one direction of a connection, as they come whole.
class FrameReader {
 public:
  template <typename Each>
  void Add(const uint8_t* bytes, size_t n, Each each) {
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    for (;;) {
      if (buffer_.size() < 12) return;
      const uint32_t type = word(4), length = word(8);
      if (buffer_.size() < 12 + static_cast<size_t>(length)) return;
      each(type);
      buffer_.erase(buffer_.begin(), buffer_.begin() + 12 + static_cast<long>(length));
    }
  }

 private:
  uint32_t word(size_t at) const {
    return buffer_[at] | buffer_[at + 1] << 8 | buffer_[at + 2] << 16 | static_cast<uint32_t>(buffer_[at + 3]) << 24;
  }
  std::vector<uint8_t> buffer_;
};

// Relays each connection of a program to the gateway, counting what
// crosses and timing each transaction from its request to its answer.
class Tap {
 public:
  Tap(int gatewayPort, Counts& counts)
      : gatewayPort_(gatewayPort), counts_(counts), peer_([this](int fd) { relay(fd); }) {}
  int Port() const { return peer_.Port(); }

 private:
  // The one transaction a client has out at a time, and when the last
  // one completed.
  struct Pending {
    uint32_t lastRequest = 0;
    bool out = false;
    Steady::time_point askedAt;
    std::optional<Steady::time_point> lastDone;
  };

  void relay(int client) {
    const int gateway = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopbackAddress(gatewayPort_);
    if (connect(gateway, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      close(gateway);
      return;
    }
    FrameReader toGateway, toClient;
    Pending pending;
    pollfd p[2] = {{client, POLLIN, 0}, {gateway, POLLIN, 0}};
    for (bool open = true; open && poll(p, 2, -1) > 0;) {
      for (int way = 0; way < 2 && open; ++way) {
        if (p[way].revents == 0) continue;
        uint8_t b[4096];
        const ssize_t n = recv(p[way].fd, b, sizeof b, 0);
        open = n > 0 && TcpTestPeer::WriteAll(p[1 - way].fd, b, static_cast<size_t>(n));
        if (n <= 0) break;
        if (way == 0) {
          toGateway.Add(b, static_cast<size_t>(n), [&](uint32_t type) { asked(pending, type); });
        } else {
          toClient.Add(b, static_cast<size_t>(n), [&](uint32_t type) { answered(pending, type); });
        }
      }
    }
    if (pending.out && msSince(pending.askedAt) >= kGivenUpMs) ++counts_.givenUp;
    close(gateway);
  }
  void asked(Pending& pending, uint32_t type) {
    pending.lastRequest = type;
    if (type == kSrvGwAuthorise) ++counts_.logins;
    if (type != kSrvGwTransaction) return;
    pending.out = true;
    pending.askedAt = Steady::now();
  }
  void answered(Pending& pending, uint32_t type) {
    if (pending.lastRequest == kSrvGwSaltRequest && type != kSrvGwSalt) ++counts_.saltRefusals;
    if (pending.lastRequest != kSrvGwTransaction || !pending.out) return;
    pending.out = false;
    const long long ms = msSince(pending.askedAt);
    raise(counts_.longestMs, ms);
    if (ms > kServerGatewayReplyMs) ++counts_.lateAnswers;
    if (type == kSrvGwDone) {
      ++counts_.done;
      if (pending.lastDone) raise(counts_.longestBetweenDoneMs, msSince(*pending.lastDone));
      pending.lastDone = Steady::now();
    } else if (type == kSrvGwTimedOut) {
      ++counts_.timedOut;
    } else if (type == kSrvGwFailed) {
      ++counts_.failed;
    } else {
      ++counts_.otherReplies;
    }
  }

  const int gatewayPort_;
  Counts& counts_;
  TcpTestPeer peer_;  // last: its threads stop before the rest goes
};

// The meter's end of the line: reads every request and never answers. A
// read request of the comm is 8 bytes (address, function, register,
// quantity, CRC).
void silentMeter(const std::string& path, Counts& counts, const std::atomic<bool>& stop) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  long long bytes = 0;
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t b[256];
    const ssize_t n = read(fd, b, sizeof b);
    if (n <= 0) continue;
    bytes += n;
    counts.meterRequests = bytes / 8;
  }
  close(fd);
}

// The far side of the gateway's transport for each kind: the meter that
// never answers, and with vey the live unit beside it.
class FarSide {
 public:
  FarSide(Kind kind, bool quietService, Counts& counts) : kind_(kind), counts_(counts) {
    if (kind == Kind::kSerial) {
      line_ = std::make_unique<PtyPair>();
      if (line_->ready()) meter_ = std::thread(silentMeter, line_->b(), std::ref(counts), std::cref(stop_));
    } else if (kind == Kind::kTcp) {
      // Reads every request and answers none.
      unit_ = std::make_unique<ModbusGatewayPeer>(
          [](uint8_t, const std::vector<uint8_t>&) { return std::optional<std::vector<uint8_t>>(); });
    } else if (kind == Kind::kVey) {
      devices_.Add(kLiveUnit);
      service_ = std::make_unique<VeyNetStub>(devices_, kServiceUser, kServicePassword);
      service_->AnswerSilentDevices(quietService ? VeyNetStub::SilentDevices::kNoAnswer
                                                 : VeyNetStub::SilentDevices::kErrorAfterTheirTime);
    } else {
      stuck_ = std::make_unique<StuckConnectPort>();
    }
  }
  ~FarSide() {
    stop_ = true;
    if (meter_.joinable()) meter_.join();
  }
  bool Ready() const {
    if (kind_ == Kind::kSerial) return line_->ready();
    return kind_ != Kind::kStuck || stuck_->Port() != 0;
  }
  void Connect(TolvikComm& comm) {
    if (kind_ == Kind::kSerial) {
      comm.SetSerial(line_->a().c_str(), 9600);
      comm.SetKind(kTolvikSerial);
    } else if (kind_ == Kind::kVey) {
      comm.SetVeyNet("127.0.0.1", service_->Port(), kServiceUser, kServicePassword, 7, true);
      comm.SetKind(kTolvikVeyNet);
    } else {
      comm.SetGateway("127.0.0.1", kind_ == Kind::kTcp ? unit_->Port() : stuck_->Port());
      comm.SetKind(kTolvikGateway);
    }
  }
  // The requests that reached the meter: the serial meter counts its own,
  // the VeyNet service's writes to it, the relays that had the line where
  // no connect ever completes.
  void Count(const RelayCounts& relays) {
    if (kind_ == Kind::kTcp) counts_.meterRequests = unit_->Requests();
    if (kind_ == Kind::kVey) counts_.meterRequests = serviceWritesToMeter();
    if (kind_ == Kind::kStuck) {
      counts_.meterRequests = relays.relays.load() - relays.noTurn.load() - relays.clientGone.load();
    }
  }
  const char* Name() const {
    static const char* const names[] = {"serial", "Modbus/TCP", "VeyNet (device mode)",
                                        "Modbus/TCP, connects never complete,"};
    return names[static_cast<int>(kind_)];
  }

 private:
  long long serviceWritesToMeter() {
    char unit[3];
    std::snprintf(unit, sizeof unit, "%02X", kMeter);
    long long n = 0;
    for (const std::string& p : service_->Paths()) {
      const std::string data = VeyNetStub::Query(p, "data");
      n += data.size() >= 14 && data.compare(12, 2, unit) == 0 ? 1 : 0;
    }
    return n;
  }

  const Kind kind_;
  Counts& counts_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<PtyPair> line_;
  std::thread meter_;
  std::unique_ptr<ModbusGatewayPeer> unit_;
  EmuDeviceSet devices_;
  std::unique_ptr<VeyNetStub> service_;  // after the devices it serves
  std::unique_ptr<StuckConnectPort> stuck_;
};

// A comm of the runtime scanning points of a unit (the meter unless told)
// through the gateway.
class MeterComm {
 public:
  MeterComm(int port, int index, int points, int unit = kMeter) {
    const std::string name = "Line" + std::to_string(index + 1);
    def_ = CountedPtr<CommDef>(newCommDef(PK_SERVERGATEWAY, static_cast<uint8_t>(index), name.c_str()));
    ServerGatewayDef* g = def_->getPortDef()->serverGateway();
    g->setHost("127.0.0.1");
    g->setTcpPort(port);
    g->setUserName("op");
    g->setPassword(kPassword);
    g->setNetworkId(0);
    CommRTDevSetup setup;
    setup.recorder = CountedPtr<HistRecorderRT>();
    rt_.reset(newCommRTDevWith(def_.get(), nullptr, 5.0, setup));
    for (int i = 0; i < points; ++i) rt_->SubscribeMBScan(1, MBPointKey(unit, 3, 1 + i, 0, name.c_str()));
  }

 private:
  CountedPtr<CommDef> def_;
  std::unique_ptr<CommRTDevice> rt_;  // last: ends before its definition
};

// The operator's program: a server-gateway client of its own connection
// that reads a holding register of the live unit every everySeconds, the
// first half that after the start.
class OperatorProgram {
 public:
  OperatorProgram(int port, int everySeconds)
      : everySeconds_(everySeconds), thread_([this, port] { run(port); }) {}
  ~OperatorProgram() { Stop(); }
  // Asks no more; a read under way ends first.
  void Stop() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<long long> asked{0}, complete{0}, responseErrors{0}, longestMs{0};

 private:
  void run(int port) {
    std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = port;
    s.user = "op";
    s.password = kPassword;
    net->SetServer(s);
    const auto begin = Steady::now();
    for (int i = 0;; ++i) {
      const auto at = begin + std::chrono::milliseconds(everySeconds_ * 500 + i * everySeconds_ * 1000);
      std::unique_lock<std::mutex> g(mutex_);
      if (wake_.wait_until(g, at, [this] { return stop_; })) return;
      g.unlock();
      read(*net);
    }
  }
  void read(ServerGatewayNet& net) {
    static const uint8_t pdu[] = {3, 0, 0, 0, 1};
    ++asked;
    const auto begin = Steady::now();
    std::unique_ptr<MBResult> r(qvNet::Request(&net, kLiveUnit, pdu, sizeof pdu, true, 0));
    raise(longestMs, msSince(begin));
    if (r && r->GetState() == kMBComplete) ++complete;
    if (r && std::strstr(r->GetErrorText(), "Response Error") != nullptr) ++responseErrors;
  }

  const int everySeconds_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is in place
};

double perMinute(long long n, double minutes) { return minutes > 0 ? static_cast<double>(n) / minutes : 0.0; }

void print(const char* when, const Counts& c, int open, int programs, double minutes) {
  std::printf("%-8s logins %lld (%.1f a minute), connections %lld (%.1f), open %d, requests to the meter %lld "
              "(%.1f, %.1f a program); answers 2001 %lld, 2002 %lld, 2004 %lld, other %lld; salt requests refused "
              "%lld\n",
              when, c.logins.load(), perMinute(c.logins.load(), minutes), c.connections.load(),
              perMinute(c.connections.load(), minutes), open, c.meterRequests.load(),
              perMinute(c.meterRequests.load(), minutes), perMinute(c.meterRequests.load(), minutes) / programs,
              c.done.load(), c.timedOut.load(), c.failed.load(), c.otherReplies.load(), c.saltRefusals.load());
}

// The relays; taken is the operator tap's counts, or null.
void printRelays(const Counts& c, const Counts* taken, RelayCounts& r) {
  const long long late = c.lateAnswers.load() + (taken ? taken->lateAnswers.load() : 0);
  const long long givenUp = c.givenUp.load() + (taken ? taken->givenUp.load() : 0);
  const long long tapLongest = std::max(c.longestMs.load(), taken ? taken->longestMs.load() : 0);
  std::printf("         relays %lld: longest %lld ms (%lld ms since the last line), ended after their client's "
              "wait %lld, not started in time %lld, dropped as their client had gone %lld; at the tap: longest "
              "request to answer %lld ms, answers after 5000 ms %lld, given up by their client %lld; connection "
              "limit reached %lld, too many new connections %lld\n",
              r.relays.load(), r.longestMs.load(), r.recentLongestMs.exchange(0), r.afterWait.load(), r.noTurn.load(),
              r.clientGone.load(), tapLongest, late, givenUp, c.capReached.load(), c.tooMany.load());
}

void printOperator(const OperatorProgram& op, const Counts& tapped) {
  std::printf("         operator: reads complete %lld of %lld asked, Response Error %lld, longest %lld ms, "
              "logins %lld\n",
              op.complete.load(), op.asked.load(), op.responseErrors.load(), op.longestMs.load(), tapped.logins.load());
}

void printLiveComm(const Counts& live, double minutes) {
  std::printf("         live unit's comm: answers 2001 %lld (%.1f a minute), 2002 %lld, 2004 %lld, other %lld; "
              "longest between two reads complete %lld ms, answers after 5000 ms %lld, logins %lld\n",
              live.done.load(), perMinute(live.done.load(), minutes), live.timedOut.load(), live.failed.load(),
              live.otherReplies.load(), live.longestBetweenDoneMs.load(), live.lateAnswers.load(), live.logins.load());
}

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 3 || argc > 6) return std::nullopt;
  Options o;
  o.points = std::atoi(argv[1]);
  o.seconds = std::atoi(argv[2]);
  const std::string kind = argc > 3 ? argv[3] : "serial";
  if (kind == "serial" || kind == "tcp") {
    if (argc > 4) return std::nullopt;
    o.kind = kind == "serial" ? Kind::kSerial : Kind::kTcp;
  } else if (kind == "vey" || kind == "veyquiet") {
    o.kind = Kind::kVey;
    o.quietService = kind == "veyquiet";
    o.programs = argc > 4 ? std::atoi(argv[4]) : 1;
    o.operatorEverySeconds = argc > 5 ? std::atoi(argv[5]) : kOperatorEverySeconds;
    if (o.operatorEverySeconds < 1) return std::nullopt;
  } else if (kind == "stuck") {
    o.kind = Kind::kStuck;
    o.programs = argc > 4 ? std::atoi(argv[4]) : 3;
  } else {
    return std::nullopt;
  }
  if (o.points < 1 || o.seconds < 1 || o.programs < 1) return std::nullopt;
  return o;
}

std::unique_ptr<MBServer> startServer(MbTransactor& transport, MBServerLog& log) {
  std::unique_ptr<MBServer> server(newMBServer(transport, &log, readServerGatewayLimits()));
  ServerGatewaySettings settings;
  settings.port = 0;
  std::strcpy(settings.user, "op");
  std::strcpy(settings.password, kPassword);
  if (!server || !server->Start(settings)) return nullptr;
  return server;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> o = parse(argc, argv);
  if (!o) {
    std::fprintf(stderr, "usage: qvgatewaymeter POINTS SECONDS [serial|tcp|vey [PROGRAMS [EVERY]]|stuck [PROGRAMS]]\n");
    return 2;
  }
  Counts counts, operatorCounts, liveCounts;
  RelayCounts relays;
  FarSide far(o->kind, o->quietService, counts);
  if (!far.Ready()) return 1;
  TolvikComm comm;
  far.Connect(comm);
  TimedTransport transport(comm, relays);
  PrintingLog log(counts);
  std::unique_ptr<MBServer> server = startServer(transport, log);
  if (!server) return 1;
  Tap tap(server->ListeningPort(), counts);
  std::unique_ptr<Tap> operatorTap, liveTap;
  std::unique_ptr<OperatorProgram> op;
  std::unique_ptr<MeterComm> liveComm;
  char live[128] = "";
  if (o->kind == Kind::kVey) {
    std::snprintf(live, sizeof live, ", an operator reading a live unit every %d s and a comm scanning %d of its registers",
                  o->operatorEverySeconds, kLivePoints);
  }
  std::printf("%d comm(s) each scanning %d holding register(s) of a switched-off meter through the gateway's %s "
              "kind%s, %d s\n",
              o->programs, o->points, far.Name(), live, o->seconds);
  const auto begin = Steady::now();
  std::vector<std::unique_ptr<MeterComm>> programs;
  for (int i = 0; i < o->programs; ++i) programs.push_back(std::make_unique<MeterComm>(tap.Port(), i, o->points));
  if (o->kind == Kind::kVey) {
    operatorTap = std::make_unique<Tap>(server->ListeningPort(), operatorCounts);
    op = std::make_unique<OperatorProgram>(operatorTap->Port(), o->operatorEverySeconds);
    liveTap = std::make_unique<Tap>(server->ListeningPort(), liveCounts);
    liveComm = std::make_unique<MeterComm>(liveTap->Port(), o->programs, kLivePoints, kLiveUnit);
  }
  const auto report = [&](const char* when, double minutes) {
    far.Count(relays);
    print(when, counts, server->Connections(), o->programs, minutes);
    printRelays(counts, operatorTap ? &operatorCounts : nullptr, relays);
    if (op) printOperator(*op, operatorCounts);
    if (liveTap) printLiveComm(liveCounts, minutes);
    std::fflush(stdout);
  };
  for (int t = 10; t <= o->seconds; t += 10) {
    std::this_thread::sleep_until(begin + std::chrono::seconds(t));
    char when[16];
    std::snprintf(when, sizeof when, "%d s", t);
    report(when, t / 60.0);
  }
  if (op) op->Stop();
  liveComm.reset();
  report("end", std::chrono::duration<double>(Steady::now() - begin).count() / 60.0);
  // Stopped with the programs still asking, as a window's server is.
  auto at = Steady::now();
  server->Stop();
  const long long stopMs = msSince(at);
  programs.clear();
  at = Steady::now();
  server.reset();
  std::printf("Stop took %lld ms; the server's end (waiting for the relays still out) %lld ms\n", stopMs, msSince(at));
  return 0;
}
