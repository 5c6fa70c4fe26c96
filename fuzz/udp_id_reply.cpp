// The identification reply reader over arbitrary datagrams: only a reply of
// the right size and mark is taken, and its text always ends inside the
// caller's buffer, whatever that buffer's size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "qvtoolslib/udpid.h"
#include "tools_src/udpid_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const int count = static_cast<int>(size);
  for (int32_t textSize : {kUdpIdTextSize, 16, 1}) {
    char text[kUdpIdTextSize + 1];
    std::memset(text, 'x', sizeof text);
    int32_t value = -7;
    const bool ok = readUdpIdReply(data, count, text, textSize, value);
    if (ok != (count == kUdpIdReplySize && data[0] == 0xE9 && data[1] == 0x03 && data[2] == 0 && data[3] == 0))
      __builtin_trap();
    if (!ok && value != -7) __builtin_trap();
    if (ok && (std::strlen(text) >= static_cast<size_t>(textSize) || text[textSize] != 'x')) __builtin_trap();
  }
  return 0;
}
