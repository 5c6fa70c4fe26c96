// The peer's side of the Modbus/TCP benchmarks: libmodbus's own client reading
// one holding register a round trip from a server on a loopback port.
#pragma once

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdint>

inline void libmodbusReads(benchmark::State& state, int port) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  if (ctx == nullptr || modbus_connect(ctx) < 0) {
    state.SkipWithError("libmodbus connect failed");
    if (ctx != nullptr) modbus_free(ctx);
    return;
  }
  uint16_t reg = 0;
  for (auto _ : state) {
    if (modbus_read_registers(ctx, 0, 1, &reg) != 1) {
      state.SkipWithError("libmodbus read failed");
      break;
    }
    benchmark::DoNotOptimize(reg);
  }
  state.SetItemsProcessed(state.iterations());
  modbus_close(ctx);
  modbus_free(ctx);
}
