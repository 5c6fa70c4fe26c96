// Server-gateway transactions per second over loopback (the transport
// against the server end of the protocol) beside bare SHP round trips of
// the same sizes against an echo; and VeyNet transactions per second beside
// plain GETs of the same write path against the same service stand-in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "side_by_side.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/httpclient.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/tcpsocket.h"
#include "runtime/transports/netresult.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "runtime/veynet.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/veynetstub.h"
#include "testing/tcppeer.h"

namespace {

// A Modbus read request: function 3, start address 0 (two bytes, high byte first), quantity 1.
// transact sends it, and both comparison benchmarks carry the same five bytes.
const uint8_t kRead[] = {3, 0, 0, 0, 1};

// The server's own transport: every read answers 42 at once.
class AnswerNet : public qvNet {
 public:
  MBResult* Transaction(uint8_t, const uint8_t*, int32_t, bool, int32_t) override {
    // Function 3, then a byte count of 2, then the value high byte first: 0 * 256 + 42 = 42.
    const uint8_t reply[] = {3, 2, 0, 42};
    return newMBResultCopied(reply, sizeof reply, reply, sizeof reply, 1);
  }
  const uint8_t* GetLastRequest(int32_t& length) override { return length = 0, nullptr; }
  const uint8_t* GetLastResponse(int32_t& length) override { return length = 0, nullptr; }
  void Close() override {}
  void Lock() override {}
  void Unlock() override {}
  const char* GetName() override { return "answer"; }
  void SetServer(const qvNetSettings&) override {}
};

// Owns the result of one transaction and frees it on return. By the time it returns false it has
// marked the run as skipped, so the caller only has to leave its loop.
bool transact(benchmark::State& state, qvNet& net) {
  std::unique_ptr<MBResult> r(net.Transaction(1, kRead, sizeof kRead, true, 0));
  if (r && r->GetState() == kMBComplete) return true;
  state.SkipWithError(r ? r->GetErrorText() : "no result");
  return false;
}

}  // namespace

static void BM_ServerGatewayTransaction(benchmark::State& state) {
  // The pause is set on the class, not on net, so it would outlast this benchmark. A failed
  // transaction only breaks the loop and so still reaches the call below that puts back 20.
  qvNet::SetRequestPauseMs(0);
  AnswerNet line;
  // The handler keeps a reference to line, so line must be declared first: locals are destroyed in
  // reverse order, net, then peer, then line.
  TcpTestPeer peer([&line](int fd) {
    ServerGatewaySession session(&line, "op", "pw");
    serveServerGateway(fd, session);
  });
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = peer.Port();
  s.user = "op";
  s.password = "pw";
  net->SetServer(s);
  for (auto _ : state)
    if (!transact(state, *net)) break;
  state.SetItemsProcessed(state.iterations());
  qvNet::SetRequestPauseMs(20);
}
// Real time, since this thread spends much of a transaction waiting on the socket, which CPU time
// would leave out. It also adds "/real_time" to the reported name, which main has to match.
BENCHMARK(BM_ServerGatewayTransaction)->UseRealTime();

// A 1001's payload out and a 2001's back, as bare SHP frames.
static void BM_BareSHPRoundTrip(benchmark::State& state) {
  TcpTestPeer peer([](int fd) {
    // dup gives the socket a descriptor of its own, so closing that one leaves the peer's fd open.
    CountedPtr<TcpSocket> tcp(newTcpSocket(dup(fd)));
    std::unique_ptr<SHPSocket> socket(newSHPSocket(tcp));
    // A 1 followed by the four bytes AnswerNet replies with; the request below is likewise five
    // bytes and then kRead, ten in all.
    const uint8_t reply[] = {1, 3, 2, 0, 42};
    for (;;) {
      std::unique_ptr<SHPResult> r(socket->Result(10000));
      char text[kTcpTextSize];
      if (!r || r->GetState() != kSHPComplete || !socket->Send(2001, reply, sizeof reply, text, sizeof text)) return;
    }
  });
  char text[kTcpTextSize];
  std::unique_ptr<SHPSocket> socket(connectSHPSocket("127.0.0.1", peer.Port(), text, sizeof text));
  const uint8_t request[] = {7, 0, 0, 0, 1, 3, 0, 0, 0, 1};
  for (auto _ : state) {
    if (!socket || !socket->Send(1001, request, sizeof request, text, sizeof text)) break;
    std::unique_ptr<SHPResult> r(socket->Result(5000));
    if (!r || r->GetState() != kSHPComplete) {
      state.SkipWithError("no reply");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSHPRoundTrip)->UseRealTime();

static void BM_VeyNetTransaction(benchmark::State& state) {
  EmuDeviceSet devices;
  devices.Add(1);
  VeyNetStub stub(devices, "op", "pw");
  std::unique_ptr<VeyNet> net(newVeyNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = stub.Port();
  s.user = "op";
  s.password = "pw";
  s.id = "1";
  net->SetServer(s);
  for (auto _ : state)
    if (!transact(state, *net)) break;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VeyNetTransaction)->UseRealTime();

// The same write as plain GETs, logged in once by hand.
static void BM_PlainGet(benchmark::State& state) {
  EmuDeviceSet devices;
  devices.Add(1);
  VeyNetStub stub(devices, "op", "pw");
  std::unique_ptr<HTTPClient> client(newHTTPClient("127.0.0.1", stub.Port()));
  std::string answer(262144, '\0');
  const char* why = nullptr;
  const std::string login = "/services/user.ks/login?user=" + VeyNetStub::Md5Hex("op") + VeyNetStub::Md5Hex("pw");
  client->Get(login.c_str(), answer.data(), static_cast<int>(answer.size()), &why);
  // The user value holds +, /, & and =, so it is percent-encoded; a bare & would end the parameter
  // early. The data is kRead in hex with address 01 before it and the Modbus CRC, low byte first
  // (84 0A), after it.
  const std::string path = "/services/file.ks/writeRawData?user=" + percentEncode("s+1/a&b=c") +
                           "&driverID=1&timeout=500&data=010300000001840A";
  for (auto _ : state) {
    if (!client->Get(path.c_str(), answer.data(), static_cast<int>(answer.size()), &why)) {
      state.SkipWithError(why);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainGet)->UseRealTime();

int main(int argc, char** argv) {
  // Each entry sets the first rate against the second: beside 1,000 plain GETs a second, 0.8 asks
  // for 800 VeyNet transactions.
  return runSideBySide(argc, argv,
                       {{"BM_ServerGatewayTransaction/real_time", "BM_BareSHPRoundTrip/real_time",
                         "server gateway / bare SHP", 0.8},
                        {"BM_VeyNetTransaction/real_time", "BM_PlainGet/real_time", "VeyNet / plain GET", 0.8}});
}
