// The server gateway of the Modbus test utility with the limits it ships
// with (as the key store sets them, else the defaults), relaying to a
// libmodbus server over the utility's own transport, against a crowd of
// clients without the password, while the client with the password (the
// runtime's transport, from 127.0.0.1) tries every few seconds. A
// measurement run by hand, no test:
//   qvgatewaycrowd RATE ADDRESSES KIND SECONDS [EVERY]
// RATE connections a second from ADDRESSES loopback addresses 127.1.0.1 on,
// each at most once in the server's window; KIND "holders" (every client
// connects and sends nothing), "salts" (every client asks for salts and
// answers each with a wrong login) or "mixed" (holders, tricklers and salt
// grinders in turn); the crowd stays SECONDS, the
// client with the password tries every EVERY seconds (5). Printed: each
// try, the crowd's counts, the server's log lines and any that hold the
// password, and the process's threads and memory before the crowd, at its
// height, once it has gone and once its addresses have been quiet for the
// window.
#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "qvtoolslib/mbresult.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "testing/modbusserver.h"
#include "testing/srvgwcrowd.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's count of the bytes the program holds (its malloc is not
// glibc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

constexpr const char* kPassword = "Quorvel-s3cret";
using Clock = std::chrono::steady_clock;

class CountingLog : public MBServerLog {
 public:
  void Log(const char* text) override {
    ++lines;
    if (std::strstr(text, kPassword) != nullptr) ++secrets;
  }
  std::atomic<long long> lines{0}, secrets{0};
};

int threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return n;
}

long rssKb() {
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
  }
  return kb;
}

void report(const char* when, MBServer& server) {
  std::printf("%-24s threads %3d, heap %8zu bytes, resident %7ld kB, connections %d\n", when, threads(),
              heapInUse(), rssKb(), server.Connections());
  std::fflush(stdout);
}

// A login with the password from an address of its own, by hand: what the
// first logins make (the salts' cycle among it) exists before the figures
// are read, and 127.0.0.1 has not logged in yet.
bool warmUp(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.250", &from.sin_addr);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  auto exchange = [fd](uint32_t type, const std::vector<uint8_t>& payload, uint32_t& replyType) {
    const std::vector<uint8_t> f = ServerGatewayCrowd::Frame(type, payload);
    if (send(fd, f.data(), f.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(f.size())) return std::string();
    uint8_t in[64];
    const ssize_t n = recv(fd, in, sizeof in, 0);
    if (n < 12) return std::string();
    replyType = in[4] | in[5] << 8;
    return std::string(reinterpret_cast<char*>(in + 12), static_cast<size_t>(std::max<ssize_t>(n - 13, 0)));
  };
  uint32_t type = 0;
  const std::string salt = ok ? exchange(kSrvGwSaltRequest, {}, type) : "";
  ok = ok && type == kSrvGwSalt;
  if (ok) exchange(kSrvGwAuthorise, ServerGatewayCrowd::Login(salt, kPassword, "op"), type);
  close(fd);
  return ok && type == kSrvGwAuthorised;
}

