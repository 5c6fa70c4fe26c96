// The value table of a 256-block device: placing one scan's bytes into it
// and reading every block back under the device's value lock, side by side
// with a plain memcpy of the same bytes (the bound: read the first as a
// ratio to the second). Then reply verdicts per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/devicedef.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/commands/modbusrsp.h"
#include "runtime/device/scanbuffer.h"

namespace {

// 128 digital and 128 analog blocks, 32 with manual override.
CountedPtr<DeviceDef> device256() {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, "Dev", 1, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  for (int i = 0; i < 256; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(i % 2 ? BT_DV : BT_AV, ("B" + std::to_string(i)).c_str(), 0));
    b->manualOverride = i % 8 == 0;
    d->insertBlock(b);
  }
  return d;
}

// What a scan delivers: everything after the status word.
std::vector<uint8_t> scanBytes(int32_t n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

void BM_ScanBufferFillAndRead(benchmark::State& state) {
  CountedPtr<DeviceDef> d = device256();
  RTStatus status;
  std::unique_ptr<RtDeviceScanBuffer> b(newRtDeviceScanBuffer(d.get(), 5.0, status));
  CountedPtr<SmpLock> lock(newSmpLock());
  const std::vector<uint8_t> scan = scanBytes(b->Size() - 4);
  for (auto _ : state) {
    SyncLockGuard hold(lock.get());
    std::memcpy(b->Data() + 4, scan.data(), scan.size());
    std::memset(b->Data(), 0, 4);
    float sum = 0;
    for (int32_t i = 0; i < b->BlockCount(); ++i) sum += b->ValueOf(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scan.size()));
}
BENCHMARK(BM_ScanBufferFillAndRead);

void BM_MemcpyScanBytes(benchmark::State& state) {
  const std::vector<uint8_t> scan = scanBytes(4 + 16 + 4 * 128);
  std::vector<uint8_t> table(scan.size());
  for (auto _ : state) {
    std::memcpy(table.data(), scan.data(), scan.size());
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scan.size()));
}
BENCHMARK(BM_MemcpyScanBytes);

// A read-holding reply of one register and its value.
class BenchResult : public MBResult {
 public:
  const uint8_t* GetFrame() override { return pdu_; }
  int32_t GetFrameLength() override { return 4; }
  int32_t GetTransactionId() override { return 1; }
  int32_t GetHeaderField() override { return 0; }
  const uint8_t* GetPdu() override { return pdu_; }
  int32_t GetPduLength() override { return 4; }
  int32_t GetState() override { return kMBComplete; }
  const char* GetErrorText() override { return ""; }

 private:
  uint8_t pdu_[4] = {0x03, 0x02, 0x01, 0x2C};
};

void BM_ReadHoldingVerdict(benchmark::State& state) {
  BenchResult result;
  for (auto _ : state) {
    MBReadHoldingRegResponse r(&result);
    benchmark::DoNotOptimize(r.GetValue(0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadHoldingVerdict);

void BM_ControllerReplyVerdict(benchmark::State& state) {
  const uint8_t pdu[] = {0xC6, 0x02, 0x00};
  for (auto _ : state) {
    std::unique_ptr<ModbusRsp> r(newModbusRsp(pdu, sizeof pdu));
    benchmark::DoNotOptimize(r->GetErrorText());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerReplyVerdict);

}  // namespace
