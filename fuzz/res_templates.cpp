// Fuzz target: the decoders of compact dialog, menu and accelerator
// resources. An accepted input must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(data, data + size);
  platform::DialogTemplate d;
  if (platform::decodeDialog(data, size, d) && platform::encodeDialog(d) != in) std::abort();
  platform::MenuTemplate m;
  if (platform::decodeMenu(data, size, m) && platform::encodeMenu(m) != in) std::abort();
  std::vector<platform::AccelEntry> a;
  if (platform::decodeAccelerators(data, size, a) && platform::encodeAccelerators(a) != in) std::abort();
  return 0;
}
