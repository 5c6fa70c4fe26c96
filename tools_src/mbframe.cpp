/*
 * Writes Modbus TCP request frames and tells FrameAssembler how to recognise received ones.
 * kModbusFormat hands the assembler the header size, a header check and a function that derives
 * the body length from the header. ModbusRecieveBuffer supplies the storage for the bytes and
 * reads header fields out of it.
 */
#include "qvtoolslib/mbframe.h"

#include <cstdio>
#include <cstring>

bool writeModbusRequest(MBFrameBuffer& out, uint16_t transactionId, uint8_t unitId,
                        const uint8_t* pdu, int32_t pduLength) {
  // Cleared first, so that a refused request leaves no old frame to send.
  out.count = 0;
  if (pduLength < 0 || pduLength > kMBMaxPdu) return false;
  uint8_t* f = out.frame;
  f[0] = static_cast<uint8_t>(transactionId >> 8);
  f[1] = static_cast<uint8_t>(transactionId & 0xFF);
  f[2] = 0;
  f[3] = 0;
  // Counts the unit byte as well as the PDU: 5 PDU bytes give length 6, stored as 0 and 6.
  const int32_t length = pduLength + 1;
  f[4] = static_cast<uint8_t>(length >> 8);
  f[5] = static_cast<uint8_t>(length & 0xFF);
  f[6] = unitId;
  // pdu may be null when pduLength is 0.
  if (pduLength > 0) std::memcpy(f + kMBHeaderSize, pdu, static_cast<size_t>(pduLength));
  out.count = pduLength + kMBHeaderSize;
  return true;
}

namespace {

// High byte first: bytes 1 and 2 give 258.
uint16_t lengthField(const uint8_t* header) { return static_cast<uint16_t>((header[4] << 8) | header[5]); }

bool checkModbusHeader(const uint8_t* header, char* text, size_t size) {
  // Bytes 2 and 3 are the protocol identifier, which is 0 for Modbus.
  if (header[2] != 0 || header[3] != 0) {
    std::snprintf(text, size, "Bad Modbus header start word.");
    return false;
  }
  // A length above 506 would carry the frame past the 512-byte store.
  const int32_t length = lengthField(header);
  if (length > kMBMaxLengthField) {
    std::snprintf(text, size, "Bad Modbus header length=%d", length);
    return false;
  }
  return true;
}

// The length field counts the unit byte, which lies in the header; a
// length of 0 or 1 completes the frame with the header alone.
int32_t modbusBodyLength(const uint8_t* header) {
  const int32_t length = lengthField(header);
  return length > 1 ? length - 1 : 0;
}

constexpr FrameFormat kModbusFormat = {kMBHeaderSize, checkModbusHeader, modbusBodyLength};

}  // namespace

ModbusRecieveBuffer::ModbusRecieveBuffer() : FrameAssembler(kModbusFormat) {
  // Zeroed so that the header fields read as 0 before bytes arrive.
  std::memset(store_, 0, sizeof store_);
  frame_ = store_;
}

ModbusRecieveBuffer::ModbusRecieveBuffer(const ModbusRecieveBuffer& other) : FrameAssembler(other) {
  std::memcpy(store_, other.store_, sizeof store_);
  // frame_ must point at this object's own store, or the copy would read the other's bytes.
  frame_ = store_;
}

ModbusRecieveBuffer& ModbusRecieveBuffer::operator=(const ModbusRecieveBuffer& other) {
  if (this == &other) return *this;
  FrameAssembler::operator=(other);
  std::memcpy(store_, other.store_, sizeof store_);
  return *this;
}

uint16_t ModbusRecieveBuffer::TransactionId() const {
  return static_cast<uint16_t>((frame_[0] << 8) | frame_[1]);
}

uint16_t ModbusRecieveBuffer::LengthField() const { return lengthField(frame_); }

int32_t ModbusRecieveBuffer::PduLength() const {
  // A length field of 0 would give -1, hence the floor at 0.
  const int32_t n = LengthField() - 1;
  return n > 0 ? n : 0;
}
