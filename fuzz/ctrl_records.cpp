// Reads arbitrary bytes as the records of controllers, comms, port
// definitions, pages and time windows: every read stays inside its record,
// counts never run past it, and what is read saves again into records that
// read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/histtimewindow.h"
#include "model/pagedef.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

std::vector<uint8_t> save(const std::function<void(pStreamW&)>& fill) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    fill(w);
  }
  return std::vector<uint8_t>(s->Data(), s->Data() + s->StreamSize());
}

// Loads with `load` from bytes and returns what the loaded object saves.
template <class T>
std::vector<uint8_t> cycle(const uint8_t* data, size_t size, const std::function<T*(pStreamR&)>& load) {
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  CountedPtr<T> object(load(top));
  if (object.isEmpty()) return {};
  return save([&](pStreamW& w) { object->save(w); });
}

template <class T>
void checkStable(const uint8_t* data, size_t size, const std::function<T*(pStreamR&)>& load) {
  std::vector<uint8_t> first = cycle<T>(data, size, load);
  if (first.empty()) return;
  std::vector<uint8_t> second = cycle<T>(first.data(), first.size(), load);
  if (first != second) __builtin_trap();
}

struct WindowHolder {
  HistTimeWindow window;
  void save(pStreamW& w) { window.Write(w); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t which = data[0] % 5;
  ++data;
  --size;
  switch (which) {
    case 0:
      checkStable<ControllerDef>(data, size, [](pStreamR& r) { return newControllerDefFromStream(r); });
      break;
    case 1:
      checkStable<CommDef>(data, size, [](pStreamR& r) { return newCommDefFromStream(r); });
      break;
    case 2:
      checkStable<COMMPortDef>(data, size, [](pStreamR& r) { return CreateCOMMPort(r, nullptr); });
      break;
    case 3:
      checkStable<PageDef>(data, size, [](pStreamR& r) { return new PageDef(nullptr, r); });
      break;
    default:
      checkStable<WindowHolder>(data, size, [](pStreamR& r) {
        auto* h = new WindowHolder;
        h->window = HistTimeWindow::Read(r);
        if (h->window.level < 0 || h->window.level >= kHistZoomLevels) __builtin_trap();
        return h;
      });
      break;
  }
  return 0;
}
