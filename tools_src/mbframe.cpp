#include "qvtoolslib/mbframe.h"

#include <cstdio>
#include <cstring>

bool writeModbusRequest(MBFrameBuffer& out, uint16_t transactionId, uint8_t unitId,
                        const uint8_t* pdu, int32_t pduLength) {
  out.count = 0;
  if (pduLength < 0 || pduLength > kMBMaxPdu) return false;
  uint8_t* f = out.frame;
  f[0] = static_cast<uint8_t>(transactionId >> 8);
  f[1] = static_cast<uint8_t>(transactionId & 0xFF);
  f[2] = 0;
  f[3] = 0;
  const int32_t length = pduLength + 1;
  f[4] = static_cast<uint8_t>(length >> 8);
  f[5] = static_cast<uint8_t>(length & 0xFF);
  f[6] = unitId;
  if (pduLength > 0) std::memcpy(f + kMBHeaderSize, pdu, static_cast<size_t>(pduLength));
  out.count = pduLength + kMBHeaderSize;
  return true;
}

ModbusRecieveBuffer::ModbusRecieveBuffer() {
  errorText_[0] = '\0';
  std::memset(frame_, 0, sizeof frame_);
}

ModbusRecieveBuffer::ModbusRecieveBuffer(const ModbusRecieveBuffer& other) {
  errorText_[0] = '\0';
  *this = other;
}

ModbusRecieveBuffer& ModbusRecieveBuffer::operator=(const ModbusRecieveBuffer& other) {
  if (this == &other) return *this;
  std::memcpy(frame_, other.frame_, sizeof frame_);
  count_ = other.count_;
  state_ = other.state_;
  return *this;
}

void ModbusRecieveBuffer::Reset() {
  state_ = kRecieveEmpty;
  count_ = 0;
}

int32_t ModbusRecieveBuffer::BytesWanted() {
  switch (state_) {
    case kRecieveEmpty: return kMBHeaderSize;
    case kRecieveHeader: return kMBHeaderSize - count_;
    case kRecieveBody: return LengthField() + 6 - count_;
    default: return 0;
  }
}

bool ModbusRecieveBuffer::Add(int32_t n) {
  if (state_ == kRecieveComplete) {
    std::snprintf(errorText_, sizeof errorText_, "Attempt to add data to completed buffer.");
    return false;
  }
  if (state_ < kRecieveEmpty || state_ > kRecieveComplete) {
    std::snprintf(errorText_, sizeof errorText_, "Undefined buffer state.");
    return false;
  }
  // The caller stored n bytes at WritePosition; more than wanted would
  // already lie past the frame in progress.
  if (n < 0 || n > BytesWanted()) {
    std::snprintf(errorText_, sizeof errorText_, "Receive count %d out of range.", n);
    return false;
  }
  if (state_ == kRecieveBody) {
    count_ += n;
    if (count_ == LengthField() + 6) state_ = kRecieveComplete;
    return true;
  }
  count_ = state_ == kRecieveEmpty ? n : count_ + n;
  if (count_ == kMBHeaderSize) return checkHeader();
  state_ = kRecieveHeader;
  return true;
}

bool ModbusRecieveBuffer::checkHeader() {
  if (frame_[2] != 0 || frame_[3] != 0) {
    std::snprintf(errorText_, sizeof errorText_, "Bad Modbus header start word.");
    return false;
  }
  const int32_t length = LengthField();
  // A length above 506 would carry the frame past the 512-byte store.
  if (length > kMBMaxLengthField) {
    std::snprintf(errorText_, sizeof errorText_, "Bad Modbus header length=%d", length);
    return false;
  }
  state_ = length > 1 ? kRecieveBody : kRecieveComplete;
  return true;
}

uint16_t ModbusRecieveBuffer::TransactionId() const {
  return static_cast<uint16_t>((frame_[0] << 8) | frame_[1]);
}

uint16_t ModbusRecieveBuffer::LengthField() const {
  return static_cast<uint16_t>((frame_[4] << 8) | frame_[5]);
}

int32_t ModbusRecieveBuffer::PduLength() const {
  const int32_t n = LengthField() - 1;
  return n > 0 ? n : 0;
}
