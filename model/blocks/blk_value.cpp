/*
 * Saves and loads the value blocks, lists the inputs that feed them, and turns their remote points
 * into references. A save runs the base class first and then adds one child record of its own; the
 * loading constructors open the records in that same order, so the two sides must change together.
 * RemotePoint carries the remote address for both the reading and the writing blocks, and
 * sourceRef and targetRef choose the form of RemoteRef from its contents. Renames have to reach
 * the remote point as well as the parameters.
 */
#include "model/blk_value.h"

#include <cstring>

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

const char kInternalCommName[] = "InternalComm";

namespace {

constexpr int32_t kAVTag = 1105;
constexpr int32_t kDVTag = 1106;
constexpr int32_t kRVTag = 1114;
constexpr int32_t kWRVTag = 1136;
constexpr int32_t kSCANTag = 1130;

}  // namespace

// AV, DV

AVFncBlkDef::AVFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_AV, name, kind) {}

// The base constructor has already taken its own records from record, so the child opened here is
// the one save wrote after them.
AVFncBlkDef::AVFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  r.ReadBool(useInitial);
  r.ReadFloat(initialValue);
}

void AVFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kAVTag, kBlockRecordVersion);
  c.PutByte(useInitial ? 1 : 0);
  c.PutFloat(initialValue);
}

DVFncBlkDef::DVFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_DV, name, kind) {}

DVFncBlkDef::DVFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  r.ReadBool(useInitial);
  r.ReadBool(initialState);
}

void DVFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kDVTag, kBlockRecordVersion);
  c.PutByte(useInitial ? 1 : 0);
  c.PutByte(initialState ? 1 : 0);
}

// RemotePoint

void RemotePoint::load(pStreamR& parent) {
  pStreamR r(parent);
  readFixedText(r, comm, kCommSize);
  r.ReadInt(deviceAddress);
  r.ReadInt(kind);
  r.ReadInt(reg);
  loadNameRecord(r, block);
  function = 0;
  // The function came in after version 106. An older record leaves it 0, and modbusRef then picks
  // a default.
  if (r.Version() > 106) r.ReadInt(function);
}

void RemotePoint::save(pStreamW& parent) const {
  pStreamWChild w(parent, kRemotePointTag, kBlockRecordVersion);
  w.Write(comm, kCommSize);
  w.PutInt(deviceAddress);
  w.PutInt(kind);
  w.PutInt(reg);
  saveNameRecord(w, block);
  w.PutInt(function);
}

// A stored function wins; 0 means choose by type, 2 for a digital block and 3 otherwise. So
// function 4 on an analog block stays 4, while 0 gives 3.
RemoteRef RemotePoint::modbusRef(bool digital, int32_t format) const {
  const int32_t f = function != 0 ? function : (digital ? 2 : 3);
  return RemoteRef(comm, deviceAddress, reg, format, f);
}

// RAV, RDV

RVFncBlkDef::RVFncBlkDef(int32_t typeId, const char* name, uint8_t kind) : FncBlkDef(typeId, name, kind) {}

RVFncBlkDef::RVFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  source.load(r);
  timeout.load(r);
  // Records before 110 hold no unit here. Reading one anyway would use up the record of the
  // default value that comes next.
  if (r.Version() >= 110) loadTimeUnit(r, timeoutUnit);
  defaultValue.load(r);
}

void RVFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kRVTag, kBlockRecordVersion);
  source.save(c);
  timeout.save(c);
  saveTimeUnit(c, timeoutUnit);
  defaultValue.save(c);
}

// Follows a renamed comm, device or block. The deeper the level, the more parts must match and the
// more are replaced: a device cord for comm A and address 5 gives a source on that device the new
// comm and address but keeps its block name. The comparison is case-sensitive.
void RVFncBlkDef::renameCordRef(DefCord oldCord, DefCord newCord) {
  const bool sameComm = std::strcmp(oldCord.commName, source.comm) == 0;
  if (!sameComm) return;
  if (oldCord.level == kCordComm) {
    source.setComm(newCord.commName);
  } else if (oldCord.level == kCordDevice && oldCord.deviceAddress == source.deviceAddress) {
    source.setComm(newCord.commName);
    source.deviceAddress = newCord.deviceAddress;
  } else if (oldCord.level == kCordBlock && oldCord.deviceAddress == source.deviceAddress &&
             std::strcmp(oldCord.blockName, source.block) == 0) {
    source.setComm(newCord.commName);
    source.deviceAddress = newCord.deviceAddress;
    source.setBlock(newCord.blockName);
  }
}

