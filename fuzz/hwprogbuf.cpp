// Program images loaded from outside: raw bytes (an exported program) and
// record 3005 (a program sent to a network controller).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/hwprogbuf.h"
#include "qvtoolslib/bstream.h"

namespace {

void touch(HwProgBuf& b) {
  // The volatile sum keeps the optimizer from dropping the byte reads below, which would leave the
  // sanitizers nothing to check.
  volatile uint32_t sum = static_cast<uint32_t>(b.deviceType() + b.formatNumber()) + static_cast<uint32_t>(b.getStamp());
  for (const char* p = b.password(); *p != '\0'; ++p) sum = sum + static_cast<uint8_t>(*p);
  // Goes one index beyond each end: with 3 pages, n runs from -1 to 3, so both accessors also get
  // out-of-range indices.
  for (int32_t n = -1; n <= b.pageCount(); ++n) {
    const uint8_t* page = b.pageData(n);
    const int32_t length = b.pageLength(n);
    // A null page is skipped whatever its reported length.
    for (int32_t i = 0; page != nullptr && i < length; ++i) sum = sum + page[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = static_cast<int32_t>(size);
  std::unique_ptr<HwProgBufImpl> raw(newHwProgBufImpl(data, n));
  if (raw) touch(*raw);
  CountedPtr<bStream> stream(newbStreamMemA(const_cast<uint8_t*>(data), n));
  // Parses the same bytes again, whether or not the raw load gave an image.
  std::unique_ptr<HwProgBufImpl> record(newHwProgBufImplFromStream(stream.get()));
  if (record) touch(*record);
  return 0;
}
