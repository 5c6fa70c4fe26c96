// Reads arbitrary bytes as a list blob and as a tagged record holding a name
// list: every entry must be a terminated text inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/namelist.h"

namespace {

size_t touchAll(const NameList& list) {
  size_t total = 0;
  for (int32_t i = -1; i <= list.Count(); ++i) {
    const char* entry = list.Get(i);
    if (entry) total += strlen(entry);
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  NameListBlobImpl view(data, n);
  touchAll(view);

  BlobRef blob(data, n);
  pStreamR top(&blob);
  while (top.Remaining() > 0) {
    CountedPtr<NameList> list(readNameList(top));
    touchAll(*list);
    CountedPtr<bStreamPlus> out(newbStreamPlusMem());
    pStreamWriter writer(out.get(), 1, 1);
    list->Save(writer);
    CountedPtr<NameList> sub(newNameListSubset(*list, {0, 1, -1, 1000}));
    touchAll(*sub);
  }
  return 0;
}
