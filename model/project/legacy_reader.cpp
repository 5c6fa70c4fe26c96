// Legacy project, controller, comm, port and device records.
#include "model/project/legacy_reader.h"

#include <cstdio>
#include <cstring>

#include "model/blkparm.h"

namespace {

// Turns nested legacy records into controller, comm, port and device definitions, strictly in
// stream order. Each record reader opens a child record on the caller's stream, picks its fields
// by a record version and returns a new definition that the caller owns, or null.
// readLegacyProject chooses between the node list and the older flat body; from there controllers
// read comms, and comms read devices and then their port. Skipped fields and dropped records
// matter as much as used ones, since they keep the next read in place.
constexpr int32_t kLegacyDeviceNameSize = 265;
constexpr int32_t kLegacyOldDeviceNameSize = 40;
// Also sizes the scratch buffer in readText, so no field passed there may be larger than this.
constexpr int32_t kLegacyNotesSize = 8192;
constexpr int32_t kLegacyControllerNameSize = 64;
constexpr int32_t kLegacyCommNameSize = 256;
constexpr int32_t kLegacyTextSize = 256;
constexpr int32_t kLegacyPortNameSize = 32;
constexpr int32_t kEntryController = 1;

// Reads a fixed text field of size bytes into out (outSize bytes), cut and
// terminated; a short field leaves the rest empty.
void readText(pStreamR& r, int32_t size, char* out, int32_t outSize) {
  // Zeroed, with one byte beyond the largest field, so a full field of 8192 bytes still has room
  // for its terminator.
  char scratch[kLegacyNotesSize + 1] = {};
  r.ReadBytes(scratch, size);
  scratch[size] = '\0';
  std::snprintf(out, static_cast<size_t>(outSize), "%s", scratch);
}

// A header child holding a name at its end: [v >= 203] 8 bytes; 1 byte; name.
void readNameHeader(pStreamR& parent, int32_t nameSize, char* out, int32_t outSize) {
  // The child record is gone through even though only the name is kept; the caller's next child is
  // then the body.
  pStreamR h(parent);
  if (h.Version() >= 203) h.Skip(8);
  h.Skip(1);
  readText(h, nameSize, out, outSize);
}

// Whether a count may go on: another entry of at least `need` bytes fits.
bool fits(pStreamR& r, int32_t need) { return r.Remaining() >= need; }

}  // namespace

// Fields were added version by version, so each local starts with the value that stands when the
// record is too old to hold it. A version 101 record with index 2 reads its gateway port and gets
// the name "COM3"; an index outside 0 to 14 leaves the name empty.
COMMPortDef* readLegacyPort(pStreamR& reader, COMMPortDefParent* owner) {
  pStreamR r(reader);
  const int32_t rv = r.Version();
  int32_t kind = 0, index = -1, unused = 0;
  r.ReadInt(kind);
  r.ReadInt(index);
  r.ReadInt(unused);
  char gatewayHost[kLegacyTextSize] = {};
  readText(r, kLegacyTextSize, gatewayHost, kLegacyTextSize);
  int32_t gatewayPort = 502;
  if (rv >= 101) r.ReadInt(gatewayPort);
  char portName[kLegacyPortNameSize] = {};
  if (rv >= 102) {
    readText(r, kLegacyPortNameSize, portName, kLegacyPortNameSize);
  } else if (index >= 0 && index <= 14) {
    std::snprintf(portName, sizeof portName, "COM%d", index + 1);
  }
  char vHost[kLegacyTextSize] = {}, vPassword[kLegacyTextSize] = {}, vUser[kLegacyTextSize] = {};
  int32_t vPort = 8651, driverId = 0;
  uint8_t useTcp = 0;
  if (rv >= 103) {
    readText(r, kLegacyTextSize, vHost, kLegacyTextSize);
    r.ReadInt(vPort);
    readText(r, kLegacyTextSize, vPassword, kLegacyTextSize);
    readText(r, kLegacyTextSize, vUser, kLegacyTextSize);
  }
  if (rv >= 104) r.ReadInt(driverId);
  if (rv >= 105) r.ReadChar(useTcp);
  // An unknown kind becomes serial only after all fields are read, so it does not change how the
  // record is parsed.
  if (kind < PK_SERIAL || kind > PK_SIMULATED) kind = PK_SERIAL;
  COMMPortDef* port = newCOMMPort(kind, owner);
  if (port == nullptr) return nullptr;
  // Legacy serial lines always ran at 19200 baud with a 500 ms time-out.
  port->serialPort()->setPortName(portName);
  port->serialPort()->setBaudRate(19200);
  port->serialPort()->setTimeOut(500);
  port->mbGateway()->setHost(gatewayHost);
  port->mbGateway()->setTcpPort(gatewayPort);
  VeynetDef* v = port->veynet();
  v->setUserName(vUser);
  v->setPassword(vPassword);
  v->setDriverId(driverId);
  v->setTcpPort(vPort);
  v->setHost(vHost);
  v->setUseTcp(useTcp);
  return port;
}

