// The in-system programming commands of the devices' boot loader.
#include "runtime/devisp.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands.h"
#include "runtime/qvnet.h"

namespace {

// Drives a device's boot loader through one request and reply at a time, building the Modbus
// writes here and leaving the command-mode entry to the shared command code. The variant fixed at
// construction decides how the loader is entered, what a page's start field means and whether a
// bank is selected before the end. The caller enters ISP mode, erases, sends pages and then ends
// programming; the object does not check that order. Failures are formatted into one buffer that
// the caller's pointer is set to.
constexpr int32_t kCommandRegister = 0x0010;
constexpr int32_t kBankRegister = 0x0021;
constexpr int32_t kEnterIsp = 0x007F;
constexpr int32_t kErase = 0x003F;
constexpr int32_t kEraseAlt = 0x001F;
constexpr int32_t kEndOfProgramming = 0x0001;
constexpr int32_t kCommandTimeoutMs = 100;
constexpr int32_t kPageTimeoutMs = 500;
constexpr int32_t kPageSize = 128;
// A page write's start field is 16 bits.
constexpr int32_t kPageStartTop = 0x10000;
// The boot loader wants a moment between the two ISP-mode writes.
constexpr int kIspSettleMs = 100;

bool knownVariant(int32_t mode) {
  return mode == kIspPlainRegisterMode || mode == kIspRegisterMode || mode == kIspCommandMode;
}

// What a page write sends as its start: the page number in command mode,
// the byte address in the register variants.
int32_t ispPageStart(int32_t mode, int32_t address) {
  // Address 0x10080 is page 65664 / 128 = 513 in command mode; the division drops any offset
  // inside a page.
  return mode == kIspCommandMode ? address / kPageSize : address;
}

bool allErased(const uint8_t* page, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (page[i] != 0xFF) return false;
  }
  return true;
}

class DevISPintfImpl : public DevISPintf {
 public:
  // The unit address is one byte on the line, so only the low 8 bits of address are kept.
  DevISPintfImpl(int32_t mode, qvNet* net, int32_t address)
      : mode_(mode), net_(net), address_(static_cast<uint8_t>(address)) {}

  bool SetIspMode(const char** errorText) override;
  bool EraseFlash(const char** errorText) override {
    if (!known()) return refuse(errorText);
    return answer(writeCommand("EraseFlash", kErase), errorText);
  }
  bool EraseFlashAlt(const char** errorText) override {
    if (!known()) return refuse(errorText);
    return answer(writeCommand("EraseFlash", kEraseAlt), errorText);
  }
  bool SendProgPage(const uint8_t* page, int32_t address, int32_t length, const char** errorText) override;
  bool SetIspEOF(const char** errorText) override;

 private:
  using Result = std::unique_ptr<MBResult>;
  // replyPduLength: the reply's PDU length where the request tells it (0: not known).
  Result request(const std::vector<uint8_t>& pdu, int32_t timeoutMs, int32_t replyPduLength = 0) {
    // The unique_ptr takes ownership of the returned result, so each request frees its own.
    return Result(qvNet::Request(net_, address_, pdu.data(), static_cast<int32_t>(pdu.size()), true, timeoutMs,
                                 replyPduLength));
  }
  static bool completed(const Result& r) { return r && r->GetState() == kMBComplete; }
  // A null result means there is no object to ask for a text, hence the fixed one.
  static const char* failureText(const Result& r) { return r ? r->GetErrorText() : "No response"; }
  static MBPdu writeRegisterPdu(int32_t reg, int32_t value) {
    return mbWriteSingleRequest(kMBWriteSingleReg, static_cast<uint16_t>(reg), static_cast<uint16_t>(value));
  }
  bool writeCommand(const char* name, int32_t value);
  // Passes ok through and leaves the caller's pointer alone on success. On failure it points into
  // this object, so the text lasts only until the next failure overwrites it or the object is
  // deleted.
  bool answer(bool ok, const char** errorText) {
    if (!ok && errorText != nullptr) *errorText = errorText_;
    return ok;
  }
  bool known() const { return knownVariant(mode_); }
  // A variant this interface does not know sends nothing: guessing one
  // would put a device's boot loader into a state nobody asked for.
  bool refuse(const char** errorText) {
    std::snprintf(errorText_, sizeof errorText_, "Unknown ISP interface variant %d", static_cast<int>(mode_));
    return answer(false, errorText);
  }

  const int32_t mode_;
  qvNet* const net_;
  const uint8_t address_;
  char errorText_[512] = {};
};

// Fails in two distinct ways: the transaction did not complete, or it completed with a reply that
// does not confirm the write. The second reports the device's exception code.
bool DevISPintfImpl::writeCommand(const char* name, int32_t value) {
  const Result r = request(writeRegisterPdu(kCommandRegister, value), kCommandTimeoutMs);
  if (!completed(r)) {
    std::snprintf(errorText_, sizeof errorText_, "%s Error:%s", name, failureText(r));
    return false;
  }
  if (!mbWriteReply(kMBWriteSingleReg, r->GetPdu(), r->GetPduLength()).ok()) {
    std::snprintf(errorText_, sizeof errorText_, "%s Exception code:%d", name,
                  mbRefusalCode(r->GetPdu(), r->GetPduLength()));
    return false;
  }
  return true;
}

