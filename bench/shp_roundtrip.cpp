// SHP request/reply round trips per second over loopback against an echo
// server made of our own SHP socket, beside a raw TCP ping-pong that moves
// the same bytes (header and payload) each way between plain blocking
// sockets, and their ratio.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "side_by_side.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/tcppeer.h"

namespace {

constexpr int64_t kSizes[] = {0, 1024, 65536, 1048576};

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

}  // namespace

static void BM_SHPRoundTrip(benchmark::State& state) {
  TcpTestPeer peer(echo);
  char text[kTcpTextSize];
  CountedPtr<SHPSocket> s(connectSHPSocket("127.0.0.1", peer.Port(), text, sizeof text));
  if (!s) {
    state.SkipWithError(text);
    return;
  }
  const std::string payload(static_cast<size_t>(state.range(0)), 'p');
  for (auto _ : state) {
    if (!s->Send(10, payload.data(), static_cast<int32_t>(payload.size()), text, sizeof text)) {
      state.SkipWithError(text);
      break;
    }
    CountedPtr<SHPResult> r(s->Result(10000));
    if (r->GetState() != kSHPComplete) {
      state.SkipWithError(r->GetErrorText());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_SHPRoundTrip)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3])->UseRealTime();

static void BM_RawTcpPingPong(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0)) + kSHPHeaderSize;
  TcpTestPeer peer([n](int fd) {
    std::vector<char> in(n);
    while (TcpTestPeer::ReadExact(fd, in.data(), n) && TcpTestPeer::WriteAll(fd, in.data(), n)) {
    }
  });
  const int fd = rawConnect(peer.Address());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<char> out(n, 'p');
  std::vector<char> in(n);
  for (auto _ : state) {
    if (!TcpTestPeer::WriteAll(fd, out.data(), n) || !TcpTestPeer::ReadExact(fd, in.data(), n)) {
      state.SkipWithError("ping-pong failed");
      break;
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_RawTcpPingPong)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3])->UseRealTime();

int main(int argc, char** argv) {
  std::vector<BenchPair> pairs;
  for (int64_t size : kSizes) {
    const std::string arg = std::to_string(size);
    pairs.push_back({"BM_SHPRoundTrip/" + arg + "/real_time", "BM_RawTcpPingPong/" + arg + "/real_time",
                     "SHP round trip / raw TCP, payload " + arg, 0.9});
  }
  return runSideBySide(argc, argv, pairs);
}
