// The scrambled container's decoder over arbitrary bytes: a payload it
// accepts lies inside the container, a refusal gives no payload; and what
// the encoder makes decodes to the same payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qvtoolslib/scrambled.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const int32_t n = static_cast<int32_t>(size);
  int32_t length = -1;
  int32_t error = -1;
  std::unique_ptr<uint8_t[]> payload(ScrambledContainer::Decode(data, n, &length, &error));
  if (payload) {
    if (error != ScrambledContainer::kOk || length < 0 || length > n) __builtin_trap();
  } else if (error == ScrambledContainer::kOk || length != 0) {
    __builtin_trap();
  }
  if (n == 0) return 0;  // an empty payload is never a valid container
  int32_t total = 0;
  std::unique_ptr<uint8_t[]> container(ScrambledContainer::Encode(data, n, &total));
  if (!container) return 0;
  if (total != ScrambledContainer::containerSize(n)) __builtin_trap();
  std::unique_ptr<uint8_t[]> back(ScrambledContainer::Decode(container.get(), total, &length, &error));
  if (!back || length != n || (n > 0 && std::memcmp(back.get(), data, size) != 0)) __builtin_trap();
  return 0;
}
