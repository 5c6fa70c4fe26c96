// Read-holding-register transactions per second through the gateway
// transport, against the loopback gateway peer and the libmodbus server,
// beside libmodbus's own client on the same servers; and one scan pass of
// 50 points against 50 single transactions on the same connection.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "rig_libmodbus.h"
#include "side_by_side.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/gatewaynet.h"
#include "runtime/device/mbscanmgr.h"
#include "runtime/qvnet.h"
#include "testing/gatewaypeer.h"
#include "testing/modbusserver.h"

namespace {

constexpr int kPoints = 50;

// A device that answers every one-register read with 42.
std::optional<std::vector<uint8_t>> answerRead(uint8_t, const std::vector<uint8_t>& pdu) {
  if (pdu.empty() || pdu[0] != 3) return std::vector<uint8_t>{static_cast<uint8_t>(pdu.empty() ? 0x80 : pdu[0] | 0x80), 1};
  return std::vector<uint8_t>{3, 2, 0, 42};
}

std::unique_ptr<GatewayNet> gatewayTo(int port) {
  std::unique_ptr<GatewayNet> net(newGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  net->SetServer(s);
  return net;
}

// Transactions of one register each; false (and the benchmark skipped) on
// the first failure.
bool readHolding(benchmark::State& state, GatewayNet& net, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t pdu[] = {3, 0, static_cast<uint8_t>(i % 100), 0, 1};
    std::unique_ptr<MBResult> r(net.Transaction(1, pdu, sizeof pdu, true, 0));
    if (!r || r->GetState() != kMBComplete) {
      state.SkipWithError(r ? r->GetErrorText() : "no result");
      return false;
    }
    benchmark::DoNotOptimize(r->GetPdu());
  }
  return true;
}

}  // namespace

static void BM_GatewayNetReadHoldingPeer(benchmark::State& state) {
  ModbusGatewayPeer peer(answerRead);
  std::unique_ptr<GatewayNet> net = gatewayTo(peer.Port());
  for (auto _ : state)
    if (!readHolding(state, *net, 1)) break;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatewayNetReadHoldingPeer)->UseRealTime();

static void BM_LibmodbusClientReadHoldingPeer(benchmark::State& state) {
  ModbusGatewayPeer peer(answerRead);
  libmodbusReads(state, peer.Port());
}
BENCHMARK(BM_LibmodbusClientReadHoldingPeer)->UseRealTime();

static void BM_GatewayNetReadHoldingServer(benchmark::State& state) {
  ModbusTestServer server;
  std::unique_ptr<GatewayNet> net = gatewayTo(server.Port());
  for (auto _ : state)
    if (!readHolding(state, *net, 1)) break;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatewayNetReadHoldingServer)->UseRealTime();

static void BM_LibmodbusClientReadHoldingServer(benchmark::State& state) {
  ModbusTestServer server;
  libmodbusReads(state, server.Port());
}
BENCHMARK(BM_LibmodbusClientReadHoldingServer)->UseRealTime();

// The scan pass goes through qvNet::Request, so its pause is set to 0 here
// as for the single transactions, which call the transport directly.
static void BM_ScanPass50(benchmark::State& state) {
  qvNet::SetRequestPauseMs(0);
  ModbusTestServer server;
  std::unique_ptr<GatewayNet> net = gatewayTo(server.Port());
  std::unique_ptr<MBScanMgr> scan(newMBScanMgr());
  for (int i = 0; i < kPoints; ++i) scan->Subscribe(1, MBPointKey(1, 3, i + 1, 0, "Gw"));
  for (auto _ : state) {
    while (scan->Step(net.get())) {
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  qvNet::SetRequestPauseMs(20);
}
BENCHMARK(BM_ScanPass50)->UseRealTime();

static void BM_SingleTransactions50(benchmark::State& state) {
  ModbusTestServer server;
  std::unique_ptr<GatewayNet> net = gatewayTo(server.Port());
  for (auto _ : state)
    if (!readHolding(state, *net, kPoints)) break;
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SingleTransactions50)->UseRealTime();

int main(int argc, char** argv) {
  return runSideBySide(
      argc, argv,
      {{"BM_GatewayNetReadHoldingServer/real_time", "BM_LibmodbusClientReadHoldingServer/real_time",
        "GatewayNet / libmodbus client (libmodbus server)", 0.8},
       {"BM_GatewayNetReadHoldingPeer/real_time", "BM_LibmodbusClientReadHoldingPeer/real_time",
        "GatewayNet / libmodbus client (gateway peer)", 0.8},
       {"BM_ScanPass50/real_time", "BM_SingleTransactions50/real_time", "scan pass of 50 / 50 transactions", 0.9}});
}
