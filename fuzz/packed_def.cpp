// Packed controller definitions from outside: the reader must refuse any
// damaged blob cleanly, and what it accepts must pack and unpack again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qvtoolslib/packeddef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint8_t* out = nullptr;
  int32_t n = 0;
  if (!unpackControllerDefBlob(data, static_cast<int32_t>(size), out, n)) {
    if (out != nullptr) __builtin_trap();
    return 0;
  }
  std::vector<uint8_t> again(static_cast<size_t>(packedDefCapacity(n)));
  int32_t packed = 0;
  if (!packControllerDefBlob(out, n, again.data(), static_cast<int32_t>(again.size()), packed)) __builtin_trap();
  uint8_t* back = nullptr;
  int32_t m = 0;
  if (!unpackControllerDefBlob(again.data(), packed, back, m) || m != n || std::memcmp(back, out, static_cast<size_t>(n)) != 0)
    __builtin_trap();
  delete[] back;
  delete[] out;
  return 0;
}
