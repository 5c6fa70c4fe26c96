// Any bytes as an Intel HEX firmware file: the reader loads it, serves
// every page it reports and writes its image record.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scratch_file.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "runtime/devisp.h"
#include "runtime/hexfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzscratch::write("fw.hex", data, size);
  std::unique_ptr<HexFileReader> r(CreateHexFileReader(path.c_str()));
  const char* text = nullptr;
  volatile uint32_t sum = r->IsLoaded(&text) ? 1u : 0u;
  for (const char* p = text; *p != '\0'; ++p) sum = sum + static_cast<uint8_t>(*p);
  for (int32_t n = 0; n < r->GetPageCount(); ++n) {
    const uint8_t* page = r->GetPage(n);
    for (int32_t i = 0; page != nullptr && i < r->GetPageSize(n); ++i) sum = sum + page[i];
  }
  for (int32_t mode : {kIspPlainRegisterMode, kIspCommandMode}) {
    sum = sum + (hexFlashRefusal(*r, mode).empty() ? 0u : 1u);
  }
  CountedPtr<bStream> sizer(newbStreamSizer());
  pStreamWriter w(sizer.get(), 1, 1);
  r->Save(w);
  return 0;
}
