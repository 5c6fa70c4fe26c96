// Any answer frame of the cloud relay to SendControllerName: the first four
// bytes are the frame type, the rest its payload. Only a server answer
// (type 1000) with a version of at most 130 lets the connection on, and the
// text always fits the caller's buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "RemoteQV/ncconnect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 65536) return 0;
  const uint32_t type = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                        (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
  const uint8_t* payload = data + 4;
  const int32_t length = static_cast<int32_t>(size - 4);
  for (int32_t textSize : {256, 8, 1}) {
    char text[257];
    std::memset(text, 'x', sizeof text);
    int32_t version = -1;
    const bool ok = checkRelayAnswer(type, payload, length, true, version, text, textSize);
    if (ok && (type != 1000 || length < 4 || version > 130)) __builtin_trap();
    if (!ok && std::strlen(text) >= static_cast<size_t>(textSize)) __builtin_trap();
    if (text[textSize] != 'x') __builtin_trap();
  }
  return 0;
}
