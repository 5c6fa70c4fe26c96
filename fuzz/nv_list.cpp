// Any bytes as a non-volatile list: the reader takes them and every entry
// it reports is read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/nvlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<NonVolatileReader> r(CreateNonVolatileReader(data, static_cast<int32_t>(size)));
  volatile uint32_t sum = 0;
  for (const char* p = r->GetTitle(); *p != '\0'; ++p) sum = sum + static_cast<uint8_t>(*p);
  for (int32_t i = -1; i <= r->GetCount(); ++i) {
    const NVEntry* e = r->GetEntry(i);
    for (const char* p = e != nullptr ? e->name : ""; *p != '\0'; ++p) sum = sum + static_cast<uint8_t>(*p);
    sum = sum + static_cast<uint32_t>(r->GetValue(i) != 0.0f);
  }
  return 0;
}