// The type comes from the tag of the body record and the layout from the body's own version, not
// from the version of the enclosing reader.
DeviceDef* readLegacyDevice(pStreamR& reader, uint8_t kind) {
  // The header is opened and dropped at once, which moves the reader on to the body.
  if (reader.Version() >= 202) pStreamR header(reader);  // the body's name wins
  pStreamR b(reader);
  const int32_t bv = b.Version();
  if (bv < 105) b.Skip(8);
  int32_t address = 0;
  b.ReadInt(address);
  // The name field is wider than a name: cut to what a definition holds.
  char name[QVDef::kNameSize] = {};
  readText(b, bv < 105 ? kLegacyOldDeviceNameSize : kLegacyDeviceNameSize, name, QVDef::kNameSize);
  const int32_t devType = b.Tag();
  CountedPtr<DeviceDef> device(newDefaultDevice(devType, name, address, kind));
  if (device.isEmpty()) return nullptr;
  // A default device may bring blocks of its own; they go first so that only blocks from the file
  // remain. The count is taken once and index 0 is removed that many times.
  for (int32_t i = device->countBlocks(kAllBlocksMask); i > 0; --i) device->removeBlock(0);
  int32_t n = 0;
  b.ReadInt(n);
  // A count larger than the data stops once less than a record header is left, and a negative one
  // runs no round.
  for (int32_t i = 0; i < n && fits(b, kRecordHeaderSize); ++i) {
    CountedPtr<FncBlkDef> block(readLegacyBlockOfDevice(b, devType == 10, bv));
    // A block type without a legacy form gives null and is left out, while the loop goes on with
    // the next record.
    if (block.isSet()) device->addBlock(block);
  }
  int32_t m = 0;
  b.ReadInt(m);
  // These records are not used, but each must be stepped over for the display parameters to be
  // read from the right place.
  for (int32_t i = 0; i < m && fits(b, kRecordHeaderSize); ++i) pStreamR dropped(b);
  b.Skip(4);
  device->getDispParms().readFrom(b);
  if (bv >= 102) pStreamR dropped(b);
  if (bv >= 103) b.Skip(80);
  if (bv >= 104) {
    char notes[kLegacyNotesSize] = {};
    b.ReadBytes(notes, kLegacyNotesSize);
    notes[kLegacyNotesSize - 1] = '\0';
    device->setAux("Notes", notes, kLegacyNotesSize, 0);
  }
  // Gives up the counted pointer's hold, so the caller must take ownership, as the callers here do
  // with a CountedPtr.
  return device.detach();
}

CommDef* readLegacyComm(pStreamR& reader) {
  char name[QVDef::kNameSize] = {};
  if (reader.Version() >= 202) readNameHeader(reader, kLegacyCommNameSize, name, QVDef::kNameSize);
  // Starts as serial because the port record comes last in the body; its definition is set once it
  // has been read.
  CountedPtr<CommDef> comm(newCommDef(PK_SERIAL, 0, ""));
  if (comm.isEmpty()) return nullptr;
  comm->setName(name);
  pStreamR b(reader);
  b.Skip(4);
  int32_t n = 0;
  b.ReadInt(n);
  for (int32_t i = 0; i < n && fits(b, kRecordHeaderSize); ++i) {
    comm->addDevice(CountedPtr<DeviceDef>(readLegacyDevice(b, 0)), -1);
  }
  CountedPtr<COMMPortDef> port(readLegacyPort(b, comm.get()));
  if (port.isSet()) comm->setPortDef(port.get());
  return comm.detach();
}

