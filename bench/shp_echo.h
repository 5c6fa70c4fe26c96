// The bare SHP side of the SHP benchmarks: an echo peer made of our SHP
// socket, and request/reply round trips of one payload against it.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/tcppeer.h"

// Sends every frame back until the client goes (a TcpTestPeer handler).
inline void shpEcho(int fd) {
  CountedPtr<SHPSocket> s(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
  for (;;) {
    CountedPtr<SHPResult> r(s->Result(10000));
    if (r->GetState() != kSHPComplete) return;
    char text[kTcpTextSize];
    if (!s->Send(r->GetType(), r->Data(), r->GetLength(), text, sizeof text)) return;
  }
}

// Round trips of a payload of state.range(0) bytes under the message type.
inline void shpEchoRoundTrips(benchmark::State& state, uint32_t type) {
  TcpTestPeer peer(shpEcho);
  char text[kTcpTextSize];
  CountedPtr<SHPSocket> s(connectSHPSocket("127.0.0.1", peer.Port(), text, sizeof text));
  if (!s) {
    state.SkipWithError(text);
    return;
  }
  const std::string payload(static_cast<size_t>(state.range(0)), 'p');
  for (auto _ : state) {
    if (!s->Send(type, payload.data(), static_cast<int32_t>(payload.size()), text, sizeof text)) {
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
