// Reads arbitrary bytes as the records of node names, node addresses, aux
// info and day plans: every read stays inside its record, and what is read
// is usable (terminated names, day-plan edges within the day).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/defs/auxinfo.h"
#include "model/dayslots.h"
#include "model/defcord.h"
#include "model/qvdef.h"
#include "qvtoolslib/pstream.h"

namespace {

class Node : public QVDef {
 public:
  using QVDef::QVDef;
  int32_t cordLevel() override { return kCordController; }
  void getCord(DefCord& cord) override { cord = DefCord::forController(getName()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  while (top.Remaining() > 0) {
    const int32_t before = top.Remaining();
    switch (top.Remaining() % 4) {
      case 0: {
        Node n(top);
        if (std::strlen(n.getName()) > 255) __builtin_trap();
        break;
      }
      case 1: {
        DefCord c = DefCord::load(top);
        char path[64];
        c.toTextAtLevel();
        c.toPath(path, sizeof path, c.level % 5);
        (void)DefCord::commonLevel(c, c);
        break;
      }
      case 2: {
        CountedPtr<AuxInfo> a(newAuxInfoFromStream(top));
        (void)a->get("Notes");
        break;
      }
      default: {
        DaySlots d;
        d.clear();
        d.load(top);
        if (d.anchor < 0 || d.anchor > 96 || d.end < 0 || d.end > 96) __builtin_trap();
        d.selectAt(d.end);
        d.extendSelection(d.anchor);
        if (d.slots[96] != 0) __builtin_trap();
        break;
      }
    }
    if (top.Remaining() == before) top.Skip(1);
  }
  return 0;
}
