// S-record firmware: readS19Image of a 1 MB image's file beside reading
// the same file's bytes alone; and loading that firmware into P5 playing a
// controller's server over loopback beside sending the same chunk records
// as bare Transact calls on one connection.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/linkarintf.h"
#include "RemoteQV/s19image.h"
#include "RemoteQV/txnclient.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/shpsocket.h"
#include "side_by_side.h"
#include "testing/remote/ncserverpeer.h"
#include "testing/remote/relaypeer.h"
#include "testing/srecfile.h"
#include "testing/tempfolder.h"

namespace {

// Times two pairs over one generated S-record file: parsing it against reading its text, and
// loading it through the Linkar client against sending records prepared beforehand. The file is
// made on the first call of firmware() and shared from then on. Both network benchmarks run their
// own scripted peer, so neither depends on the other's connection. Main turns the pairs into
// ratios with their bounds.
constexpr size_t kFirmwareSize = 1024 * 1024;

// The firmware's S-record file, made once.
struct FirmwareFile {
  FirmwareFile() {
    std::vector<uint8_t> bytes(kFirmwareSize);
    // The shift makes successive 256-byte runs differ: byte 0 is 0, while byte 256 is 7936 + 1,
    // which is 1 once cut to eight bits.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    folder.write("fw.s19", joinSRecordFiles({objcopySRecords(folder.path(), bytes, 0x08000000)}));
    path = folder.file("fw.s19");
  }
  TempFolder folder;
  std::string path;
};

const FirmwareFile& firmware() {
  static FirmwareFile f;
  return f;
}

}  // namespace

static void BM_ReadS19Image(benchmark::State& state) {
  S19Image image;
  int32_t line = 0;
  for (auto _ : state) {
    if (readS19Image(firmware().path.c_str(), image, line) != S19Result::kOk) {
      state.SkipWithError("the file was not read");
      break;
    }
    benchmark::DoNotOptimize(image.bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
  // Counts decoded firmware bytes rather than the file's longer hex text; BM_ReadFileAlone counts
  // the same, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFirmwareSize));
}
BENCHMARK(BM_ReadS19Image)->Unit(benchmark::kMillisecond);

static void BM_ReadFileAlone(benchmark::State& state) {
  std::vector<char> text;
  char chunk[65536];
  for (auto _ : state) {
    // Clearing keeps the capacity, so later iterations append without growing the vector again.
    text.clear();
    // A null handle never reaches fclose, as unique_ptr skips its deleter for null, and the loop's
    // test of f keeps it out of fread.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(firmware().path.c_str(), "rb"), std::fclose);
    size_t n;
    while (f && (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) text.insert(text.end(), chunk, chunk + n);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFirmwareSize));
}
BENCHMARK(BM_ReadFileAlone)->Unit(benchmark::kMillisecond);

static void BM_LoadFirmware(benchmark::State& state) {
  // Declared before the peer that runs its script, so it is destroyed after it.
  NcServerScript server;
  DirectServerPeer peer("Linkar", 130, server.Script());
  std::unique_ptr<LinkarIntf> intf(newLinkarIntfDirect("127.0.0.1", peer.Port()));
  char text[256];
  if (!intf->StopServer(text, sizeof text)) {  // connects outside the loop
    state.SkipWithError(text);
    return;
  }
  for (auto _ : state) {
    // The call gets the path, not a parsed image, so whatever it takes to get from file to records
    // is in its time; the bare side has its records ready before the loop.
    if (!intf->qvssidSetS19(firmware().path.c_str(), nullptr, text, sizeof text)) {
      state.SkipWithError(text);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFirmwareSize));
}
BENCHMARK(BM_LoadFirmware)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration sends the whole firmware over a connection opened before the loop, so an item here
// is one complete load, as in BM_LoadFirmware.
static void BM_BareChunkTransacts(benchmark::State& state) {
  NcServerScript server;
  DirectServerPeer peer("Linkar", 130, server.Script());
  char text[256];
  CountedPtr<SHPSocket> s(connectSHPSocket("127.0.0.1", peer.Port(), text, sizeof text));
  if (!s) {
    state.SkipWithError(text);
    return;
  }
  std::unique_ptr<QVTransactionClient> client(newQVTransactionClient(s, nullptr));
  // The same chunk records and closing message, made once.
  S19Image image;
  int32_t line = 0;
  readS19Image(firmware().path.c_str(), image, line);
  const auto total = static_cast<uint32_t>(image.bytes.size());
  const uint32_t count = shpChunkCount(total);
  std::vector<std::unique_ptr<bStreamPlus>> records;
  // Chunk numbers start at 1, and the extra pass writes the closing message: with a count of 3,
  // passes 1 to 3 write chunks and pass 4 closes.
  for (uint32_t i = 1; i <= count + 1; ++i) {
    records.emplace_back(newbStreamPlusMem());
    pStreamWriter w(records.back().get(), kShpSetS19, kShpRequestVersionS19);
    if (i <= count) {
      writeShpS19Chunk(w, image.bytes.data(), total, i, image.loadAddress);
    } else {
      writeS19Closing(w, total, count, image.loadAddress);
    }
  }
  CountedPtr<Blob> reply;
  for (auto _ : state) {
    for (auto& r : records) {
      BlobRef blob(r->Data(), static_cast<int32_t>(r->StreamSize()));
      // A reply counts as success only when its type equals the request's; any other ends the
      // benchmark before its totals are set.
      if (client->Transact(kShpSetS19, &blob, reply, 20000) != kShpSetS19) {
        state.SkipWithError("transaction failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFirmwareSize));
}
BENCHMARK(BM_BareChunkTransacts)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Checked before any benchmark runs, because FirmwareFile makes its records with objcopy.
  if (!haveObjcopy()) {
    std::fprintf(stderr, "bench_s19 needs objcopy (binutils)\n");
    return 1;
  }
  // Names must match the registered ones exactly, and UseRealTime adds the "/real_time" suffix,
  // which the file-reading pair lacks. The last number is the lowest accepted ratio of rates: 0.1
  // lets parsing take ten times as long as reading, 0.8 lets a load take 1.25 times as long as the
  // bare calls.
  return runSideBySide(argc, argv,
                       {{"BM_ReadS19Image", "BM_ReadFileAlone", "readS19Image / reading the file, 1 MB", 0.1},
                        {"BM_LoadFirmware/real_time", "BM_BareChunkTransacts/real_time",
                         "firmware load / bare chunk Transacts, 1 MB", 0.8}});
}
