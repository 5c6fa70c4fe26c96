// Port definitions: defaults, setters, record 5000 and its sub-records.
#include <new>

#include "model/blkparm.h"
#include "model/defs/commportdef_impl.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

const char* const kPortKindNames[6] = {
    "Local Comm Port", "TCP/IP Modbus Gateway", "VeyNet", "Lark Mesh Wireless", "TCP/IP Server Gateway", "Simulated",
};

void readText(pStreamR& r, char* field, int32_t size) { readFixedText(r, field, size); }

}  // namespace

// Kinds outside 0 to 5 give an empty string instead of reading past the table. This matters
// because load() takes the kind from the file unchecked.
const char* portKindName(int32_t kind) { return (kind >= 0 && kind < 6) ? kPortKindNames[kind] : ""; }

// Serial port.

SerialPortImpl::SerialPortImpl(COMMPortDefParent*& parent) : PortPart(parent), timeOut_(localCommTimeOut()) {
  setFixedText(portName_, "COM1", kPortNameSize);
}

// Like the other setters here, this tells the parent before it assigns, so a parent that reads the
// definition inside portChanged() still gets the old value. Setting the current value again
// notifies too.
void SerialPortImpl::setTimeOut(int32_t ms) {
  notify();
  timeOut_ = ms;
}

void SerialPortImpl::setPortName(const char* name) {
  notify();
  setFixedText(portName_, name, kPortNameSize);
}

void SerialPortImpl::setBaudRate(int32_t rate) {
  notify();
  baudRate_ = rate;
}

// Fills the fields directly, without notify(). A record with another tag leaves the constructor's
// values in place. The reads must keep the order of save(), because nothing in the record names
// its fields.
void SerialPortImpl::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Tag() != kTag) return;
  readText(r, portName_, kPortNameSize);
  r.ReadInt(baudRate_);
  r.ReadInt(timeOut_);
  // Older records stored settings that the lines no longer use.
  if (r.Version() <= 101) baudRate_ = 19200;
  // The checks follow the reads, as the stored values have to be consumed even when they are
  // replaced. Version 101 gets both 19200 and 500, version 102 keeps its baud rate and gets 500,
  // and version 103 keeps both.
  if (r.Version() <= 102) timeOut_ = 500;
}

void SerialPortImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kTag, kVersion);
  // The whole 32-byte field goes out, not just the text up to its NUL, so this size has to match
  // the one load() reads with.
  w.Write(portName_, kPortNameSize);
  w.PutInt(baudRate_);
  w.PutInt(timeOut_);
}

// Modbus/TCP gateway.

void MBGatewayImpl::setHost(const char* host) {
  notify();
  setFixedText(host_, host, sizeof host_);
}

void MBGatewayImpl::setTcpPort(int32_t port) {
  notify();
  tcpPort_ = port;
}

void MBGatewayImpl::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Tag() != kTag) return;
  readText(r, host_, sizeof host_);
  r.ReadInt(tcpPort_);
}

void MBGatewayImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kTag, kVersion);
  w.Write(host_, sizeof host_);
  w.PutInt(tcpPort_);
}

// VeyNet web service. The password is kept for the file only: nothing here
// logs or formats it.

void VeynetImpl::setUserName(const char* name) {
  notify();
  setFixedText(userName_, name, sizeof userName_);
}

void VeynetImpl::setPassword(const char* password) {
  notify();
  setFixedText(password_, password, sizeof password_);
}

void VeynetImpl::setDriverId(int32_t id) {
  notify();
  driverId_ = id;
}

void VeynetImpl::setTcpPort(int32_t port) {
  notify();
  tcpPort_ = port;
}

void VeynetImpl::setHost(const char* host) {
  notify();
  setFixedText(host_, host, sizeof host_);
}

void VeynetImpl::setUseTcp(uint8_t flag) {
  notify();
  useTcp_ = flag;
}

// The three texts come first, then the integers and the flag. Another order would need the same
// change in save(), and a version check here for records already written.
void VeynetImpl::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Tag() != kTag) return;
  readText(r, userName_, sizeof userName_);
  readText(r, password_, sizeof password_);
  readText(r, host_, sizeof host_);
  r.ReadInt(tcpPort_);
  r.ReadInt(driverId_);
  r.ReadChar(useTcp_);
}

void VeynetImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kTag, kVersion);
  w.Write(userName_, sizeof userName_);
  w.Write(password_, sizeof password_);
  w.Write(host_, sizeof host_);
  w.PutInt(tcpPort_);
  w.PutInt(driverId_);
  w.PutByte(useTcp_);
}

// Larkmesh wireless coordinator.

void LarkmeshImpl::setCommPort(const char* port) {
  notify();
  setFixedText(commPort_, port, sizeof commPort_);
}

void LarkmeshImpl::setMacAddress(int32_t address) {
  notify();
  macAddress_ = address;
}

void LarkmeshImpl::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Tag() != kTag) return;
  readText(r, commPort_, sizeof commPort_);
  r.ReadInt(macAddress_);
}

void LarkmeshImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kTag, kVersion);
  w.Write(commPort_, sizeof commPort_);
  w.PutInt(macAddress_);
}

// TCP server gateway. As for VeyNet, the password never leaves the record.

void ServerGatewayImpl::setHost(const char* host) {
  notify();
  setFixedText(host_, host, sizeof host_);
}

void ServerGatewayImpl::setTcpPort(int32_t port) {
  notify();
  tcpPort_ = port;
}

void ServerGatewayImpl::setUserName(const char* name) {
  notify();
  setFixedText(userName_, name, sizeof userName_);
}

void ServerGatewayImpl::setPassword(const char* password) {
  notify();
  setFixedText(password_, password, sizeof password_);
}

void ServerGatewayImpl::setNetworkId(int32_t id) {
  notify();
  networkId_ = id;
}

void ServerGatewayImpl::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Tag() != kTag) return;
  readText(r, host_, sizeof host_);
  r.ReadInt(tcpPort_);
  readText(r, userName_, sizeof userName_);
  readText(r, password_, sizeof password_);
  r.ReadInt(networkId_);
}

void ServerGatewayImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kTag, kVersion);
  w.Write(host_, sizeof host_);
  w.PutInt(tcpPort_);
  w.Write(userName_, sizeof userName_);
  w.Write(password_, sizeof password_);
  w.PutInt(networkId_);
}

// The port definition.

CommPortDefImpl::CommPortDefImpl(int32_t kind, COMMPortDefParent* parent) : portKind_(kind), portParent_(parent) {}

// Changes the kind alone. The five sub-definitions keep their settings, so switching back finds
// them as they were.
void CommPortDefImpl::setPortKind(int32_t kind) {
  if (portParent_ != nullptr) portParent_->portChanged();
  portKind_ = kind;
}

void CommPortDefImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kCommPortTag, kCommPortVersion);
  w.PutInt(portKind_);
  // All five parts are written whatever the kind, so the settings of kinds not in use survive a
  // save and load.
  serial_.save(w);
  gateway_.save(w);
  veynet_.save(w);
  larkmesh_.save(w);
  serverGateway_.save(w);
}

// Each part opens its own record inside this one, in the order save() wrote them. The outer tag is
// not compared, so the caller must have placed the reader at a port record.
void CommPortDefImpl::load(pStreamR& reader) {
  pStreamR r(reader);
  r.ReadInt(portKind_);
  serial_.load(r);
  gateway_.load(r);
  veynet_.load(r);
  larkmesh_.load(r);
  serverGateway_.load(r);
}

COMMPortDef* newCOMMPort(int32_t kind, COMMPortDefParent* parent) {
  return new (std::nothrow) CommPortDefImpl(kind, parent);
}

COMMPortDef* CreateCOMMPort(pStreamR& reader, COMMPortDefParent* parent) {
  // Kind 0 is a placeholder until load() reads the stored one. A failed allocation gives null and
  // leaves the reader untouched.
  auto* def = new (std::nothrow) CommPortDefImpl(0, parent);
  if (def != nullptr) def->load(reader);
  return def;
}

// Copies by writing the definition to memory and reading it back, which needs nothing but the
// COMMPortDef interface and lets the copy have its own parent.
COMMPortDef* newCOMMPortCopy(COMMPortDef* def, COMMPortDefParent* parent) {
  if (def == nullptr) return nullptr;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return nullptr;
  {
    // save() puts its own record inside this outer one; on the way back, top opens the outer
    // record and load() the inner. The block ends the writer before the stream is rewound and
    // read.
    pStreamWriter w(stream.get(), kCommPortTag, kCommPortVersion);
    def->save(w);
  }
  stream->Seek(0);
  pStreamR top(static_cast<bStream*>(stream.get()));
  return CreateCOMMPort(top, parent);
}
