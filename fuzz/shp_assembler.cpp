// Drives the SHP receive assembler with arbitrary bytes in the pieces a
// socket read could deliver; the first byte picks the piece size. A header
// the assembler refuses must leave the type it gave with its error frame.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qvtoolslib/shpframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t piece = 1 + data[0] % 16;
  shpRecieveBuffer b(64);
  size_t pos = 1;
  size_t frameStart = pos;
  while (pos < size) {
    if (b.State() == RecieveState::kEmpty) frameStart = pos;
    const int32_t want = b.BytesWanted();
    if (want <= 0) return 0;
    const int32_t n = static_cast<int32_t>(std::min<size_t>({static_cast<size_t>(want), static_cast<size_t>(piece), size - pos}));
    std::memcpy(b.WritePosition(), data + pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    if (!b.Add(n)) return 0;
    if (b.IsComplete()) {
      // The error frame of a refused header keeps the type that header gave.
      if (b.HeaderRefused() && b.RefusedType() != shpReadU32(data + frameStart + 4)) __builtin_trap();
      // Read the frame the way the socket hands it on.
      volatile uint8_t sink = 0;
      for (int32_t i = 0; i < b.Length(); ++i) sink = static_cast<uint8_t>(sink ^ b.Payload()[i]);
      b.Reset();
    }
  }
  return 0;
}
