// Any bytes as a flashing blob: one record whose body begins with the
// firmware image record; the rebuilt reader serves every page it reports.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/pstream.h"
#include "runtime/hexfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR outer(&blob);
  std::unique_ptr<HexFileReader> r(CreateHexFileReaderFromStream(outer));
  const char* text = nullptr;
  volatile uint32_t sum = r->IsLoaded(&text) ? 1u : 0u;
  for (const char* p = text; *p != '\0'; ++p) sum = sum + static_cast<uint8_t>(*p);
  for (const char* p = r->GetFileName(); *p != '\0'; ++p) sum = sum + static_cast<uint8_t>(*p);
  for (int32_t n = 0; n < r->GetPageCount(); ++n) {
    const uint8_t* page = r->GetPage(n);
    for (int32_t i = 0; page != nullptr && i < r->GetPageSize(n); ++i) sum = sum + page[i];
  }
  return 0;
}
