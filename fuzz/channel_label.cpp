// Channel codes of input and output blocks come from project files: any
// 32-bit code gives a label of at most 19 characters and never reads past
// the terminal tables. The bytes are read as little-endian 32-bit codes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Graphics/grblktools/label/channellabel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size && i < 4096; i += 4) {
    const uint32_t u = static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) |
                       (static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
    const std::string label = channelLabel(static_cast<int32_t>(u));
    if (label.size() > static_cast<size_t>(kChannelLabelMax)) __builtin_trap();
    if (static_cast<int32_t>(u) < 0 && !label.empty()) __builtin_trap();
  }
  return 0;
}