ControllerDef* readLegacyController(pStreamR& reader) {
  // One byte more than the stored field, so a name filling all 64 characters is not cut.
  char name[kLegacyControllerNameSize + 1] = {};
  if (reader.Version() >= 202) readNameHeader(reader, kLegacyControllerNameSize, name, sizeof name);
  CountedPtr<ControllerDef> ctrl(newControllerDef(0, 0, name));
  if (ctrl.isEmpty()) return nullptr;
  pStreamR b(reader);
  // 8 bytes, char[64], i32, char[8192], char[64], char[64]: not used.
  b.Skip(8 + 64 + 4 + kLegacyNotesSize + 64 + 64);
  int32_t c = 0;
  b.ReadInt(c);
  CountedPtr<DeviceDef> own(readLegacyDevice(b, 1));
  // The controller's own device gets address 0 whatever address the file holds.
  if (own.isSet()) own->setAddress(0);
  // The old controller's own device goes to a second "InternalComm" after
  // the one every new controller brings.
  CountedPtr<CommDef> internal(newCommDef(PK_SERIAL, 1, "InternalComm"));
  if (internal.isSet()) {
    if (own.isSet()) internal->addDevice(own, -1);
    ctrl->addComm(internal, -1);
  }
  // The count includes the controller's own comm, handled above, so it starts at 1: a count of 3
  // reads two more comms. Each entry is 4 unused bytes and a comm record.
  for (int32_t i = 1; i < c && fits(b, 4 + kRecordHeaderSize); ++i) {
    b.Skip(4);
    ctrl->addComm(CountedPtr<CommDef>(readLegacyComm(b)), -1);
  }
  return ctrl.detach();
}

namespace {

CountedPtr<ControllerDef> newDefaultController(ControllerDefParent* listener) {
  CountedPtr<ControllerDef> ctrl(newControllerDef(1, 1, "DefaultController"));
  if (ctrl.isSet()) ctrl->setListener(listener);
  return ctrl;
}

// Entries are controllers or loose comms. Controllers join the project directly; a comm has no
// controller in the file, so it goes under the default one.
void readNodeList(pStreamR& top, LegacyProjectData& data, ControllerDefParent* listener,
                  ControllerDef* defaultCtrl) {
  pStreamR l(top);
  int32_t n = 0;
  l.ReadInt(n);
  for (int32_t i = 0; i < n && fits(l, 4 + kRecordHeaderSize); ++i) {
    int32_t kind = 0;
    l.ReadInt(kind);
    if (kind == kEntryController) {
      CountedPtr<ControllerDef> ctrl(readLegacyController(l));
      if (ctrl.isEmpty()) continue;
      ctrl->setListener(listener);
      data.controllers.push_back(ctrl);
    } else {
      // The comm is read even without a default controller, so that the next entry is found.
      CountedPtr<CommDef> comm(readLegacyComm(l));
      if (defaultCtrl != nullptr) defaultCtrl->addComm(comm, -1);
    }
  }
  // The rest of the node list is not used.
}

void readOldBody(pStreamR& top, ControllerDef* defaultCtrl) {
  // Read without an owner, because the comm can only be made once the port's kind is known.
  CountedPtr<COMMPortDef> scratch(readLegacyPort(top, nullptr));
  { pStreamR dropped(top); }
  top.Skip(4);
  const int32_t kind = scratch.isSet() ? scratch->getPortKind() : PK_SERIAL;
  CountedPtr<CommDef> comm(newCommDef(kind, 0, "comm"));
  if (comm.isEmpty()) return;
  if (scratch.isSet()) comm->setPortDef(scratch.get());
  int32_t n = 0;
  top.ReadInt(n);
  // Here the devices lie directly in the top record, with no comm record around them.
  for (int32_t i = 0; i < n && fits(top, kRecordHeaderSize); ++i) {
    comm->addDevice(CountedPtr<DeviceDef>(readLegacyDevice(top, 0)), -1);
  }
  if (defaultCtrl != nullptr) defaultCtrl->addComm(comm, -1);
}

}  // namespace

void readLegacyProject(pStreamR& top, LegacyProjectData& data, ControllerDefParent* listener) {
  CountedPtr<ControllerDef> defaultCtrl(newDefaultController(listener));
  // Pushed before reading, so the default controller comes first. The list and defaultCtrl share
  // one object, so comms added later show up in the list too.
  if (defaultCtrl.isSet()) data.controllers.push_back(defaultCtrl);
  if (top.Version() >= 202) {
    { pStreamR header(top); }
    readNodeList(top, data, listener, defaultCtrl.get());
  } else {
    readOldBody(top, defaultCtrl.get());
  }
  data.versionText = "43x";
  data.startPage.clear();
}
