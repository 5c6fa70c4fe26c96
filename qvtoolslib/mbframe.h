// Modbus/TCP frames: the request writer, the reply assembler, the Modbus
// RTU CRC-16 and the names of function and exception codes.
// Every multi-byte field of a Modbus/TCP frame is big-endian:
//   0 u16 transaction id, 2 u16 protocol id (0), 4 u16 length (unit + PDU),
//   6 u8 unit id, 7.. PDU.
#pragma once

#include <cstdint>

#include "qvtoolslib/recievebuffer.h"

constexpr int32_t kMBFrameSize = 512;
constexpr int32_t kMBHeaderSize = 7;
// The largest request PDU: a whole request frame fits in 512 bytes.
constexpr int32_t kMBMaxPdu = kMBFrameSize - kMBHeaderSize;
// The largest reply length field whose frame fits the frame store.
constexpr int32_t kMBMaxLengthField = kMBMaxPdu + 1;

// A request frame as kept by its sender.
struct MBFrameBuffer {
  uint8_t frame[kMBFrameSize] = {};
  int32_t count = 0;  // bytes of the frame; 0 until one is written
};

// Writes a request frame into out. A PDU longer than 505 bytes (or a
// negative length) writes nothing, leaves the count 0 and returns false.
bool writeModbusRequest(MBFrameBuffer& out, uint16_t transactionId, uint8_t unitId,
                        const uint8_t* pdu, int32_t pduLength);

// Assembles one Modbus/TCP reply from a byte stream.
class ModbusRecieveBuffer : public FrameAssembler {
 public:
  ModbusRecieveBuffer();
  // The copy takes the frame bytes, the count and the state.
  ModbusRecieveBuffer(const ModbusRecieveBuffer& other);
  ModbusRecieveBuffer& operator=(const ModbusRecieveBuffer& other);

  // Accessors over the held frame.
  const uint8_t* Frame() const { return frame_; }
  uint16_t TransactionId() const;
  uint8_t UnitId() const { return frame_[6]; }
  uint16_t LengthField() const;
  const uint8_t* Pdu() const { return frame_ + kMBHeaderSize; }
  // Length field - 1; a header that announces no unit byte has no PDU (0).
  int32_t PduLength() const;

 private:
  uint8_t store_[kMBFrameSize];
};

// Running CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR).
// On an RTU line the value goes out low byte first, after the frame.
class ModbusCrc {
 public:
  ModbusCrc() = default;
  void Update(const uint8_t* bytes, int32_t n);
  // Adds one byte; returns the new high byte.
  uint8_t UpdateByte(uint8_t b);
  uint16_t Value() const { return static_cast<uint16_t>((hi_ << 8) | lo_); }

 private:
  uint8_t hi_ = 0xFF;
  uint8_t lo_ = 0xFF;
};

// The RTU frame of a request into out: the address, the PDU and the CRC-16
// of both, low byte first. The CRC goes only when the whole frame stays
// within `limit` bytes; a frame too long for its line goes without it and
// the line refuses it. A null PDU or a negative length is an empty PDU; out
// holds length + 3 bytes. Returns the bytes written.
int32_t writeRtuFrame(uint8_t* out, int32_t limit, uint8_t address, const uint8_t* pdu, int32_t length);
// True when a frame of at least 2 bytes ends with the CRC-16 of the bytes
// before (for 2 bytes, that of none: 0xFF 0xFF).
bool rtuCrcMatches(const uint8_t* frame, int32_t length);

// Constant texts for Modbus exception and function codes (taken unsigned).
const char* modbusExceptionName(int32_t code);
const char* modbusFunctionName(int32_t code);

// Big-endian stores into a request frame under construction; the frame's
// length is left alone. Request-frame objects of the transports derive from
// this and keep their bytes behind the first field.
struct MBRegWriter {
  uint8_t* bytes = nullptr;
  void putRegByte(uint8_t value, int32_t index) { bytes[index] = value; }
  void putRegU16(uint16_t value, int32_t index) {
    bytes[index] = static_cast<uint8_t>(value >> 8);
    bytes[index + 1] = static_cast<uint8_t>(value & 0xFF);
  }
  void putRegS16(int16_t value, int32_t index) { putRegU16(static_cast<uint16_t>(value), index); }
};
