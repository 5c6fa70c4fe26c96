// The benchmark programs' bare SHP side: a connection to a loopback peer
// (an echo of our SHP socket: shpEchoConnection of the P5 peer) and one
// frame sent and its echo awaited, each skipping the benchmark with the error text on a failure. A
// program that includes this header links what it includes
// (bench/CMakeLists.txt).
#pragma once

#include <benchmark/benchmark.h>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/remote/shpserverpeer.h"
#include "testing/tcppeer.h"

// A socket to the peer's port; null (benchmark skipped) when none.
inline CountedPtr<SHPSocket> connectToPeer(benchmark::State& state, TcpTestPeer& peer) {
  char text[kTcpTextSize];
  CountedPtr<SHPSocket> s(connectSHPSocket("127.0.0.1", peer.Port(), text, sizeof text));
  if (!s) state.SkipWithError(text);
  return s;
}

// One frame of type and its echo; false (benchmark skipped) on a failure.
inline bool echoRoundTrip(benchmark::State& state, SHPSocket& s, uint32_t type, const void* bytes, int32_t n) {
  char text[kTcpTextSize];
  if (!s.Send(type, bytes, n, text, sizeof text)) {
    state.SkipWithError(text);
    return false;
  }
  CountedPtr<SHPResult> r(s.Result(10000));
  if (r->GetState() != kSHPComplete) {
    state.SkipWithError(r->GetErrorText());
    return false;
  }
  return true;
}