bool DevISPintfImpl::SetIspMode(const char** errorText) {
  if (!known()) return refuse(errorText);
  if (mode_ != kIspCommandMode) {
    // The result is dropped on purpose: only the second, identical write below decides whether the
    // loader was entered.
    request(writeRegisterPdu(kCommandRegister, kEnterIsp), kCommandTimeoutMs);  // wakes the loader; unchecked
    std::this_thread::sleep_for(std::chrono::milliseconds(kIspSettleMs));
    return answer(writeCommand("SetIspMode", kEnterIsp), errorText);
  }
  QVReply reply;
  // A completed exchange is not yet success: the reply must also carry the accepted code.
  // reply.rsp is read only in the kOk case; the other cases take their text from the reply or its
  // result.
  switch (cmdSetISPMode(net_, address_, kCommandTimeoutMs, reply).status) {
    case QVReplyStatus::kOk:
      if (reply.rsp->GetCode() == static_cast<uint8_t>(QVReplyCode::kAccepted)) return true;
      std::snprintf(errorText_, sizeof errorText_, "SetIspMode Not acknowledged, rsp code=(%02X)",
                    reply.rsp->GetCode());
      break;
    case QVReplyStatus::kInvalid:
      std::snprintf(errorText_, sizeof errorText_, "SetIspMode response error:%s", reply.Text());
      break;
    default:
      std::snprintf(errorText_, sizeof errorText_, "%s Error:%s", "SetIspMode", failureText(reply.result));
      break;
  }
  return answer(false, errorText);
}

bool DevISPintfImpl::SendProgPage(const uint8_t* page, int32_t address, int32_t length, const char** errorText) {
  if (!known()) return refuse(errorText);
  if (length < 1) return true;
  if (page == nullptr) {
    std::snprintf(errorText_, sizeof errorText_, "SendProgPage Error:no page data");
    return answer(false, errorText);
  }
  // Erased flash already reads 0xFF, so such a page needs no write. This test comes before the
  // length and address checks, so a blank page beyond the loader's reach also answers true.
  if (allErased(page, length)) return true;
  if (length > kPageSize) {  // more than a page does not fit the one-byte byte count of every device
    std::snprintf(errorText_, sizeof errorText_, "SendProgPage Error:page of %d bytes too long", length);
    return answer(false, errorText);
  }
  const int32_t start = ispPageStart(mode_, address);
  // Must pass before start is cut to 16 bits: in a register variant address 0x10000 would
  // otherwise become 0 and overwrite the first page.
  if (!ispPageAddressable(mode_, address)) {
    std::snprintf(errorText_, sizeof errorText_, "SendProgPage Error:page address 0x%X out of range", address);
    return answer(false, errorText);
  }
  // The boot loader counts its page in bytes, not registers.
  const MBPdu pdu = mbWriteMultipleRequest(kMBWriteMultipleRegs, static_cast<uint16_t>(start),
                                           static_cast<uint16_t>(length), page, length);
  const Result r = request(pdu, kPageTimeoutMs);
  if (!completed(r)) {
    std::snprintf(errorText_, sizeof errorText_, "SendProgPage Error:%s", failureText(r));
    return answer(false, errorText);
  }
  const MBWriteReply reply = mbWriteReply(kMBWriteMultipleRegs, r->GetPdu(), r->GetPduLength());
  if (!reply.ok()) {
    std::snprintf(errorText_, sizeof errorText_, "SendProgPage Error: ExceptionCode:%d",
                  mbRefusalCode(r->GetPdu(), r->GetPduLength()));
    return answer(false, errorText);
  }
  // The reply must echo the count as it was sent, in bytes: a full page is confirmed by 128, not
  // by 64 registers.
  if (reply.value != length) {
    std::snprintf(errorText_, sizeof errorText_, "SendProgPage Bad Response");
    return answer(false, errorText);
  }
  return true;
}

bool DevISPintfImpl::SetIspEOF(const char** errorText) {
  if (!known()) return refuse(errorText);
  // The bank write has to precede the end command; if it does not complete, programming is not
  // ended and the caller gets the bank step's text.
  if (mode_ == kIspRegisterMode) {
    const Result r = request(writeRegisterPdu(kBankRegister, 1), kCommandTimeoutMs);
    if (!completed(r)) {
      std::snprintf(errorText_, sizeof errorText_, "%s Error:%s", "SetIspMemorybank1", failureText(r));
      return answer(false, errorText);
    }
  }
  return answer(writeCommand("SetIspEOF", kEndOfProgramming), errorText);
}

}  // namespace

DevISPintf* CreateDevISPintf(int32_t mode, qvNet* net, int32_t address) {
  return new DevISPintfImpl(mode, net, address);
}

// Multiplies the 65536 values of the start field by what one of them names: 128 bytes in command
// mode, 8388608 in all, or a single byte in the register variants.
int64_t ispReachBytes(int32_t mode) {
  if (!knownVariant(mode)) return 0;
  return mode == kIspCommandMode ? int64_t{kPageStartTop} * kPageSize : kPageStartTop;
}

// Tests the start address only, not the page's length. In command mode the last address accepted
// is 0x7FFFFF, in page 65535; an unknown variant has a reach of 0, so no address passes.
bool ispPageAddressable(int32_t mode, int32_t address) { return address >= 0 && address < ispReachBytes(mode); }
