// Fuzz target: the reader of the resource section appended to executables.
// Whatever it accepts must lie inside the input. A second pass gives the
// input an honest footer and CRC, so the table checks behind them are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ressection.h"

namespace {

void checkWholeFile(const uint8_t* data, size_t size) {
  platform::ResSection s;
  if (!platform::parseResSection(data, size, s)) {
    if (!s.items.empty()) std::abort();
    return;
  }
  if (s.imageSize + s.body.size() + platform::kResSectionFooterSize != size) std::abort();
  volatile unsigned sum = 0;
  for (const platform::ResSectionItem& it : s.items) {
    const uint8_t* p = s.bytesOf(it);
    for (uint32_t i = 0; i < it.size; ++i) sum = sum + p[i];
    if (s.find(it.type, it.id) != &it) std::abort();  // no (type, id) twice
  }
}

// First byte: the entry count; the rest: data area and table.
void checkBody(const uint8_t* data, size_t size) {
  if (size < 1) return;
  platform::ResSectionFooter f;
  f.count = data[0] % 8;
  size_t bodySize = size - 1;
  size_t tableSize = f.count * platform::kResSectionEntrySize;
  if (bodySize < tableSize) return;
  f.dataSize = static_cast<uint32_t>(bodySize - tableSize);
  f.crc = platform::resCrc32(data + 1, bodySize);
  std::vector<platform::ResSectionItem> items;
  if (!platform::parseResSectionBody(data + 1, bodySize, f, items)) return;
  if (items.size() != f.count) std::abort();
  for (const platform::ResSectionItem& it : items) {
    if (uint64_t(it.offset) + it.size > f.dataSize) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkWholeFile(data, size);
  checkBody(data, size);
  return 0;
}
