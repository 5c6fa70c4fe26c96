// The comm's records 3000 and 3002 and its copies.
#include <new>

#include "model/blkparm.h"
#include "model/defs/commdef_impl.h"
#include "model/project/recordpeek.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

// The CommDef base takes its record from parent first, then loadBody reads the comm's, in the
// order save writes them.
CommDefImpl::CommDefImpl(pStreamR& parent) : CommDef(parent), MsgBase("CommDefImpl", -1) { loadBody(parent); }

void CommDefImpl::loadBody(pStreamR& parent) {
  pStreamR r(parent);
  r.ReadUInt64(portTime_);
  r.ReadUInt64(deviceListTime_);
  readFixedText(r, name_.field(), kNameSize);
  r.ReadChar(kind_);
  uint32_t n = 0;
  r.ReadUInt(n);
  // Each device opens with its record 3000: a count larger than the devices
  // stored stops at the port record or at the end of the record.
  for (uint32_t i = 0; i < n && nextChildTag(r) == kQVDefTag; ++i) {
    CountedPtr<DeviceDef> device(newDeviceDefFromStream(r));
    // A device that cannot be made ends the list; the ones read before it stay.
    if (device.isEmpty()) break;
    device->setParent(this);
    devices_.push_back(device);
  }
  LogMsg("_commport = CreateCOMMPort(&r,this);-- %s", getName());
  portDef_.reset(CreateCOMMPort(r, this));
  // If no port comes out of the record, a serial one takes its place.
  if (portDef_.isEmpty()) portDef_.reset(newCOMMPort(PK_SERIAL, this));
  LogMsg("_commport = CreateCOMMPort(&r,this); -- done");
}

void CommDefImpl::save(pStreamW& parent) {
  QVDef::save(parent);
  pStreamWChild w(parent, kCommRecordTag, kCommRecordVersion);
  w.PutUInt64(portTime_);
  w.PutUInt64(deviceListTime_);
  w.Write(name_.bytes(), kNameSize);
  w.PutByte(kind_);
  w.PutUInt(static_cast<uint32_t>(devices_.size()));
  for (auto& d : devices_) d->save(w);
  portDef_->save(w);
}

CommDef* newCommDefFromStream(pStreamR& parent) {
  auto* comm = new (std::nothrow) CommDefImpl(parent);
  if (comm != nullptr && comm->getPortDef() == nullptr) {
    delete comm;
    return nullptr;
  }
  return comm;
}

// Copies by saving to memory and loading back, so the copy has the same times and its own devices,
// but no parent until setParent.
CommDef* cloneCommDef(CommDef* comm) {
  if (comm == nullptr) return nullptr;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return nullptr;
  {
    // The inner scope ends the writer before the stream is read.
    pStreamWriter w(stream.get(), 0, kCommRecordVersion);
    comm->save(w);
  }
  // Writing leaves the stream at its end; the reader has to start at the beginning.
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  return newCommDefFromStream(top);
}
