// Loads a saved Modbus result from arbitrary record bytes.
#include <cstdint>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At most 1 MiB, so the size still fits the int32_t cast below.
  if (size > 1 << 20) return 0;
  CountedPtr<bStreamPlus> s(newbStreamPlus(data, static_cast<int32_t>(size)));
  if (!s) return 0;
  s->Seek(0);
  CountedPtr<MBResult> r(loadMBResult(s.get()));
  if (!r) return 0;
  volatile int32_t sink = r->GetState() + r->GetPduLength() + r->GetTransactionId();
  // Reads each byte up to the reported length, so a length beyond the frame becomes a bad read;
  // the volatile sum keeps these reads from being optimised away.
  for (int32_t i = 0; i < r->GetFrameLength(); ++i) sink = sink + r->GetFrame()[i];
  (void)sink;
  return 0;
}
