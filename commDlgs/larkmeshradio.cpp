/*
 * Carries out the coordinator's table and status operations as Modbus register reads and writes
 * over a qvNet. readMappings brings the table into table_, which the slot searches and mapDevice
 * work on, so it has to run before them; sendMapping and radioStatus call it themselves. A failed
 * request leaves its text in error_, and a later success does not clear it, so the text counts
 * only right after a failure.
 */
#include "commDlgs/larkmeshradio.h"

#include <memory>

#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"
#include "runtime/qvnet.h"

namespace {

// The last slot, 39, has its pair in registers 177 and 178, its state in 277 and its radio's own
// register at 40012.
constexpr int32_t kTableStart = 99;
constexpr int32_t kStateStart = 199;
constexpr int32_t kRadioRegister = 1012;
constexpr int32_t kRadioStride = 1000;

// The result belongs to the caller and may be null, which both users check before looking at its
// state.
std::unique_ptr<MBResult> radioRequest(qvNet* net, const std::vector<uint8_t>& pdu) {
  return std::unique_ptr<MBResult>(
      qvNet::Request(net, LarkMeshRadio::kCoordinatorAddress, pdu.data(), static_cast<int32_t>(pdu.size()), true, 0));
}

const char* resultText(MBResult* r) { return r != nullptr ? r->GetErrorText() : "No result"; }

}  // namespace

LarkMeshRadio::LarkMeshRadio(qvNet* net, uint16_t mac) : net_(net), mac_(mac) {}

LarkMeshRadio::~LarkMeshRadio() {
  if (net_ != nullptr) net_->Close();
}

// Checks the transport first, then an exception reply, then the register count; out is replaced
// only once all three have passed.
bool LarkMeshRadio::readRegisters(int32_t start, int32_t count, std::vector<uint16_t>& out, const char* what) {
  const MBPdu pdu = mbReadRequest(kMBReadHoldingRegs, static_cast<uint16_t>(start), static_cast<uint16_t>(count));
  std::unique_ptr<MBResult> r = radioRequest(net_, pdu);
  if (r == nullptr || r->GetState() != kMBComplete) {
    formatToBuffer(error_, kErrorSize, "%s %s", resultText(r.get()), what);
    return false;
  }
  const uint8_t* p = r->GetPdu();
  const int32_t n = r->GetPduLength();
  const MBReadReply reply = mbReadReply(kMBReadHoldingRegs, p, n);
  // A useful reply has at least four bytes: function code, byte count and one register. In an
  // exception reply the second byte is the code.
  if (p == nullptr || reply.status == MBReplyStatus::kException || n <= 3) {
    formatToBuffer(error_, kErrorSize, "ExceptionCode %d %s", p != nullptr && n > 1 ? p[1] : 0, what);
    return false;
  }
  // A reply with fewer registers than asked for is no answer to this read.
  if (reply.registerCount() < count) {
    formatToBuffer(error_, kErrorSize, "Short reply (%d bytes) %s", n, what);
    return false;
  }
  out.clear();
  for (int32_t i = 0; i < count; ++i) out.push_back(reply.reg(i));
  return true;
}

bool LarkMeshRadio::readMappings() {
  // Emptied first, so a failed read leaves no mappings from an earlier one.
  table_.clear();
  std::vector<uint16_t> regs;
  if (!readRegisters(kTableStart, 2 * kSlotCount, regs, "Reading Lark Mesh Wireless Coord Mappings")) return false;
  // Slot 3, for example, comes from regs[6] and regs[7], which are registers 105 and 106.
  for (int32_t s = 0; s < kSlotCount; ++s) table_.push_back({regs[2 * s], regs[2 * s + 1]});
  return true;
}

