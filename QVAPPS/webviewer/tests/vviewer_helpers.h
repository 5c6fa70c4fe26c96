// Projects for the web viewer tests: the plant fixture with blocks of known
// display formats, and writers of a definition into bytes.
#pragma once

#include <string>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "qvtoolslib/bstream.h"
#include "testing/fixtures/fixtureprojects.h"
#include "wirebytes.h"

// The device of a comm of a controller, by its address.
inline DeviceDef* deviceAt(const char* controller, const char* comm, int32_t address) {
  ControllerDef* node = theProject->controllerOfCord(DefCord::forController(controller));
  if (node == nullptr) return nullptr;
  CommDef* line = node->getCommAt(node->findComm(comm));
  if (line == nullptr) return nullptr;
  return line->getDeviceAt(line->indexOfAddress(address));
}

// A new AV block with its display format and description.
inline FncBlkDef* addBlock(DeviceDef* device, const char* name, const char* units, int32_t format, float low,
                           float high, const char* description) {
  CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, name, 0));
  b->units.setUnitsText(units);
  b->units.format = format;
  b->units.low = low;
  b->units.high = high;
  b->setDescription(description);
  device->addBlock(b);
  return device->getBlockAt(device->findBlock(name)).get();
}

// The record the writer puts into a parent record, as bytes.
template <class Fn>
Bytes written(Fn write) {
  CountedPtr<bStreamPlus> out(newbStreamPlusMem());
  {
    pStreamWriter top(out.get(), 1, 1);
    write(top);
  }
  return Bytes(out->Data() + 12, out->Data() + out->StreamSize());
}

inline Bytes writtenDef(const vViewerDef& def) {
  return written([&](pStreamW& w) { writeViewerDef(w, def); });
}
inline Bytes writtenUsers(const vViewerUsers& users) {
  return written([&](pStreamW& w) { writeViewerUsers(w, users); });
}

// A parent record around the bytes, for the readers.
struct ParentRecord {
  explicit ParentRecord(const Bytes& child) : bytes(rec(1, 1, child)), blob(bytes.data(), int32_t(bytes.size())), reader(&blob) {}
  Bytes bytes;
  BlobRef blob;
  pStreamR reader;
};
