// Modbus/TCP read-holding-register transactions per second over loopback
// against a libmodbus server: our socket and libmodbus's own client side by
// side, and their ratio.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdint>

#include "side_by_side.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbsocket.h"
#include "testing/modbusserver.h"

static void BM_MBSocketReadHolding(benchmark::State& state) {
  ModbusTestServer server;
  // One buffer takes the error text of both the connect and the requests, so a skipped run reports
  // the actual reason.
  char text[kTcpTextSize];
  const int fd = tcpConnectSockaddr(server.Address(), 2000, text, sizeof text);
  if (fd < 0) {
    state.SkipWithError(text);
    return;
  }
  CountedPtr<MBSocket> s(newMBSocket(CountedPtr<TcpSocket>(newTcpSocket(fd))));
  // Function 3, start address 0 and quantity 10, each of the latter as two bytes with the high
  // byte first: the same ten registers that the libmodbus benchmark reads.
  const uint8_t pdu[] = {3, 0, 0, 0, 10};
  uint16_t tid = 0;
  for (auto _ : state) {
    // The transaction id starts at 1 and wraps from 65535 to 0. The result is awaited before the
    // next request, so ids never overlap within this loop.
    if (!s->Request(++tid, 1, pdu, sizeof pdu, text, sizeof text, nullptr)) {
      state.SkipWithError(text);
      break;
    }
    CountedPtr<MBResult> r(s->Result(5000));
    if (r->GetState() != kMBComplete) {
      state.SkipWithError(r->GetErrorText());
      break;
    }
    benchmark::DoNotOptimize(r->GetPdu());
  }
  state.SetItemsProcessed(state.iterations());
}
// Wall time is needed because much of a round trip is spent waiting for the server, which CPU time
// would miss. It also adds the "/real_time" suffix that main looks up.
BENCHMARK(BM_MBSocketReadHolding)->UseRealTime();

static void BM_LibmodbusClientReadHolding(benchmark::State& state) {
  ModbusTestServer server;
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", server.Port());
  if (ctx == nullptr || modbus_connect(ctx) < 0) {
    state.SkipWithError("libmodbus connect failed");
    // A null context means creation failed and there is nothing to free; after a failed connect
    // the context still exists and must be freed.
    if (ctx != nullptr) modbus_free(ctx);
    return;
  }
  uint16_t regs[10];
  for (auto _ : state) {
    // The call returns the number of registers read, or -1 on error, so a short read also ends the
    // run.
    if (modbus_read_registers(ctx, 0, 10, regs) != 10) {
      state.SkipWithError("libmodbus read failed");
      break;
    }
    benchmark::DoNotOptimize(regs);
  }
  state.SetItemsProcessed(state.iterations());
  // modbus_free does not close the connection, so the close has to come first.
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_LibmodbusClientReadHolding)->UseRealTime();

int main(int argc, char** argv) {
  // The names must match the registered ones, suffix included. The bound asks for at least 1.2
  // times the rate of libmodbus's client.
  return runSideBySide(argc, argv,
                       {{"BM_MBSocketReadHolding/real_time", "BM_LibmodbusClientReadHolding/real_time",
                         "MBSocket / libmodbus client", 1.2}});
}
