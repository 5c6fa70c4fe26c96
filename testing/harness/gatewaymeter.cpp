// A comm of the runtime scanning Modbus points of a switched-off meter
// through the server gateway of the Modbus test utility, which relays them
// either to a serial line (a pseudo-terminal) or to a Modbus/TCP unit on
// loopback, where nothing ever answers. A measurement run by hand, no test:
//   qvgatewaymeter POINTS SECONDS [serial|tcp]
// POINTS holding registers 1.. of unit 5 are subscribed on the comm, which
// scans for SECONDS with its own thread and the real clock. A tap between
// the comm and the gateway counts the frames. Printed every 10 s and at
// the end: logins, connections, requests that reached the meter, the
// gateway's answers to them by type, and salt requests refused, with the
// rates a minute.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
#include "runtime/commrtdev.h"
#include "runtime/mbpointitems.h"
#include "runtime/srvgwproto.h"
#include "testing/gatewaypeer.h"
#include "testing/ptypair.h"
#include "testing/tcppeer.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

namespace {

constexpr const char* kPassword = "Quorvel-s3cret";
constexpr int kMeter = 5;
using Clock = std::chrono::steady_clock;

struct Counts {
  std::atomic<long long> logins{0}, connections{0}, meterRequests{0}, done{0}, timedOut{0}, failed{0},
      otherReplies{0}, saltRefusals{0};
};

// The gateway's log: new connections are counted, closed ones passed
// over, every other line printed.
class PrintingLog : public MBServerLog {
 public:
  explicit PrintingLog(Counts& counts) : counts_(counts) {}
  void Log(const char* text) override {
    if (std::strncmp(text, "New connction", 13) == 0) {
      ++counts_.connections;
      return;
    }
    if (std::strncmp(text, "Receive Closed.", 15) == 0) return;
    std::printf("  gateway: %s\n", text);
    std::fflush(stdout);
  }

 private:
  Counts& counts_;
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

// Relays each connection of the comm to the gateway, counting what crosses.
class Tap {
 public:
  Tap(int gatewayPort, Counts& counts)
      : gatewayPort_(gatewayPort), counts_(counts), peer_([this](int fd) { relay(fd); }) {}
  int Port() const { return peer_.Port(); }

 private:
  void relay(int client) {
    const int gateway = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopbackAddress(gatewayPort_);
    if (connect(gateway, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      close(gateway);
      return;
    }
    FrameReader toGateway, toClient;
    uint32_t lastRequest = 0;
    pollfd p[2] = {{client, POLLIN, 0}, {gateway, POLLIN, 0}};
    for (bool open = true; open && poll(p, 2, -1) > 0;) {
      for (int way = 0; way < 2 && open; ++way) {
        if (p[way].revents == 0) continue;
        uint8_t b[4096];
        const ssize_t n = recv(p[way].fd, b, sizeof b, 0);
        open = n > 0 && TcpTestPeer::WriteAll(p[1 - way].fd, b, static_cast<size_t>(n));
        if (n <= 0) break;
        if (way == 0) {
          toGateway.Add(b, static_cast<size_t>(n), [&](uint32_t type) {
            lastRequest = type;
            if (type == kSrvGwAuthorise) ++counts_.logins;
          });
        } else {
          toClient.Add(b, static_cast<size_t>(n), [&](uint32_t type) { answered(lastRequest, type); });
        }
      }
    }
    close(gateway);
  }
  void answered(uint32_t request, uint32_t type) {
    if (request == kSrvGwSaltRequest && type != kSrvGwSalt) ++counts_.saltRefusals;
    if (request != kSrvGwTransaction) return;
    if (type == kSrvGwDone) {
      ++counts_.done;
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

void print(const char* when, const Counts& c, double minutes) {
  const auto rate = [minutes](long long n) { return minutes > 0 ? static_cast<double>(n) / minutes : 0.0; };
  std::printf("%-8s logins %lld (%.1f a minute), connections %lld (%.1f), requests to the meter %lld (%.1f); "
              "answers 2001 %lld, 2002 %lld, 2004 %lld, other %lld; salt requests refused %lld\n",
              when, c.logins.load(), rate(c.logins.load()), c.connections.load(), rate(c.connections.load()),
              c.meterRequests.load(), rate(c.meterRequests.load()), c.done.load(), c.timedOut.load(),
              c.failed.load(), c.otherReplies.load(), c.saltRefusals.load());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool tcp = argc > 3 && std::strcmp(argv[3], "tcp") == 0;
  if (argc < 3 || (argc > 3 && !tcp && std::strcmp(argv[3], "serial") != 0)) {
    std::fprintf(stderr, "usage: qvgatewaymeter POINTS SECONDS [serial|tcp]\n");
    return 2;
  }
  const int points = std::atoi(argv[1]), seconds = std::atoi(argv[2]);
  PtyPair line;
  if (!line.ready()) return 1;
  Counts counts;
  std::atomic<bool> stop{false};
  std::thread meter(silentMeter, line.b(), std::ref(counts), std::cref(stop));
  // The Modbus/TCP unit reads every request and answers none.
  ModbusGatewayPeer unit([](uint8_t, const std::vector<uint8_t>&) { return std::optional<std::vector<uint8_t>>(); });
  TolvikComm comm;
  if (tcp) {
    comm.SetGateway("127.0.0.1", unit.Port());
    comm.SetKind(kTolvikGateway);
  } else {
    comm.SetSerial(line.a().c_str(), 9600);
    comm.SetKind(kTolvikSerial);
  }
  PrintingLog log(counts);
  std::unique_ptr<MBServer> server(newMBServer(comm, &log, readServerGatewayLimits()));
  ServerGatewaySettings settings;
  settings.port = 0;
  std::strcpy(settings.user, "op");
  std::strcpy(settings.password, kPassword);
  if (!server->Start(settings)) return 1;
  Tap tap(server->ListeningPort(), counts);

  CountedPtr<CommDef> def(newCommDef(PK_SERVERGATEWAY, 0, "Line1"));
  ServerGatewayDef* g = def->getPortDef()->serverGateway();
  g->setHost("127.0.0.1");
  g->setTcpPort(tap.Port());
  g->setUserName("op");
  g->setPassword(kPassword);
  g->setNetworkId(0);
  CommRTDevSetup setup;
  setup.recorder = CountedPtr<HistRecorderRT>();
  std::printf("a comm scanning %d holding register(s) of a switched-off meter through the gateway's %s kind, %d s\n",
              points, tcp ? "Modbus/TCP" : "serial", seconds);
  const auto begin = Clock::now();
  {
    std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
    for (int i = 0; i < points; ++i) rt->SubscribeMBScan(1, MBPointKey(kMeter, 3, 1 + i, 0, "Line1"));
    for (int t = 10; t <= seconds; t += 10) {
      std::this_thread::sleep_until(begin + std::chrono::seconds(t));
      if (tcp) counts.meterRequests = unit.Requests();
      char when[16];
      std::snprintf(when, sizeof when, "%d s", t);
      print(when, counts, t / 60.0);
    }
  }
  const double minutes = std::chrono::duration<double>(Clock::now() - begin).count() / 60.0;
  if (tcp) counts.meterRequests = unit.Requests();
  print("end", counts, minutes);
  server->Stop();
  stop = true;
  meter.join();
  return 0;
}
