// The peers of the process roads, as a program of their own so that a
// shell script can put a suite program in front of them:
//   qvpeer modbus          a libmodbus Modbus/TCP server on a free loopback
//                          port; prints "port N"
//   qvpeer p1 ADDRESS...   the emulated controller line on a pseudo-terminal
//                          with a controller at each address (ADDRESSp: a
//                          plain Modbus device that refuses function 70);
//                          prints "path /dev/pts/N"
//   qvpeer silentnc NAME   a network-controller server that never answers:
//                          its UDP identification reply names NAME (version
//                          130), and its TCP port, the same number, takes
//                          every connection and reads it without a word back;
//                          prints "port N", then "connection K" as the K-th
//                          connection comes and "closed K" as its far end
//                          closes it
//   qvpeer handshakenc NAME   the same, but a network-controller server that
//                          goes through the connection's handshake (the
//                          transaction-id request is answered) and then
//                          answers no command; prints "port N", "connection
//                          K" as the K-th connection comes and "command ID"
//                          as each command arrives
//   qvpeer veynet USER PASSWORD   the VeyNet service on a free loopback port
//                          with one live controller at address 1 and none
//                          elsewhere: a device-mode write to another address
//                          is answered "Device not responding" once the
//                          time-out it asked for has passed, as for a device
//                          that is switched off; prints "port N"
//   qvpeer heldunit        a Modbus/TCP unit on a free loopback port that
//                          answers no request: it holds each until the
//                          connection it came on closes; prints "port N",
//                          then "request K AT" as the K-th request arrives
//                          and "dropped K AT" as its connection closes with
//                          it unanswered (AT: ms since the epoch)
//   qvpeer gwclient PORT USER PASSWORD UNIT   a program of the suite asking
//                          the server gateway at 127.0.0.1:PORT: reads
//                          holding register 0 of UNIT, one request after the
//                          other (UNIT may be a range FIRST-LAST, asked in
//                          turn, so that a gateway that leaves a silent unit
//                          alone for a while still relays each request);
//                          prints "asking UNIT", then "answer STATE MS
//                          AT TEXT" for each answer: its state, how long it
//                          took, when it came (ms since the epoch) and the
//                          reply's PDU in hexadecimal, or why there is none
// The peer serves until its standard input closes (or it is told to end by
// SIGTERM), then prints what it saw: "requests N" for the server (and
// "coil I V" or "register I V" for each coil or holding register written to
// another value than it had at start), one
// "answered A N" line per address of the line (requests to A it replied
// to), one "reads A N" line (function 3 requests the device started at A
// heard, at any address) and, for a device told to answer at B instead,
// "moved A B"; the unit that answers nothing "requests N"; the silent server tells "identifications N", "connections N"
// and "bytes N" (all it read), the handshake-only server "identifications
// N", "connections N" and "commands N", the VeyNet service "logins N" and
// "writes N", the gateway's client "answers N".
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "testing/modbusserver.h"
#include "testing/p1/emuline.h"
#include "testing/p1/veynetstub.h"
#include "testing/remote/relaypeer.h"
#include "testing/tcppeer.h"
#include "testing/udppeer.h"

