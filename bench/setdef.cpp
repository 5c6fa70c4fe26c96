// SetDef of a generated controller definition of about 10 MiB over
// loopback (written, packed, sent as encrypted chunks of 63,900 bytes to a
// server that takes each one) beside packing the written definition alone
// and sending the packed bytes as bare SHP frames of the same sizes to an
// echo of our SHP socket.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RemoteQV/ctrlrtremote.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/packeddef.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/shpsocket.h"
#include "rig_shp.h"
#include "side_by_side.h"
#include "testing/remote/relaypeer.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/tcppeer.h"

namespace {

constexpr int32_t kDevices = 220;
constexpr int32_t kBlocksPerDevice = 250;
constexpr uint32_t kChunk = 63900;

// Blocks with names of random letters, so that packing has work to do.
std::unique_ptr<ControllerDef> generated() {
  std::unique_ptr<ControllerDef> def(newControllerDef(CT_LOCAL, 0, "Bench"));
  std::mt19937 random(11);
  CountedPtr<CommDef> comm(newCommDef(PK_SIMULATED, 0, "Sim1"));
  for (int32_t d = 0; d < kDevices; ++d) {
    CountedPtr<DeviceDef> dev(newDefaultDevice(0, ("D" + std::to_string(d)).c_str(), d + 1, 0));
    for (int32_t k = 0; k < kBlocksPerDevice; ++k) {
      std::string name(40, ' ');
      for (char& ch : name) ch = static_cast<char>('a' + random() % 26);
      dev->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, name.c_str(), 0)));
    }
    comm->addDevice(dev, -1);
  }
  def->addComm(comm, -1);
  return def;
}

std::vector<uint8_t> written(ControllerDef* def) {
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), 1, 1);
    def->save(w);
  }
  Blob* b = stream.get();
  return std::vector<uint8_t>(b->Data(), b->Data() + b->Size());
}

void BM_SetDef(benchmark::State& state) {
  std::unique_ptr<ControllerDef> def = generated();
  DirectServerPeer server("NC", 130, [](const PeerCommand&) { return PeerReply::done(); });
  server.Server().KeepRequests(false);  // a server keeps no chunk after taking it
  std::unique_ptr<ControllerRT> remote(newControllerRTRemoteDirect("127.0.0.1", server.Port(), "bench"));
  remote->Ping();
  // A remote's first SetDef grows the buffers it keeps for the next ones
  // (tens of milliseconds of page faults for a 10 MB definition). The
  // warm-up runs in a call of its own, with a remote of its own: this one
  // is warmed here.
  if (!remote->SetDef(def.get(), nullptr).IsOk()) {
    state.SkipWithError("the first SetDef failed");
    return;
  }
  for (auto _ : state) {
    RTStatus s = remote->SetDef(def.get(), nullptr);
    if (!s.IsOk()) {
      state.SkipWithError(s.text);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(written(def.get()).size());
}
// Warm: after a first SetDef that grew the writer's and packer's buffers.
BENCHMARK(BM_SetDef)->UseRealTime()->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

void BM_PackAndSendBare(benchmark::State& state) {
  std::unique_ptr<ControllerDef> def = generated();
  const std::vector<uint8_t> bytes = written(def.get());
  std::vector<uint8_t> packed(static_cast<size_t>(packedDefCapacity(static_cast<int32_t>(bytes.size()))));
  TcpTestPeer peer(shpEchoConnection);
  CountedPtr<SHPSocket> s = connectToPeer(state, peer);
  if (!s) return;
  for (auto _ : state) {
    int32_t n = 0;
    packControllerDefBlob(bytes.data(), static_cast<int32_t>(bytes.size()), packed.data(),
                          static_cast<int32_t>(packed.size()), n);
    for (int32_t at = 0; at < n; at += static_cast<int32_t>(kChunk)) {
      const int32_t len = std::min(static_cast<int32_t>(kChunk), n - at);
      if (!echoRoundTrip(state, *s, 11101, packed.data() + at, len)) return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PackAndSendBare)->UseRealTime()->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

// Writing the definition alone, into a stream kept from one SetDef to the
// next as SetDef keeps it: the part of SetDef that the bare side leaves out.
void BM_WriteDef(benchmark::State& state) {
  std::unique_ptr<ControllerDef> def = generated();
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  auto write = [&] {
    stream->Reset();
    pStreamWriter w(stream.get(), 1, 1);
    def->save(w);
  };
  write();  // grows the stream, as SetDef's first write does
  for (auto _ : state) write();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteDef)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // SetDef also writes the definition, encrypts each chunk and waits for a
  // short acknowledgement instead of a whole echoed chunk; writing the
  // records costs about as much as packing them: at least half the rate.
  return runSideBySide(argc, argv,
                       {{"BM_SetDef/min_warmup_time:0.500/real_time", "BM_PackAndSendBare/min_warmup_time:0.500/real_time",
                         "SetDef / pack + bare SHP (warm)", 0.5}});
}
