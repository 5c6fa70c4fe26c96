// SHP request/reply round trips per second over loopback against an echo
// server made of our own SHP socket.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/tcppeer.h"

namespace {

void echo(int fd) {
  CountedPtr<SHPSocket> s(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
  for (;;) {
    CountedPtr<SHPResult> r(s->Result(10000));
    if (r->GetState() != kSHPComplete) return;
    char text[kTcpTextSize];
    if (!s->Send(r->GetType(), r->Data(), r->GetLength(), text, sizeof text)) return;
  }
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
BENCHMARK(BM_SHPRoundTrip)->Arg(0)->Arg(1024)->Arg(65536)->UseRealTime();