namespace {

volatile std::sig_atomic_t stopped = 0;

void onTerm(int) { stopped = 1; }

// Waits for the end of standard input or SIGTERM; `each` runs about every
// 200 ms meanwhile.
void serveUntilTold(const std::function<void()>& each = {}) {
  std::signal(SIGTERM, onTerm);
  std::signal(SIGINT, onTerm);
  char buffer[64];
  while (stopped == 0) {
    if (each) each();
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    if (::read(0, buffer, sizeof buffer) <= 0) break;
  }
}

int runModbus() {
  ModbusTestServer server;
  if (!server.IsValid()) {
    std::fprintf(stderr, "qvpeer: no Modbus server\n");
    return 1;
  }
  std::printf("port %d\n", server.Port());
  std::fflush(stdout);
  serveUntilTold();
  std::printf("requests %d\n", server.Requests());
  // What was written: each coil and holding register that no longer holds
  // its value at start (coil i on for odd i, register i at i * 10).
  for (int i = 0; i < ModbusTestServer::kRegisters; ++i) {
    if (server.Coil(i) != (i % 2 == 1)) std::printf("coil %d %d\n", i, server.Coil(i) ? 1 : 0);
    if (server.HoldingRegister(i) != i * 10) std::printf("register %d %d\n", i, server.HoldingRegister(i));
  }
  return 0;
}

int runLine(const std::vector<int>& addresses, const std::vector<bool>& plain) {
  EmuLine line;
  if (!line.ready()) {
    std::fprintf(stderr, "qvpeer: no pseudo-terminal\n");
    return 1;
  }
  // Held by the address each started at: a device may be told another.
  std::vector<EmuDevice*> devices;
  for (size_t i = 0; i < addresses.size(); ++i) {
    EmuDevice& d = line.Devices().Add(static_cast<uint8_t>(addresses[i]));
    d.SetTexts("road" + std::to_string(addresses[i]), "", "");
    d.RefuseCommands(plain[i]);
    devices.push_back(&d);
  }
  std::printf("path %s\n", line.path().c_str());
  std::fflush(stdout);
  serveUntilTold();
  const std::vector<std::vector<uint8_t>> requests = line.Requests();
  const std::vector<size_t> replies = line.ReplyLengths();
  for (size_t k = 0; k < addresses.size(); ++k) {
    const int a = addresses[k];
    int answered = 0;
    for (size_t i = 0; i < requests.size() && i < replies.size(); ++i)
      answered += !requests[i].empty() && requests[i][0] == a && replies[i] > 0 ? 1 : 0;
    std::printf("answered %d %d\n", a, answered);
    std::printf("reads %d %d\n", a, devices[k]->Log().holdingReads);
    if (devices[k]->Address() != a) std::printf("moved %d %d\n", a, devices[k]->Address());
  }
  return 0;
}

// The identification request is the 4-byte word 1001 (little-endian); the
// reply is {1001, the name in 256 bytes NUL-padded, the version}, 264 bytes.
constexpr uint32_t kIdWord = 1001;
constexpr int32_t kServerVersion = 130;

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> identification(const std::string& name) {
  std::vector<uint8_t> b;
  put32(b, kIdWord);
  std::vector<uint8_t> text(256, 0);
  std::memcpy(text.data(), name.data(), std::min<size_t>(name.size(), 255));
  b.insert(b.end(), text.begin(), text.end());
  put32(b, static_cast<uint32_t>(kServerVersion));
  return b;
}

int runSilentServer(const std::string& name) {
  std::atomic<int> connections{0};
  std::atomic<long> bytes{0};
  std::atomic<int> identifications{0};
  TcpTestPeer tcp([&](int fd) {
    const int k = ++connections;
    std::printf("connection %d\n", k);
    std::fflush(stdout);
    char b[4096];
    for (ssize_t n; (n = ::recv(fd, b, sizeof b, 0)) > 0;) bytes += n;
    std::printf("closed %d\n", k);
    std::fflush(stdout);
  });
  const std::vector<uint8_t> reply = identification(name);
  UdpTestPeer udp(
      [&](UdpTestPeer& peer, const std::vector<uint8_t>& datagram, const sockaddr_in& from) {
        if (datagram.size() != 4 || datagram[0] != (kIdWord & 0xFF) || datagram[1] != (kIdWord >> 8) ||
            datagram[2] != 0 || datagram[3] != 0)
          return;
        ++identifications;
        peer.Reply(from, reply.data(), reply.size());
      },
      tcp.Port());
  if (!udp.IsOpen()) {
    std::fprintf(stderr, "qvpeer: UDP port %d is taken\n", tcp.Port());
    return 1;
  }
  std::printf("port %d\n", tcp.Port());
  std::fflush(stdout);
  serveUntilTold();
  std::printf("identifications %d\nconnections %d\nbytes %ld\n", identifications.load(), connections.load(),
              bytes.load());
  return 0;
}

int runHandshakeServer(const std::string& name) {
  std::atomic<int> commands{0};
  DirectServerPeer server(name, kServerVersion, [&](const PeerCommand& c) {
    ++commands;
    std::printf("command %d\n", static_cast<int>(c.id));
    std::fflush(stdout);
    return PeerReply::silent();
  });
  std::printf("port %d\n", server.Port());
  std::fflush(stdout);
  // The peer counts connections, it hears of none: they are told as seen.
  int told = 0;
  serveUntilTold([&] {
    for (const int now = server.Server().Connections(); told < now;) std::printf("connection %d\n", ++told);
    std::fflush(stdout);
  });
  std::printf("identifications %d\nconnections %d\ncommands %d\n", server.Id().Requests(),
              server.Server().Connections(), commands.load());
  return 0;
}

int runVeyNet(const std::string& user, const std::string& password) {
  EmuDeviceSet devices;
  devices.Add(1).SetTexts("road1", "", "");
  VeyNetStub service(devices, user, password);
  service.AnswerSilentDevices(VeyNetStub::SilentDevices::kErrorAfterTheirTime);
  std::printf("port %d\n", service.Port());
  std::fflush(stdout);
  serveUntilTold();
  int writes = 0;
  for (const std::string& p : service.Paths()) writes += p.find("/writeRawData") != std::string::npos ? 1 : 0;
  std::printf("logins %d\nwrites %d\n", service.Logins(), writes);
  return 0;
}

long long epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int runHeldUnit() {
  std::atomic<int> requests{0};
  TcpTestPeer tcp([&](int fd) {
    std::vector<int> held;
    // An MBAP header: transaction, protocol, length (the unit byte and the
    // PDU), unit.
    uint8_t header[7];
    while (TcpTestPeer::ReadExact(fd, header, sizeof header)) {
      const int length = header[4] << 8 | header[5];
      std::vector<uint8_t> pdu(length > 1 ? static_cast<size_t>(length - 1) : 0);
      if (!pdu.empty() && !TcpTestPeer::ReadExact(fd, pdu.data(), pdu.size())) break;
      held.push_back(++requests);
      std::printf("request %d %lld\n", held.back(), epochMs());
      std::fflush(stdout);
    }
    for (int k : held) std::printf("dropped %d %lld\n", k, epochMs());
    std::fflush(stdout);
  });
  std::printf("port %d\n", tcp.Port());
  std::fflush(stdout);
  serveUntilTold();
  std::printf("requests %d\n", requests.load());
  return 0;
}

// One read of holding register 0 through the gateway, told as a line; its
// state.
int askOnce(qvNet& net, uint8_t unit) {
  const uint8_t read[] = {3, 0, 0, 0, 1};
  const auto begin = std::chrono::steady_clock::now();
  std::unique_ptr<MBResult> r(qvNet::Request(&net, unit, read, sizeof read, true, 0));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  const int state = r ? r->GetState() : 0;
  std::string text = r ? r->GetErrorText() : "no result";
  if (state == kMBComplete) {
    text.clear();
    char two[4];
    for (int32_t i = 0; i < r->GetPduLength(); ++i) {
      std::snprintf(two, sizeof two, i > 0 ? " %02X" : "%02X", r->GetPdu()[i]);
      text += two;
    }
  }
  std::printf("answer %d %lld %lld %s\n", state, static_cast<long long>(ms), epochMs(), text.c_str());
  std::fflush(stdout);
  return state;
}

int runGatewayClient(int port, const std::string& user, const std::string& password, const std::string& units) {
  int first = 0, last = 0;
  const int fields = std::sscanf(units.c_str(), "%d-%d", &first, &last);
  if (fields < 2) last = first;
  if (fields < 1 || first < 0 || last > 255 || last < first) {
    std::fprintf(stderr, "qvpeer gwclient: bad unit %s\n", units.c_str());
    return 2;
  }
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = user.c_str();
  s.password = password.c_str();
  net->SetServer(s);
  std::printf("asking %s\n", units.c_str());
  std::fflush(stdout);
  std::atomic<bool> done{false};
  int answers = 0;
  std::thread asker([&] {
    for (int unit = first; !done; unit = unit < last ? unit + 1 : first) {
      const int state = askOnce(*net, static_cast<uint8_t>(unit));
      ++answers;
      // Whatever the gateway answered, the unit is asked again at once; a
      // connection that could not be made is tried again after a pause,
      // not in a busy loop.
      const bool failed = state == kMBNotSent;
      for (int i = 0; failed && i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  serveUntilTold();
  done = true;
  asker.join();
  std::printf("answers %d\n", answers);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "modbus" && argc == 2) return runModbus();
  if (mode == "p1" && argc > 2) {
    std::vector<int> addresses;
    std::vector<bool> plain;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      addresses.push_back(std::atoi(arg.c_str()));
      plain.push_back(!arg.empty() && arg.back() == 'p');
    }
    return runLine(addresses, plain);
  }
  if (mode == "silentnc" && argc == 3) return runSilentServer(argv[2]);
  if (mode == "handshakenc" && argc == 3) return runHandshakeServer(argv[2]);
  if (mode == "veynet" && argc == 4) return runVeyNet(argv[2], argv[3]);
  if (mode == "heldunit" && argc == 2) return runHeldUnit();
  if (mode == "gwclient" && argc == 6) {
    return runGatewayClient(std::atoi(argv[2]), argv[3], argv[4], argv[5]);
  }
  std::fprintf(stderr,
               "usage: qvpeer modbus | qvpeer p1 ADDRESS... | qvpeer silentnc NAME | qvpeer handshakenc NAME |\n"
               "       qvpeer veynet USER PASSWORD | qvpeer heldunit | qvpeer gwclient PORT USER PASSWORD UNIT\n");
  return 2;
}
