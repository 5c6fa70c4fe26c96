// Walks arbitrary bytes as tagged records: every read must stay inside its
// record whatever the headers claim.
#include <cstddef>
#include <cstdint>

#include "qvtoolslib/pstream.h"
#include "qvtoolslib/vlstring.h"

namespace {

void walk(pStreamR& r, int depth) {
  char text[16];
  CountedPtr<Blob> blob;
  int32_t v;
  double d;
  while (r.Remaining() > 0) {
    int32_t before = r.Remaining();
    // Unsigned: a tag read from the input may be near INT_MAX.
    switch ((static_cast<uint32_t>(r.Tag()) + static_cast<uint32_t>(r.Remaining()) + static_cast<uint32_t>(depth)) & 7u) {
      case 0: r.ReadString(text, sizeof text); break;
      case 1: r.ReadBlob(blob); break;
      case 2: r.ReadInt(v); break;
      case 3: r.ReadDouble(d); break;
      case 4: { vlString s(r); (void)s.CStr(); } break;
      default:
        if (depth < 16) {
          pStreamR child(r);
          walk(child, depth + 1);
        } else {
          r.Skip(3);
        }
    }
    if (r.Remaining() == before) r.Skip(1);  // a read too long for what is left
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR fromBlob(&blob);
  walk(fromBlob, 0);
  CountedPtr<bStream> s(newbStreamMemA(const_cast<uint8_t*>(data), static_cast<int32_t>(size)));
  for (int i = 0; i < 4; ++i) {
    pStreamR fromStream(s.get());
    if (fromStream.IsEmpty()) break;
    walk(fromStream, 0);
  }
  return 0;
}
