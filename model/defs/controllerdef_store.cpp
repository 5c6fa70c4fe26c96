// The controller's records 3000 and 3003, their older versions, and copies.
#include <cstring>
#include <new>

#include "model/blkparm.h"
#include "model/defs/controllerdef_impl.h"
#include "model/project/recordpeek.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/timeutil.h"

namespace {

// Byte length of each net text in the record. The NetSettings arrays must hold at least this much,
// since they are read and written in full.
constexpr int32_t kNetTextSize = 256;

}  // namespace

// The base class reads its record first and loadBody() the one after it, which is the order save()
// writes them in.
ControllerDefImpl::ControllerDefImpl(pStreamR& parent) : ControllerDef(parent) { loadBody(parent); }

// Fields that an old version lacks keep their defaults. Version 5002, for example, has viaCloud
// but neither cloudName nor the recording fields; version 5004 has them all, yet still gets a new
// structure time.
void ControllerDefImpl::loadBody(pStreamR& parent) {
  pStreamR r(parent);
  const int32_t version = r.Version();
  r.ReadUInt64(structureTime_);
  r.ReadUInt64(configTime_);
  readFixedText(r, name_.field(), kNameSize);
  readFixedText(r, netSettings_.host, kNetTextSize);
  r.ReadInt(netSettings_.port);
  readFixedText(r, netSettings_.clientName, kNetTextSize);
  if (version > 5000) r.ReadChar(netSettings_.viaCloud);
  readRawField(r, reservedText_, kControllerReservedTextSize);
  readRawField(r, reservedB_, kControllerReservedFieldSize);
  readRawField(r, reservedA_, kControllerReservedFieldSize);
  r.ReadInt(reservedValue_);
  r.ReadChar(kind_);
  r.ReadInt(ctrlType_);
  uint32_t n = 0;
  r.ReadUInt(n);

  // Adding comms raises 0x400; loading keeps the stored stamp.
  const uint64_t storedStructure = structureTime_;
  const uint64_t storedConfig = configTime_;
  // Done before the stored comms are read, so the internal comm takes index 0.
  if (version < 5002 && std::strcmp(name_, "DefaultController") == 0) addInternalComm();
  // Each comm opens with its record 3000: a count larger than the comms
  // stored stops at the next field or at the end of the record.
  for (uint32_t i = 0; i < n && nextChildTag(r) == kQVDefTag; ++i) {
    CountedPtr<CommDef> comm(newCommDefFromStream(r));
    if (comm.isEmpty()) break;
    addComm(comm, -1);
  }
  structureTime_ = storedStructure;
  configTime_ = storedConfig;

  if (version >= 5003) readFixedText(r, netSettings_.cloudName, kNetTextSize);
  if (version >= 5004) {
    r.ReadInt(recordingRate_);
    r.ReadChar(recordingOn_);
  }
  if (version < 5005) structureTime_ = getUtcFileTime();
}

void ControllerDefImpl::save(pStreamW& parent) {
  QVDef::save(parent);
  pStreamWChild w(parent, kControllerRecordTag, kControllerRecordVersion);
  w.PutUInt64(structureTime_);
  w.PutUInt64(configTime_);
  w.Write(name_.bytes(), kNameSize);
  w.Write(netSettings_.host, kNetTextSize);
  w.PutInt(netSettings_.port);
  w.Write(netSettings_.clientName, kNetTextSize);
  w.PutByte(netSettings_.viaCloud);
  w.Write(reservedText_, kControllerReservedTextSize);
  w.Write(reservedB_, kControllerReservedFieldSize);
  w.Write(reservedA_, kControllerReservedFieldSize);
  w.PutInt(reservedValue_);
  w.PutByte(kind_);
  w.PutInt(ctrlType_);
  // The count has to precede the comms, as loadBody() uses it to limit its loop. The fields after
  // the comms are the ones it reads by version.
  w.PutUInt(static_cast<uint32_t>(comms_.size()));
  for (auto& c : comms_) c->save(w);
  w.Write(netSettings_.cloudName, kNetTextSize);
  w.PutInt(recordingRate_);
  w.PutByte(recordingOn_);
}

ControllerDef* newControllerDefFromStream(pStreamR& parent) { return new (std::nothrow) ControllerDefImpl(parent); }

// The clone is read back from records, so it gets comms of its own instead of sharing the counted
// ones. The listener is not saved, so the clone starts without one.
ControllerDef* cloneControllerDef(ControllerDef* controller) {
  if (controller == nullptr) return nullptr;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return nullptr;
  {
    // This outer record holds the two that save() writes side by side; top opens it, and the
    // loading constructor reads both from there.
    pStreamWriter w(stream.get(), 0, kControllerRecordVersion);
    controller->save(w);
  }
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  return newControllerDefFromStream(top);
}
