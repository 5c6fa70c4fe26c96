// Transactions relayed by the utility's server gateway per second, with 1,
// 4 and 16 loopback clients (the runtime's server-gateway transport), each
// going on over the utility's Modbus/TCP transport to a libmodbus server;
// beside a direct libmodbus client of the same server. The time per
// iteration is each client's latency. The server serves one connection at a
// time, as a gateway's line does, so the direct client is the bound for
// any number of relaying clients. The 20 ms pause before each request is
// left out here (the programs keep it).
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "rig_libmodbus.h"
#include "side_by_side.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "testing/modbusserver.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

namespace {

// The server writes to its log and relays to the transport it is handed:
// renewComm swaps the transport behind this one.
class Host : public MBServerLog, public MbTransactor {
 public:
  explicit Host(std::unique_ptr<TolvikComm>& comm) : comm_(comm) {}
  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) override {
    return comm_->Transact(pdu, length, address);
  }
  void ReleasePort() override {}
  int32_t GetBase() override { return 0; }
  void Log(const char*) override {}

 private:
  std::unique_ptr<TolvikComm>& comm_;
};

// The libmodbus server and the utility's server in front of it, for the
// whole run.
struct Stack {
  Stack() {
    qvNet::SetRequestPauseMs(0);
    renewComm();
    ServerGatewayLimits limits;
    limits.maxConnections = 64;
    limits.peerConnections = 1000000;  // every client comes from 127.0.0.1
    server.reset(newMBServer(host, &host, limits));
    ServerGatewaySettings s;
    s.port = 0;
    std::strcpy(s.user, "op");
    std::strcpy(s.password, "pw");
    if (server->Start(s)) port = server->ListeningPort();
  }
  // A gateway transport keeps its connection while it lives, and the server
  // takes one client at a time: the direct client's turn needs a new one.
  void renewComm() {
    comm.reset();
    comm = std::make_unique<TolvikComm>();
    comm->SetGateway("127.0.0.1", modbus.Port());
    comm->SetKind(kTolvikGateway);
  }
  ModbusTestServer modbus;
  std::unique_ptr<TolvikComm> comm;
  Host host{comm};
  std::unique_ptr<MBServer> server;
  int port = 0;
};

Stack& stack() {
  static Stack* s = new Stack;  // outlives every benchmark thread
  return *s;
}

const uint8_t kRead[] = {3, 0, 0, 0, 1};

}  // namespace

static void BM_RelayedRead(benchmark::State& state) {
  Stack& s = stack();
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings settings;
  settings.name = "127.0.0.1";
  settings.number = s.port;
  settings.user = "op";
  settings.password = "pw";
  net->SetServer(settings);
  for (auto _ : state) {
    std::unique_ptr<MBResult> r(net->Transaction(1, kRead, sizeof kRead, true, 0));
    if (!r || r->GetState() != kMBComplete) {
      state.SkipWithError(r ? r->GetErrorText() : "no result");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayedRead)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

static void BM_DirectLibmodbusRead(benchmark::State& state) {
  Stack& s = stack();
  s.renewComm();  // no relaying client is connected between runs
  libmodbusReads(state, s.modbus.Port());
}
BENCHMARK(BM_DirectLibmodbusRead)->UseRealTime();

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_RelayedRead/real_time/threads:1", "BM_DirectLibmodbusRead/real_time",
                         "relayed, 1 client / direct libmodbus", 0.25},
                        {"BM_RelayedRead/real_time/threads:4", "BM_DirectLibmodbusRead/real_time",
                         "relayed, 4 clients / direct libmodbus", 0.25},
                        {"BM_RelayedRead/real_time/threads:16", "BM_DirectLibmodbusRead/real_time",
                         "relayed, 16 clients / direct libmodbus", 0.25}});
}
