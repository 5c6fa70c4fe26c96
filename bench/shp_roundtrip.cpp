// SHP request/reply round trips over loopback against an echo server made
// of our own SHP socket, beside a raw TCP ping-pong that moves the same
// bytes (header and payload) each way between plain blocking sockets.
// Both connections stay open side by side; short batches of each alternate
// (the order swapping every round) and each round gives one ratio of SHP
// round trips per second to raw ones, so that a busy machine weighs on both
// alike. The counters are the median ratio (bound 0.9), its range, and the
// median rates.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/tcppeer.h"

namespace {

constexpr int64_t kSizes[] = {0, 1024, 65536, 1048576};
constexpr int kRounds = 21;
constexpr double kBatchSeconds = 0.02;  // per side and round

void echo(int fd) {
  CountedPtr<SHPSocket> s(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
  for (;;) {
    CountedPtr<SHPResult> r(s->Result(10000));
    if (r->GetState() != kSHPComplete) return;
    char text[kTcpTextSize];
    if (!s->Send(r->GetType(), r->Data(), r->GetLength(), text, sizeof text)) return;
  }
}

// A blocking loopback connection with Nagle's wait off, as our socket has.
int rawConnect(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Seconds taken by `trips` round trips of `one`; negative when one failed.
template <class F>
double timeTrips(int trips, F&& one) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < trips; ++i)
    if (!one()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SHPBesideRawTcp(benchmark::State& state) {
  const size_t payloadSize = static_cast<size_t>(state.range(0));
  const size_t frameSize = payloadSize + kSHPHeaderSize;

  TcpTestPeer shpPeer(echo);
  char text[kTcpTextSize];
  CountedPtr<SHPSocket> s(connectSHPSocket("127.0.0.1", shpPeer.Port(), text, sizeof text));
  if (!s) {
    state.SkipWithError(text);
    return;
  }
  TcpTestPeer rawPeer([frameSize](int fd) {
    std::vector<char> in(frameSize);
    while (TcpTestPeer::ReadExact(fd, in.data(), frameSize) && TcpTestPeer::WriteAll(fd, in.data(), frameSize)) {
    }
  });
  const int fd = rawConnect(rawPeer.Address());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }

  const std::string payload(payloadSize, 'p');
  auto shpTrip = [&] {
    if (!s->Send(10, payload.data(), static_cast<int32_t>(payload.size()), text, sizeof text)) return false;
    CountedPtr<SHPResult> r(s->Result(10000));
    return r->GetState() == kSHPComplete && static_cast<size_t>(r->GetLength()) == payloadSize;
  };
  std::vector<char> out(frameSize, 'p');
  std::vector<char> in(frameSize);
  auto rawTrip = [&] {
    return TcpTestPeer::WriteAll(fd, out.data(), frameSize) && TcpTestPeer::ReadExact(fd, in.data(), frameSize);
  };

  std::vector<double> ratios, shpRates, rawRates;
  for (auto _ : state) {
    // Warm both paths, then size a batch to about kBatchSeconds.
    timeTrips(50, shpTrip);
    timeTrips(50, rawTrip);
    const double probe = std::max(timeTrips(50, shpTrip), timeTrips(50, rawTrip));
    if (probe < 0) {
      state.SkipWithError("a round trip failed");
      break;
    }
    const int trips = std::clamp(static_cast<int>(kBatchSeconds / (probe / 50)), 50, 200000);
    for (int round = 0; round < kRounds; ++round) {
      double shp = 0, raw = 0;
      if (round % 2 == 0) {
        shp = timeTrips(trips, shpTrip);
        raw = timeTrips(trips, rawTrip);
      } else {
        raw = timeTrips(trips, rawTrip);
        shp = timeTrips(trips, shpTrip);
      }
      if (shp <= 0 || raw <= 0) {
        state.SkipWithError("a round trip failed");
        break;
      }
      shpRates.push_back(trips / shp);
      rawRates.push_back(trips / raw);
      ratios.push_back(raw / shp);
    }
  }
  close(fd);
  if (ratios.empty()) return;
  state.counters["shp_trips_per_s"] = median(shpRates);
  state.counters["raw_trips_per_s"] = median(rawRates);
  state.counters["ratio(>=0.9)"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_SHPBesideRawTcp)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Arg(kSizes[3])
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