bool operatorTry(int port, int64_t& ms, std::string& why) {
  const auto begin = Clock::now();
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = "op";
  s.password = kPassword;
  net->SetServer(s);
  const uint8_t read[] = {3, 0, 0, 0, 1};
  std::unique_ptr<MBResult> r(net->Transaction(1, read, sizeof read, true, 0));
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
  why = r ? r->GetErrorText() : "no result";
  return r && r->GetState() == kMBComplete;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: qvgatewaycrowd RATE ADDRESSES holders|salts|mixed SECONDS [EVERY]\n");
    return 2;
  }
  const int rate = std::atoi(argv[1]), addresses = std::atoi(argv[2]), seconds = std::atoi(argv[4]);
  const std::string kind = argv[3];
  const auto kinds = kind == "holders" ? ServerGatewayCrowd::Kinds::kHolders
                     : kind == "salts" ? ServerGatewayCrowd::Kinds::kGrinders
                                       : ServerGatewayCrowd::Kinds::kMixed;
  const int every = argc > 5 ? std::atoi(argv[5]) : 5;
  ModbusTestServer modbus;
  TolvikComm comm;
  comm.SetGateway("127.0.0.1", modbus.Port());
  comm.SetKind(kTolvikGateway);
  CountingLog log;
  const ServerGatewayLimits limits = readServerGatewayLimits();
  std::unique_ptr<MBServer> server(newMBServer(comm, &log, limits));
  ServerGatewaySettings settings;
  settings.port = 0;
  std::strcpy(settings.user, "op");
  std::strcpy(settings.password, kPassword);
  if (!modbus.IsValid() || !server->Start(settings)) return 1;
  const int port = server->ListeningPort();
  std::printf("limits: %d places, %d an address, %d connections per %d ms an address, login %d ms\n",
              limits.maxConnections, limits.peerMaxConnections, limits.peerConnections, limits.peerWindowMs,
              limits.loginMs);
  std::printf("crowd: %d a second from %d addresses (127.1.0.1 on), %s, %d s; the operator every %d s\n", rate,
              addresses, kind.c_str(), seconds, every);
  if (!warmUp(port)) std::printf("the warm-up login failed\n");
  while (server->Connections() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  report("before the crowd", *server);

  ServerGatewayCrowd::Options o;
  o.port = port;
  o.clients = addresses;
  o.addresses = addresses;
  o.firstAddress = 0x10001;
  o.connectsPerSecond = rate;
  o.addressPaceMs = limits.peerWindowMs + 100;
  o.kinds = kinds;
  auto crowd = std::make_unique<ServerGatewayCrowd>(o);
  std::this_thread::sleep_for(std::chrono::seconds(every));
  int in = 0, tries = 0, peakThreads = 0;
  long peakRss = 0;
  size_t peakHeap = 0;
  std::vector<int64_t> times;
  const auto first = Clock::now();
  for (int t = 0; t * every < seconds; ++t, ++tries) {
    std::this_thread::sleep_until(first + std::chrono::seconds(t * every));
    const int held = server->Connections();
    peakThreads = std::max(peakThreads, threads());
    peakRss = std::max(peakRss, rssKb());
    peakHeap = std::max(peakHeap, heapInUse());
    int64_t ms = 0;
    std::string why;
    const bool ok = operatorTry(port, ms, why);
    in += ok ? 1 : 0;
    if (ok) times.push_back(ms);
    std::printf("try %2d: %s %lld ms (%d of %d places held)%s%s\n", t + 1, ok ? "in after" : "failed after",
                static_cast<long long>(ms), held, limits.maxConnections, ok ? "" : ": ", ok ? "" : why.c_str());
    std::fflush(stdout);
  }
  const ServerGatewayCrowd::Counts c = crowd->Now();
  crowd.reset();
  std::sort(times.begin(), times.end());
  std::printf("operator in %d of %d, median %lld ms, slowest %lld ms\n", in, tries,
              static_cast<long long>(times.empty() ? -1 : times[times.size() / 2]),
              static_cast<long long>(times.empty() ? -1 : times.back()));
  std::printf("crowd: %lld connections, %lld closed by the server, %lld salts, %lld refused logins, %lld accepted\n",
              static_cast<long long>(c.connects), static_cast<long long>(c.closedByServer),
              static_cast<long long>(c.salts), static_cast<long long>(c.refusals), static_cast<long long>(c.accepted));
  std::printf("%-24s threads %3d, heap %8zu bytes, resident %7ld kB\n", "at the crowd's height", peakThreads,
              peakHeap, peakRss);
  for (int i = 0; i < 1500 && server->Connections() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  report("once the crowd has gone", *server);
  // The records of the crowd's addresses go with the first arrival after
  // they have been quiet for the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(limits.peerWindowMs + 100));
  warmUp(port);
  while (server->Connections() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  report("after the window", *server);
  std::printf("server log: %lld lines, %lld holding the password\n", log.lines.load(), log.secrets.load());
  server->Stop();
  return 0;
}
