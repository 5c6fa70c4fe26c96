// A device scan of a 256-analog-block table (1,024 bytes) read in twelve
// pieces through a scripted net that answers at once (Request's pause set
// to 0), side by side with a memcpy of the same bytes: the ratio says what
// the command layer costs over the copy itself. Then request frames built
// per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "side_by_side.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommandframe.h"
#include "runtime/commands/qvcommands.h"
#include "runtime/qvnet.h"

namespace {

constexpr int32_t kTableBytes = 1024;  // 256 analog blocks
constexpr int32_t kPieces = 12;

// Answers each request at once with the next piece: the first reply
// (code 68), then the continuations (70 + n), each 1024 / 12 bytes rounded
// up to whole floats.
class PieceNet : public qvNet {
 public:
  PieceNet() {
    const int32_t per = (kTableBytes / kPieces + 3) / 4 * 4;
    for (int32_t i = 0; i < kPieces; ++i) {
      std::vector<uint8_t> pdu = {0x46, static_cast<uint8_t>(i == 0 ? 68 : 70 + i - 1)};
      for (int32_t b = 0; b < per; ++b) pdu.push_back(static_cast<uint8_t>(i * per + b));
      pieces_.push_back(pdu);
    }
  }
  MBResult* Transaction(uint8_t, const uint8_t* pdu, int32_t, bool, int32_t) override {
    const int32_t i = pdu[1] == 0x04 ? 0 : pdu[1] - 19 + 1;
    return new Piece(pieces_[static_cast<size_t>(i)]);
  }
  const uint8_t* GetLastRequest(int32_t& n) override { n = 0; return nullptr; }
  const uint8_t* GetLastResponse(int32_t& n) override { n = 0; return nullptr; }
  void Close() override {}
  void Lock() override {}
  void Unlock() override {}
  const char* GetName() override { return "bench"; }
  void SetServer(const qvNetSettings&) override {}

 private:
  class Piece : public MBResult {
   public:
    explicit Piece(const std::vector<uint8_t>& pdu) : pdu_(pdu) {}
    const uint8_t* GetFrame() override { return pdu_.data(); }
    int32_t GetFrameLength() override { return static_cast<int32_t>(pdu_.size()); }
    int32_t GetTransactionId() override { return 1; }
    int32_t GetHeaderField() override { return 0; }
    const uint8_t* GetPdu() override { return pdu_.data(); }
    int32_t GetPduLength() override { return static_cast<int32_t>(pdu_.size()); }
    int32_t GetState() override { return kMBComplete; }
    const char* GetErrorText() override { return ""; }

   private:
    const std::vector<uint8_t>& pdu_;
  };
  std::vector<std::vector<uint8_t>> pieces_;
};

void BM_DevScan12Pieces(benchmark::State& state) {
  qvNet::SetRequestPauseMs(0);
  PieceNet net;
  std::vector<uint8_t> table(kTableBytes);
  RTStatus st;
  for (auto _ : state) {
    cmdDevScan(st, &net, 1, table.data(), kTableBytes, 0);
    if (!st.IsOk()) state.SkipWithError(st.text);
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kTableBytes);
}
BENCHMARK(BM_DevScan12Pieces);

void BM_MemcpyTable(benchmark::State& state) {
  std::vector<uint8_t> src(kTableBytes, 0x5A), table(kTableBytes);
  for (auto _ : state) {
    std::memcpy(table.data(), src.data(), kTableBytes);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kTableBytes);
}
BENCHMARK(BM_MemcpyTable);

void BM_BuildUploadFrame(benchmark::State& state) {
  uint8_t page[64];
  std::memset(page, 0x33, sizeof page);
  for (auto _ : state) {
    QVCommandFrame f(QVCommand::kProgramUpload);
    f.AddByte(3);
    f.AddByte(40);
    f.AddByte(64);
    f.AddBytes(page, 64);
    benchmark::DoNotOptimize(f.Data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildUploadFrame);

}  // namespace

int main(int argc, char** argv) {
  // The bound: a scan within 1/1000 of the copy's rate costs less than the
  // wire time of its first byte at 115200 baud many times over.
  return runSideBySide(argc, argv,
                       {{"BM_DevScan12Pieces", "BM_MemcpyTable", "scan of 1,024 bytes in 12 pieces / memcpy",
                         0.001}});
}
