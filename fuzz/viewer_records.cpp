// Reads arbitrary bytes as a record holding a viewer definition (8000) and
// its web users (8010), writes what was read and reads that again: the
// second writing must give the bytes of the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "qvtoolslib/bstream.h"

namespace {

CountedPtr<bStreamPlus> writeBoth(const vViewerDef& def, const vViewerUsers& users) {
  CountedPtr<bStreamPlus> out(newbStreamPlusMem());
  pStreamWriter top(out.get(), 1, 1);
  writeViewerDef(top, def);
  writeViewerUsers(top, users);
  top.Flush();
  return out;
}

void touch(const vViewerDef& def) {
  CountedPtr<NameList> pages = def.GetPageNames();
  for (int32_t i = 0; i < pages->Count(); ++i) {
    const vPageDef* page = def.GetPage(pages->Get(i));
    if (page == nullptr) std::abort();
    for (int32_t j = -1; j <= page->ItemCount(); ++j) {
      const auto* graph = dynamic_cast<const vHistGraphItemDef*>(page->ItemAt(j));
      if (graph != nullptr) (void)graph->PointAt(graph->PointCount());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  vViewerDefImpl def(top);
  vViewerUsersREADImpl users(top);
  touch(def);
  (void)users.GetUser("Admin");

  CountedPtr<bStreamPlus> first = writeBoth(def, users);
  BlobRef again(first->Data(), static_cast<int32_t>(first->StreamSize()));
  pStreamR top2(&again);
  vViewerDefImpl def2(top2);
  vViewerUsersREADImpl users2(top2);
  CountedPtr<bStreamPlus> second = writeBoth(def2, users2);
  if (first->StreamSize() != second->StreamSize() ||
      std::memcmp(first->Data(), second->Data(), static_cast<size_t>(first->StreamSize())) != 0) {
    std::abort();
  }
  return 0;
}
