// The device's records 3000 and 3001, its default blocks and its copies.
#include <cstring>
#include <new>

#include "model/blk_io.h"
#include "model/defs/devicedef_impl.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/vlstring.h"

// The base constructor consumes its own record first, which leaves the stream at the one
// loadBody() reads.
DeviceDefImpl::DeviceDefImpl(pStreamR& parent) : DeviceDef(parent) { loadBody(parent); }

void DeviceDefImpl::loadBody(pStreamR& parent) {
  pStreamR r(parent);
  r.ReadUInt64(editTime_);
  r.ReadUInt(programTime_);
  r.ReadUInt(configTime_);
  r.ReadInt(devType_);
  r.ReadInt(address_);
  // Kept as read, every byte: nothing here reads them as text.
  r.ReadBytes(reservedA_, kReservedFieldSize);
  r.ReadBytes(reservedB_, kReservedFieldSize);
  // Up to version 106 the text was a field of fixed size; later versions store its length with it.
  if (r.Version() <= 106) {
    // The bytes are taken straight from the cursor, so the whole field must be there first. A
    // shorter rest is left unread.
    if (r.Remaining() >= kReservedTextSize) {
      reservedText_.assignRaw(reinterpret_cast<const char*>(r.Cursor()));
      r.Skip(kReservedTextSize);
    }
  } else {
    const char* text = nullptr;
    const int32_t n = viewvlString(r, text);
    reservedText_.assignN(text, static_cast<size_t>(n));
  }
  r.ReadBytes(password_, kDevicePasswordSize);
  // A stored field may be full to its last byte, and setPassword() compares it as a terminated
  // string.
  password_[kDevicePasswordSize - 1] = '\0';
  r.ReadInt(settingB_);
  r.ReadInt(settingC_);
  r.ReadInt(scanMode_);
  r.ReadChar(stateByte_);
  int32_t n = 0;
  r.ReadInt(n);

  // Each block is a record of at least a header: the count never reads past
  // the record's bytes.
  bool reordered = false;
  for (int32_t i = 0; i < n && r.Remaining() > 0; ++i) {
    CountedPtr<FncBlkDef> block(loadBlockDef(r));
    if (block.isEmpty()) {
      reordered = true;  // a dropped record moves the later blocks
      continue;
    }
    // Records saved in sorted order land at their own index. If B was stored before A, A lands at
    // 0 instead of 1 and the list counts as reordered.
    if (insertBlock(block) != i) reordered = true;
  }
  dispParms_.readFrom(r);
  aux_.reset(newAuxInfoFromStream(r));
  if (aux_.isEmpty()) aux_.reset(newAuxInfo());

  if (reordered) {
    // Block indexes no longer match what was saved, so new times give the device a different
    // stamp.
    programTime_ = secondsSince2000();
    configTime_ = programTime_;
  }
  if (r.Version() < kDeviceRecordVersion) {
    // Older records did not identify internal-device sources by their stamp.
    InternalSourceSet internal;
    // No parent is set during construction, so the internal device is out of reach and each such
    // source is collected with id 0. Only whether there are any matters here.
    collectInternalSources(internal);
    if (!internal.empty()) {
      programTime_ = secondsSince2000();
      configTime_ = programTime_;
    }
  }
}

// Writes the base part first and then the device record, always in the current version. The order
// of the fields must match loadBody().
void DeviceDefImpl::save(pStreamW& parent) {
  QVDef::save(parent);
  pStreamWChild w(parent, kDeviceRecordTag, kDeviceRecordVersion);
  w.PutUInt64(editTime_);
  w.PutUInt(programTime_);
  w.PutUInt(configTime_);
  w.PutInt(devType_);
  w.PutInt(address_);
  w.Write(reservedA_, kReservedFieldSize);
  w.Write(reservedB_, kReservedFieldSize);
  savevlString(w, reservedText_);
  w.Write(password_, kDevicePasswordSize);
  w.PutInt(settingB_);
  w.PutInt(settingC_);
  w.PutInt(scanMode_);
  w.PutByte(stateByte_);
  // Must equal the number of block records that follow, since the loader reads that many.
  w.PutInt(countBlocks(kAllBlocksMask));
  for (auto& b : blocks_) saveBlockDef(w, b.get());
  dispParms_.save(w);
  aux_->save(w);
}

namespace {

template <class T>
CountedPtr<FncBlkDef> held(T* block) {
  return CountedPtr<FncBlkDef>(block);
}

// The device types that get a default "Tint" input.
bool hasTint(int32_t t) { return (t >= 3 && t <= 8) || t == 11 || t == 12 || t == 17 || t == 19; }

}  // namespace

// Builds a device with the blocks its type starts with, or returns null when memory runs out.
// Adding blocks sets the program and config times, so a type 21 device, which returns early, keeps
// them at 0.
DeviceDef* newDefaultDevice(int32_t devType, const char* name, int32_t address, uint8_t kind) {
  auto* d = new (std::nothrow) DeviceDefImpl(devType, name, address, kind);
  if (d == nullptr) return nullptr;
  if (devType == 21) {  // a generic Modbus device is not scanned until asked
    d->setScanMode(SCAN_OFF);
    return d;
  }
  CountedPtr<FncBlkDef> add(newBlockDef(BT_SYS, "ADD", 0));
  if (add.isSet()) {  // a new SYS block shows system item 0, "Device Address"
    add->canvasX = -100000;
    add->canvasY = -100000;
    d->addBlock(add);
  }
  if (hasTint(devType)) {
    CountedPtr<FncBlkDef> tint = held(new AIFncBlkDef("Tint", -3, 0x309));
    // Set by hand because fixedRegisterOf() has no register for an AI block.
    tint->reg = 101;
    d->addBlock(tint);
  }
  if (devType == 11) d->addBlock(held(new PIRFncBlkDef("PIR")));
  if (devType == 19) {
    d->addBlock(held(new DIFncBlkDef("MPB", -1)));
    d->addBlock(held(new AIFncBlkDef("PCL", -2, 0x108)));
  }
  return d;
}

DeviceDef* newDeviceDefFromStream(pStreamR& parent) { return new (std::nothrow) DeviceDefImpl(parent); }

// Copies by saving to memory and loading again, so the copy has its own blocks. It keeps the
// stored times unless the load reorders blocks, and it has no parent.
DeviceDef* cloneDeviceDef(DeviceDef* device) {
  if (device == nullptr) return nullptr;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return nullptr;
  {
    // The inner scope ends the writer before the stream is rewound and read.
    pStreamWriter w(stream.get(), 0, kDeviceRecordVersion);
    device->save(w);
  }
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  return newDeviceDefFromStream(top);
}
