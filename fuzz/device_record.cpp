// Reads arbitrary bytes as device records (3000 and 3001 with their blocks,
// display list and aux items) and as display parameter lists: every read
// stays inside its record, and what is read can be used and saved again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/devicedef.h"
#include "model/dispparms.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

void useDevice(DeviceDef& d) {
  DefCord cord;
  d.getCord(cord);
  cord.level = kCordBlock;
  cord.blockIndex = d.countBlocks(kAllBlocksMask);  // past the end
  if (std::strlen(d.getDisplayName(cord)) > 255) __builtin_trap();
  if (std::strlen(d.getPassword()) > 15) __builtin_trap();
  (void)d.referencesAddress(d.getAddress());
  (void)d.defaultIoName(d.getDevType(), BT_AI, d.getAddress(), -1);
  (void)d.uniqueBlockName("AV");
  CountedPtr<DeviceDef> copy(cloneDeviceDef(&d));
  if (copy.isSet() && copy->countBlocks(kAllBlocksMask) != d.countBlocks(kAllBlocksMask)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  if (top.Tag() == kDispParmListTag) {
    DispParmList list;
    list.readFrom(top);
    for (int32_t i = 0; i < list.count(); ++i) {
      if (std::strlen(list.at(i)->blockName) > 15 || std::strlen(list.at(i)->code) > 15) __builtin_trap();
    }
    return 0;
  }
  CountedPtr<DeviceDef> d(newDeviceDefFromStream(top));
  if (d.isSet()) useDevice(*d);
  return 0;
}
