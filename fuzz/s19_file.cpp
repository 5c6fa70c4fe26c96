// S-record firmware text of any bytes: an image read is never empty, comes
// in whole words, grows no further than the text allows and carries the
// sum of its words; a refused text gives no image.
#include <cstddef>
#include <cstdint>

#include "RemoteQV/s19image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  S19Image image;
  int32_t line = -1;
  const S19Result r = parseS19Image(reinterpret_cast<const char*>(data), size, image, line);
  if (r == S19Result::kBadChecksum) {
    if (line < 1 || !image.bytes.empty()) __builtin_trap();
    return 0;
  }
  if (r != S19Result::kOk) {
    if (!image.bytes.empty()) __builtin_trap();
    return 0;
  }
  if (image.bytes.empty() || image.bytes.size() % 4 != 0 || image.bytes.size() > 2 * size + 4) __builtin_trap();
  uint32_t sum = 0;
  for (size_t i = 0; i < image.bytes.size(); i += 4) {
    sum += (uint32_t{image.bytes[i]} << 24) | (uint32_t{image.bytes[i + 1]} << 16) |
           (uint32_t{image.bytes[i + 2]} << 8) | image.bytes[i + 3];
  }
  if (sum != image.sum) __builtin_trap();
  return 0;
}
