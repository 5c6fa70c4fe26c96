// Connection set-up to a network-controller server over loopback, through
// the cloud relay stub and straight at a server: identification ping, TCP
// connection, the relay's name exchange and the first transaction (which
// fetches the connection's transaction id), beside a bare TCP connection
// with one SHP round trip. The server's pause before it answers the id
// request belongs to the protocol and dominates the set-up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rig_shp.h"
#include "side_by_side.h"
#include "RemoteQV/ncconnect.h"
#include "RemoteQV/txnclient.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/remote/relaypeer.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/tcppeer.h"
#include "testing/tempfolder.h"

namespace {

const std::vector<uint8_t> kPing = {0x89, 0x2B, 0, 0, 112, 0, 0, 0, 0, 0, 0, 0};  // record 11145 v112, empty

PeerReply done(const PeerCommand&) { return PeerReply::done(); }

// The relay and the key store that points the process at it: the relay's
// host and port are read once per process.
RelayPeer& relay() {
  static TempFolder folder;
  static RelayPeer peer(RelayAnswer::server(130), done);
  static bool stored = [] {
    folder.write("keystore.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\CloudName]\n"
                                 "CloudName=sz:127.0.0.1\nCloudPort=sz:" +
                                     std::to_string(peer.Port()) + "\n");
    return ::setenv("QV_KEYSTORE", (folder / "keystore.ini").c_str(), 1) == 0;
  }();
  (void)stored;
  return peer;
}

// The first transaction of a new connection; false with the reason in state.
bool firstTransaction(benchmark::State& state, const CountedPtr<SHPSocket>& socket) {
  std::unique_ptr<QVTransactionClient> client(newQVTransactionClient(socket, nullptr));
  BlobRef payload(kPing.data(), static_cast<int32_t>(kPing.size()));
  CountedPtr<Blob> reply;
  if (client->Transact(11145, &payload, reply, 10000) != 22101) {
    state.SkipWithError("first transaction failed");
    return false;
  }
  return true;
}
}  // namespace

// Set-ups one after another: connect(offline, connection, text, size) makes
// each connection, which then carries its first transaction.
template <class Connect>
void setUps(benchmark::State& state, Connect connect) {
  for (auto _ : state) {
    std::atomic<bool> offline{false};
    NCConnection c;
    char text[256];
    if (!connect(offline, c, text, static_cast<int32_t>(sizeof text))) {
      state.SkipWithError(text);
      break;
    }
    if (!firstTransaction(state, c.socket)) break;
  }
  state.SetItemsProcessed(state.iterations());
}

static void BM_CloudConnect(benchmark::State& state) {
  relay();
  setUps(state, [](std::atomic<bool>& offline, NCConnection& c, char* text, int32_t size) {
    return connectNCViaCloud("bench", true, offline, c, text, size);
  });
}
BENCHMARK(BM_CloudConnect)->UseRealTime();

static void BM_DirectConnect(benchmark::State& state) {
  DirectServerPeer server("NC", 130, done);
  const int port = server.Port();
  setUps(state, [port](std::atomic<bool>& offline, NCConnection& c, char* text, int32_t size) {
    return connectNCDirect("127.0.0.1", port, nullptr, true, offline, c, text, size);
  });
}
BENCHMARK(BM_DirectConnect)->UseRealTime();

static void BM_BareConnectAndRoundTrip(benchmark::State& state) {
  TcpTestPeer peer(shpEchoConnection);
  for (auto _ : state) {
    CountedPtr<SHPSocket> s = connectToPeer(state, peer);
    if (!s || !echoRoundTrip(state, *s, 11145, kPing.data(), static_cast<int32_t>(kPing.size()))) break;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareConnectAndRoundTrip)->UseRealTime();

int main(int argc, char** argv) {
  // The server's 100 ms pause before the id answer sets the bound.
  const std::vector<BenchPair> pairs = {
      {"BM_CloudConnect/real_time", "BM_BareConnectAndRoundTrip/real_time", "cloud set-up / bare connect+SHP", 0.001},
      {"BM_DirectConnect/real_time", "BM_BareConnectAndRoundTrip/real_time", "direct set-up / bare connect+SHP",
       0.001},
  };
  return runSideBySide(argc, argv, pairs);
}
