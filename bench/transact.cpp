// Transaction round trips per second over loopback (envelope, cipher,
// checks, encrypted echo of the request) beside bare SHP round trips of
// the same payload against an echo of our SHP socket; and the envelope and
// cipher of one request beside AES-128-CBC alone over the same bytes. At
// 64 KB the two encryptions of a round trip (the request's and the
// reply's, serial CBC) bound the rate: the ceiling line sets the
// transaction's rate against a bare round trip plus two encryptions alone,
// all measured in this run. Beside it, the floor line: the rate of a round
// trip that did nothing but the bare exchange, the two encryptions and the
// work the protocol adds to them (each peer decrypts what it receives, the
// client sums the request and the server checks the sum), each measured
// alone, as a share of that ceiling.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rig_shp.h"
#include "side_by_side.h"
#include "RemoteQV/txnclient.h"
#include "RemoteQV/txnenvelope.h"
#include "RemoteQV/txnseal.h"
#include "RemoteQV/txnserver.h"
#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/tcppeer.h"

namespace {

constexpr int64_t kSizes[] = {0, 1024, 65536};

// Answers every request with its own bytes, encrypted, until the client goes.
class EchoHandler : public QVTransactionServerParent {
 public:
  void Command(int32_t id, const CountedPtr<Blob>& payload, const char*) override {
    char text[kTcpTextSize];
    // The client's first command follows the id exchange, long after the
    // server was made.
    if (QVTransactionServer* s = server.load()) s->SendResponseCmd(id, payload.get(), text, sizeof text, true);
  }
  void ReceiveError(const char*) override {}
  void Closed() override {
    std::lock_guard<std::mutex> g(mutex);
    closed = true;
    cv.notify_all();
  }
  std::atomic<QVTransactionServer*> server{nullptr};  // set once the server exists
  std::mutex mutex;
  std::condition_variable cv;
  bool closed = false;
};

void serve(int fd) {
  CountedPtr<SHPSocket> s(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
  EchoHandler handler;
  std::unique_ptr<QVTransactionServer> server(newQVTransactionServer(s, &handler, "bench"));
  handler.server = server.get();
  std::unique_lock<std::mutex> l(handler.mutex);
  handler.cv.wait(l, [&] { return handler.closed; });
}

std::vector<uint8_t> request(int64_t size) { return std::vector<uint8_t>(static_cast<size_t>(size), 'p'); }

// The bare side: the same payload as plain SHP frames, echoed as they are
// (as bench_shp_roundtrip measures it).
void shpEchoRoundTrips(benchmark::State& state, uint32_t type) {
  TcpTestPeer peer(shpEchoConnection);
  CountedPtr<SHPSocket> s = connectToPeer(state, peer);
  if (!s) return;
  const std::string payload(static_cast<size_t>(state.range(0)), 'p');
  for (auto _ : state) {
    if (!echoRoundTrip(state, *s, type, payload.data(), static_cast<int32_t>(payload.size()))) break;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

}  // namespace

static void BM_Transact(benchmark::State& state) {
  TcpTestPeer peer(serve);
  CountedPtr<SHPSocket> s = connectToPeer(state, peer);
  if (!s) return;
  std::unique_ptr<QVTransactionClient> client(newQVTransactionClient(s, nullptr));
  const std::vector<uint8_t> payload = request(state.range(0));
  BlobRef blob(payload.data(), static_cast<int32_t>(payload.size()));
  CountedPtr<Blob> reply;
  // The id request (with the server's pause) belongs to the connection,
  // not to the round trips.
  if (client->Transact(11145, &blob, reply, 10000) != 11145) {
    state.SkipWithError("transaction failed");
    return;
  }
  for (auto _ : state) {
    if (client->Transact(11145, &blob, reply, 10000) != 11145) {
      state.SkipWithError("transaction failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Transact)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();

static void BM_BareSHPRoundTrip(benchmark::State& state) { shpEchoRoundTrips(state, 11145); }
BENCHMARK(BM_BareSHPRoundTrip)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();

static void BM_EnvelopeAndCipher(benchmark::State& state) {
  const std::vector<uint8_t> payload = request(state.range(0));
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  TransactionHeader header;
  header.id = 1000;
  AesCbcCipher cipher;  // as a client holds it, one for its connection
  const char* error = nullptr;
  for (auto _ : state) {
    // As the client seals a request: the cipher reads the payload where it lies.
    benchmark::DoNotOptimize(
        sealRequest(cipher, stream.get(), header, payload.data(), static_cast<int32_t>(payload.size()), error));
    benchmark::DoNotOptimize(stream->Data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnvelopeAndCipher)->Arg(kSizes[1])->Arg(kSizes[2]);

static void BM_Aes128CbcAlone(benchmark::State& state) {
  const std::vector<uint8_t> payload = request(state.range(0));
  BlobRef plain(payload.data(), static_cast<int32_t>(payload.size()));
  for (auto _ : state) {
    std::unique_ptr<Blob> sealed(aesEncryptBlob(&plain));
    benchmark::DoNotOptimize(sealed->Data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Aes128CbcAlone)->Arg(kSizes[1])->Arg(kSizes[2]);

static void BM_Aes128CbcDecryptAlone(benchmark::State& state) {
  const std::vector<uint8_t> payload = request(state.range(0));
  AesCbcCipher cipher;  // as a peer holds it, and as it decrypts what arrives
  for (auto _ : state) {
    std::unique_ptr<Blob> opened(cipher.Decrypt(payload.data(), static_cast<int32_t>(payload.size())));
    benchmark::DoNotOptimize(opened->Data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Aes128CbcDecryptAlone)->Arg(kSizes[2]);

static void BM_PayloadChecksumAlone(benchmark::State& state) {
  const std::vector<uint8_t> payload = request(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(payloadChecksum(payload.data(), static_cast<int32_t>(payload.size())));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PayloadChecksumAlone)->Arg(kSizes[2]);

int main(int argc, char** argv) {
  std::vector<BenchPair> pairs;
  for (int64_t size : {kSizes[0], kSizes[1]}) {
    const std::string arg = std::to_string(size);
    pairs.push_back({"BM_Transact/" + arg + "/real_time", "BM_BareSHPRoundTrip/" + arg + "/real_time",
                     "Transact / bare SHP, payload " + arg, 0.6});
  }
  for (int64_t size : {kSizes[1], kSizes[2]}) {
    const std::string arg = std::to_string(size);
    pairs.push_back({"BM_EnvelopeAndCipher/" + arg, "BM_Aes128CbcAlone/" + arg,
                     "envelope+cipher / AES-128-CBC, payload " + arg, 0.5});
  }
  return runSideBySide(argc, argv, pairs, [](const SideBySideReporter& r) {
    const std::string arg = std::to_string(kSizes[2]);
    const double ours = r.Rate("BM_Transact/" + arg + "/real_time");
    const double bare = r.Rate("BM_BareSHPRoundTrip/" + arg + "/real_time");
    const double aes = r.Rate("BM_Aes128CbcAlone/" + arg);
    if (ours <= 0 || bare <= 0 || aes <= 0) return;
    const double ceiling = 1.0 / (1.0 / bare + 2.0 / aes);
    std::printf("%-40s ours %12.0f/s  ceiling %9.0f/s  ratio %.2f (bound 0.90)\n",
                ("Transact / (bare + 2 AES), payload " + arg).c_str(), ours, ceiling, ours / ceiling);
    const double decrypt = r.Rate("BM_Aes128CbcDecryptAlone/" + arg);
    const double sum = r.Rate("BM_PayloadChecksumAlone/" + arg);
    if (decrypt <= 0 || sum <= 0) return;
    const double floor = 1.0 / (1.0 / ceiling + 2.0 / decrypt + 2.0 / sum);
    std::printf("%-40s floor %11.0f/s  ceiling %9.0f/s  ratio %.2f (the most a round trip can reach)\n",
                ("+ 2 decryptions + 2 sums, payload " + arg).c_str(), floor, ceiling, floor / ceiling);
  });
}