BlkInputLinks RVFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  // Both inputs sit on side 1, a third and two thirds along. addParmLink leaves out a parameter
  // that is not dynamic or has an empty source.
  addParmLink(links, timeout, 1, 0.33);
  addParmLink(links, defaultValue, 1, 0.66);
  return links;
}

void RVFncBlkDef::renameLink(const char* oldName, const char* newName) {
  // The remote block name is renamed too, although getInputLinks does not list it.
  renameSourceName(source.block, oldName, newName);
  renameParmSource(timeout, oldName, newName);
  renameParmSource(defaultValue, oldName, newName);
}

RemoteRef RVFncBlkDef::sourceRef() {
  if (source.kind != 0) return source.modbusRef(isDigital(), units.format);
  // A block on the internal comm is referred to without its device address; on another comm the
  // address is part of the reference.
  if (std::strcmp(source.comm, kInternalCommName) != 0) {
    return RemoteRef(source.comm, source.deviceAddress, source.block);
  }
  return RemoteRef(source.comm, source.block);
}

// WAV, WDV

WRVFncBlkDef::WRVFncBlkDef(int32_t typeId, const char* name, uint8_t kind) : FncBlkDef(typeId, name, kind) {}

WRVFncBlkDef::WRVFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  target.load(r);
  input.load(r);
  scanOn.load(r);
  threshold.load(r);
  rate.load(r);
  // The unit is the last field, so with a record older than 110 nothing more is read and rateUnit
  // keeps its initial value.
  if (r.Version() >= 110) loadTimeUnit(r, rateUnit);
}

void WRVFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kWRVTag, kBlockRecordVersion);
  target.save(c);
  input.save(c);
  scanOn.save(c);
  threshold.save(c);
  rate.save(c);
  saveTimeUnit(c, rateUnit);
}

BlkInputLinks WRVFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.22);
  addParmLink(links, scanOn, 1, 0.42);
  addParmLink(links, threshold, 1, 0.62);
  addParmLink(links, rate, 1, 0.82);
  return links;
}

void WRVFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(target.block, oldName, newName);
  renameParmSource(input, oldName, newName);
  renameParmSource(scanOn, oldName, newName);
  renameParmSource(threshold, oldName, newName);
  renameParmSource(rate, oldName, newName);
}

RemoteRef WRVFncBlkDef::targetRef() {
  if (target.kind != 0) return target.modbusRef(isDigital(), units.format);
  // Here the address decides, not the comm name as in sourceRef: address 0 gives the form without
  // a device.
  if (target.deviceAddress != 0) return RemoteRef(target.comm, target.deviceAddress, target.block);
  return RemoteRef(target.comm, target.block);
}

// SCAN

SCANFncBlkDef::SCANFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_SCAN, name, kind) {}

SCANFncBlkDef::SCANFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  input.load(r);
  // For records up to version 107 reading stops after the input, and the rate and pause stay as
  // constructed.
  if (r.Version() > 107) {
    scanRate.load(r);
    scanPause.load(r);
  }
}

void SCANFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSCANTag, kBlockRecordVersion);
  input.save(c);
  scanRate.save(c);
  scanPause.save(c);
}

BlkInputLinks SCANFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.33);
  // Side 8 keeps these two apart from the input on side 1.
  addParmLink(links, scanRate, 8, 0.2);
  addParmLink(links, scanPause, 8, 0.4);
  return links;
}

void SCANFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameParmSource(input, oldName, newName);
  renameParmSource(scanRate, oldName, newName);
  renameParmSource(scanPause, oldName, newName);
}
