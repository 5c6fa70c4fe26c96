/*
 * Judges a reply to a standard Modbus function in two stages, both run during construction. The
 * base constructor checks the transaction, the PDU and the function code; the read or write
 * constructor then checks the remaining fields, but only when the base left status 0. Later
 * GetValue calls decode the same PDU in place.
 */
#include "runtime/commands/mbresponse.h"

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"

// status_ starts as kMBResponseFailed, so a branch that only writes a text leaves 101 behind.
MBResponse::MBResponse(MBResult* result, int32_t functionCode) : function_(functionCode) {
  if (result == nullptr) {
    status_ = kMBNotSent;
    format1K(text_, "MB %s Response Error: %s", functionName(), "no result");
    return;
  }
  if (result->GetState() != kMBComplete) {
    status_ = result->GetState();
    const char* why = result->GetErrorText();
    format1K(text_, "MB %s Response Error: %s", functionName(), why != nullptr ? why : "");
    return;
  }
  pdu_ = result->GetPdu();
  pduLength_ = pdu_ != nullptr && result->GetPduLength() > 0 ? result->GetPduLength() : 0;
  if (pduLength_ < 1) {
    format1K(text_, "MB %s Zero length response", functionName());
    return;
  }
  const uint8_t c = pdu_[0];
  if (c < 0x80) {
    if (c == functionCode)
      status_ = kMBResponseOk;
    else
      format1K(text_, "MB %s Wrong response function code=0x%x", functionName(), c);
    return;
  }
  // For function 3, 83 02 is worded with the name of exception 2; a lone 83 has no code to name.
  if (pduLength_ >= 2)
    format1K(text_, "MB %s Exception:%s", functionName(), modbusExceptionName(pdu_[1]));
  else
    format1K(text_, "MB %s Bad Response", functionName());
}

void MBResponse::fail(const char* what) {
  status_ = kMBResponseFailed;
  format1K(text_, "MB %s %s", functionName(), what);
}

const char* MBResponse::functionName() const { return modbusFunctionName(function_); }

MBReadResponse::MBReadResponse(MBResult* result, int32_t functionCode, int32_t bytesPerPoint)
    : MBResponse(result, functionCode) {
  if (!IsOk()) return;
  // A byte count other than one point's, or one the PDU does not hold,
  // would make the value of stray bytes.
  const MBReadReply reply = mbReadReply(static_cast<uint8_t>(function_), pdu_, pduLength_);
  if (!reply.ok() || reply.byteCount != bytesPerPoint) fail("invalid response length");
}

uint16_t MBReadBitsResponse::GetValue(int32_t index) {
  // IsOk is tested first because pdu_ can be null after a failure.
  if (!IsOk() || index < 0 || index / 8 >= pdu_[1]) return 0;
  // Bits count from the least significant: a data byte of 0x05 gives 1, 0, 1 for points 0 to 2.
  return static_cast<uint16_t>((pdu_[2 + index / 8] >> (index % 8)) & 1);
}

uint16_t MBReadRegsResponse::GetValue(int32_t index) {
  if (!IsOk() || index < 0 || index >= pdu_[1] / 2) return 0;
  return loadBE16(pdu_ + 2 + 2 * index);
}

// The echoed word is compared as signed: 0xFF00 matches a value of -256, which an unsigned
// comparison would reject.
MBWriteResponse::MBWriteResponse(MBResult* result, int32_t functionCode, uint16_t reg, int16_t value)
    : MBResponse(result, functionCode) {
  if (!IsOk()) return;
  const MBWriteReply reply = mbWriteReply(static_cast<uint8_t>(function_), pdu_, pduLength_);
  if (!reply.ok())
    fail("invalid response length");
  else if (reply.address != reg)
    fail("wrong register response");
  else if (static_cast<int16_t>(reply.value) != value)
    fail("wrong value response");
}
