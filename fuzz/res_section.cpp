// Fuzz target: the reader of the resource section appended to executables.
// Whatever it accepts must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ressection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ResSection s;
  if (!platform::parseResSection(data, size, s)) {
    if (!s.items.empty()) std::abort();
    return 0;
  }
  if (s.imageSize + s.body.size() + platform::kResSectionFooterSize != size) std::abort();
  unsigned sum = 0;
  for (const platform::ResSectionItem& it : s.items) {
    const uint8_t* p = s.bytesOf(it);
    for (uint32_t i = 0; i < it.size; ++i) sum += p[i];
    if (s.find(it.type, it.id) != &it) std::abort();  // no (type, id) twice
  }
  return static_cast<int>(sum & 0);
}