bool LarkMeshRadio::writeMapping(int32_t address, uint16_t mac, int32_t slot) {
  const uint16_t entry[] = {static_cast<uint16_t>(address), mac};
  const MBPdu pdu = mbWriteRegistersRequest(static_cast<uint16_t>(kTableStart + 2 * slot), entry, 2);
  std::unique_ptr<MBResult> r = radioRequest(net_, pdu);
  if (r == nullptr || r->GetState() != kMBComplete) {
    formatToBuffer(error_, kErrorSize, "%s Writing Lark Mesh Wireless Mapping %d", resultText(r.get()), slot);
    return false;
  }
  const uint8_t* p = r->GetPdu();
  const int32_t n = r->GetPduLength();
  const MBWriteReply reply = mbWriteReply(kMBWriteMultipleRegs, p, n);
  // A full write reply has five bytes: function code, start register and register count.
  if (p == nullptr || reply.status == MBReplyStatus::kException || n <= 4) {
    formatToBuffer(error_, kErrorSize, "ExceptionCode:%d Writing Lark Mesh Wireless Mapping %d",
                   p != nullptr && n > 1 ? p[1] : 0, slot);
    return false;
  }
  const int32_t written = reply.value;
  if (written != 2) {
    formatToBuffer(error_, kErrorSize, "Wrong number of registers:%d, Writing Lark Mesh Wireless Mapping %d", written,
                   slot);
    return false;
  }
  return true;
}

// Gives -1 also while table_ is empty, that is, before a successful read.
int32_t LarkMeshRadio::slotOfAddress(int32_t address) const {
  for (size_t s = 0; s < table_.size(); ++s)
    if (table_[s].address == address) return static_cast<int32_t>(s);
  return -1;
}

int32_t LarkMeshRadio::slotOfMac(uint16_t mac) const {
  for (size_t s = 0; s < table_.size(); ++s)
    if (table_[s].mac == mac) return static_cast<int32_t>(s);
  return -1;
}

// Only the MAC decides: a slot with MAC 0 is free even if an address is still in it.
int32_t LarkMeshRadio::freeSlot() const { return slotOfMac(0); }

bool LarkMeshRadio::mapDevice(int32_t address) {
  const int32_t held = slotOfAddress(address);
  if (held >= 0) {
    if (table_[held].mac == mac_) return true;
    return writeMapping(address, mac_, held);
  }
  const int32_t free = freeSlot();
  if (free < 0) {
    formatToBuffer(error_, kErrorSize,
                   "Can't find a free Coordinator Mapping Slot for \ndev(%02d) mac(%04X). Try clearing it first.",
                   address, static_cast<unsigned>(mac_));
    return false;
  }
  if (!writeMapping(address, mac_, free)) return false;
  // Keeps the table in step with the coordinator; otherwise the next new device of the same
  // sendMapping would take this slot again.
  table_[free] = {static_cast<uint16_t>(address), mac_};
  return true;
}

bool LarkMeshRadio::sendMapping(const std::vector<int32_t>& addresses) {
  // One read serves all addresses. If a later device fails, the mappings written before it stay in
  // the coordinator.
  if (!readMappings()) return false;
  for (int32_t a : addresses)
    if (!mapDevice(a)) return false;
  return true;
}

bool LarkMeshRadio::clearMappings() {
  for (int32_t s = 0; s < kSlotCount; ++s)
    if (!writeMapping(0, 0, s)) return false;
  return true;
}

// Asks in up to three steps and stops at the first that settles the status. For a radio in slot 2
// the reads start at 99, 203 and 3012.
int32_t LarkMeshRadio::radioStatus() {
  if (!readMappings()) return 0;
  const int32_t slot = slotOfMac(mac_);
  if (slot < 0) return 1;
  std::vector<uint16_t> state;
  if (!readRegisters(kStateStart + 2 * slot, 2, state, "Reading Lark Mesh Wireless Radio Status")) return 0;
  if (state[0] == 1) return 3;
  if (state[0] != 2) return 2;
  std::vector<uint16_t> own;
  // The value read is not used; that the radio answers at all makes the difference between 4 and
  // 2.
  return readRegisters(kRadioRegister + kRadioStride * slot, 1, own, "Reading Lark Mesh Wireless Radio") ? 4 : 2;
}
