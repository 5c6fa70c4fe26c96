/*
 * Builds Modbus request PDUs and takes reply PDUs apart. The builders append big-endian fields;
 * those that carry data return an empty PDU when its size does not fit a one-byte count. The reply
 * readers first pass through headOf, which sorts out empty, exception and foreign replies, and
 * then read their own fields. The data pointer of MBReadReply leads into the caller's bytes, which
 * must outlive it.
 */
#include "qvtoolslib/mbmessage.h"

#include <algorithm>

#include "qvtoolslib/bytes.h"

namespace {

// The largest byte count a one-byte field carries.
constexpr int32_t kMaxByteCount = 0xFF;
// Function code, address and value (or quantity).
constexpr int32_t kWriteReplyLength = 5;

void put16(MBPdu& pdu, uint16_t value) {
  pdu.push_back(static_cast<uint8_t>(value >> 8));
  pdu.push_back(static_cast<uint8_t>(value & 0xFF));
}

bool isRegisterRead(uint8_t function) { return function == kMBReadHoldingRegs || function == kMBReadInputRegs; }

// The verdict on the function code byte; kOk when the reply is the
// function's own and long enough to read further.
MBReplyStatus headOf(uint8_t function, const uint8_t* pdu, int32_t length, uint8_t& exceptionCode) {
  exceptionCode = 0;
  if (pdu == nullptr || length <= 0) return MBReplyStatus::kEmpty;
  // Tested before the function code, since the exception bit changes that byte and the reply would
  // pass for kWrongFunction.
  if ((pdu[0] & kMBExceptionBit) != 0) {
    if (length < 2) return MBReplyStatus::kShort;
    exceptionCode = pdu[1];
    return MBReplyStatus::kException;
  }
  return pdu[0] == function ? MBReplyStatus::kOk : MBReplyStatus::kWrongFunction;
}

}  // namespace

MBPdu mbReadRequest(uint8_t function, uint16_t start, uint16_t quantity) {
  MBPdu pdu{function};
  put16(pdu, start);
  put16(pdu, quantity);
  return pdu;
}

MBPdu mbWriteSingleRequest(uint8_t function, uint16_t address, uint16_t value) {
  MBPdu pdu{function};
  put16(pdu, address);
  put16(pdu, value);
  return pdu;
}

MBPdu mbWriteRegistersRequest(uint16_t start, const uint16_t* values, int32_t count) {
  // A register takes two bytes, so 127 registers (254) pass and 128 (256) are refused.
  if (count < 0 || 2 * count > kMaxByteCount || (values == nullptr && count > 0)) return {};
  MBPdu pdu{kMBWriteMultipleRegs};
  put16(pdu, start);
  put16(pdu, static_cast<uint16_t>(count));
  pdu.push_back(static_cast<uint8_t>(2 * count));
  for (int32_t i = 0; i < count; ++i) put16(pdu, values[i]);
  return pdu;
}

// quantity is sent as given and not checked against byteCount; the caller must keep them in step,
// as with 10 coils in 2 bytes.
MBPdu mbWriteMultipleRequest(uint8_t function, uint16_t start, uint16_t quantity, const uint8_t* data,
                             int32_t byteCount) {
  if (byteCount < 0 || byteCount > kMaxByteCount || (data == nullptr && byteCount > 0)) return {};
  MBPdu pdu{function};
  put16(pdu, start);
  put16(pdu, quantity);
  pdu.push_back(static_cast<uint8_t>(byteCount));
  pdu.insert(pdu.end(), data, data + byteCount);
  return pdu;
}

uint16_t MBReadReply::reg(int32_t i) const {
  return i >= 0 && i < registerCount() ? loadBE16(data + 2 * i) : 0;
}

// Lowest bit first: bit 10 is bit 2 of data[1]. The test for i >= 0 is needed because -1 / 8 is 0
// and would pass the length test.
int32_t MBReadReply::bit(int32_t i) const { return i >= 0 && i / 8 < dataLength ? (data[i / 8] >> (i % 8)) & 1 : 0; }

// A caller that shows what came may show the data of a failed reply.
MBReadReply mbReadReply(uint8_t function, const uint8_t* pdu, int32_t length) {
  MBReadReply r;
  r.status = headOf(function, pdu, length, r.exceptionCode);
  if (r.status == MBReplyStatus::kEmpty || r.status == MBReplyStatus::kException) return r;
  if (length < 2) {
    r.status = MBReplyStatus::kShort;
    return r;
  }
  r.byteCount = pdu[1];
  r.data = pdu + 2;
  // Limited to what arrived: byteCount 4 in a 5-byte reply leaves 3, which ends as kShort below.
  r.dataLength = std::min(r.byteCount, length - 2);
  if (r.status != MBReplyStatus::kOk) return r;
  // Judged before the length, so an odd register byte count is kBadByteCount even in a cut reply.
  if (r.byteCount == 0 || (isRegisterRead(function) && r.byteCount % 2 != 0))
    r.status = MBReplyStatus::kBadByteCount;
  else if (r.dataLength < r.byteCount)
    r.status = MBReplyStatus::kShort;
  return r;
}

MBWriteReply mbWriteReply(uint8_t function, const uint8_t* pdu, int32_t length) {
  MBWriteReply r;
  r.status = headOf(function, pdu, length, r.exceptionCode);
  if (r.status == MBReplyStatus::kEmpty) return r;
  if (length < kWriteReplyLength) {
    // An exception reply is normally 2 bytes long, so being under 5 must not turn it into kShort.
    if (r.status != MBReplyStatus::kException) r.status = MBReplyStatus::kShort;
    return r;
  }
  // The echoed fields are only reported; comparing them with the request is left to the caller.
  r.address = loadBE16(pdu + 1);
  r.value = loadBE16(pdu + 3);
  return r;
}

int32_t mbExceptionOf(const uint8_t* pdu, int32_t length) {
  // -1 means no exception, as 0 could be a received code.
  if (pdu == nullptr || length < 2 || (pdu[0] & kMBExceptionBit) == 0) return -1;
  return pdu[1];
}

// Does not look at the exception bit, so the caller must already know that the reply is a refusal.
int32_t mbRefusalCode(const uint8_t* pdu, int32_t length) { return pdu != nullptr && length >= 2 ? pdu[1] : 0; }
