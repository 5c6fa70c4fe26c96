// Modbus messages: the request PDU of each standard function and the reader
// of its reply. A PDU is the function code and its fields, every 16-bit
// field big-endian; the framing (TCP header or RTU address and CRC) goes
// around it elsewhere (mbframe.h).
#pragma once

#include <cstdint>
#include <vector>

enum MBFunctionCode : uint8_t {
  kMBReadCoils = 1,
  kMBReadDiscreteInputs = 2,
  kMBReadHoldingRegs = 3,
  kMBReadInputRegs = 4,
  kMBWriteSingleCoil = 5,
  kMBWriteSingleReg = 6,
  kMBWriteMultipleCoils = 15,
  kMBWriteMultipleRegs = 16,
};

// An exception reply carries its function code with this bit set.
constexpr uint8_t kMBExceptionBit = 0x80;
// A single coil is switched on by 0xFF00 and off by 0x0000.
constexpr uint16_t kMBCoilOn = 0xFF00;
constexpr uint16_t kMBCoilOff = 0x0000;

using MBPdu = std::vector<uint8_t>;

// Functions 1 to 4: start address and quantity.
MBPdu mbReadRequest(uint8_t function, uint16_t start, uint16_t quantity);
// Functions 5 and 6: the address and the 16 bits that go out (for a coil,
// kMBCoilOn or kMBCoilOff).
MBPdu mbWriteSingleRequest(uint8_t function, uint16_t address, uint16_t value);
// Function 16 over whole registers.
MBPdu mbWriteRegistersRequest(uint16_t start, const uint16_t* values, int32_t count);
// Functions 15 and 16 with their data as it goes out: start, quantity, the
// byte count and the bytes. The quantity is the caller's (bits for 15,
// registers for 16; some boot loaders count bytes). More than 255 data
// bytes do not fit the byte count: the PDU is then empty.
MBPdu mbWriteMultipleRequest(uint8_t function, uint16_t start, uint16_t quantity, const uint8_t* data,
                             int32_t byteCount);

// What a reply PDU is.
enum class MBReplyStatus : int32_t {
  kOk = 0,
  kEmpty,          // no bytes at all
  kException,      // the function code with the exception bit, and a code
  kWrongFunction,  // the reply of another function
  kShort,          // fewer bytes than its fields or its byte count announce
  kBadByteCount,   // a byte count no read can have (0, or odd for registers)
};

// The reply to a read (functions 1 to 4). The byte count and data are
// filled in whenever the bytes are there, also for a reply that fails a
// check other than an exception. data points into the PDU read, which must
// outlive the reply.
struct MBReadReply {
  MBReplyStatus status = MBReplyStatus::kEmpty;
  uint8_t exceptionCode = 0;  // of an exception reply; else 0
  int32_t byteCount = 0;      // as the reply gives it
  const uint8_t* data = nullptr;
  int32_t dataLength = 0;  // the data bytes there, at most the byte count

  bool ok() const { return status == MBReplyStatus::kOk; }
  // Whole registers among the data bytes, and register i (0 outside).
  int32_t registerCount() const { return dataLength / 2; }
  uint16_t reg(int32_t i) const;
  // Bit i of coils or inputs, the first in the low bit (0 outside).
  int32_t bit(int32_t i) const;
};
MBReadReply mbReadReply(uint8_t function, const uint8_t* pdu, int32_t length);

// The reply to a write (functions 5, 6, 15, 16): the address and the value
// (5, 6: the echo) or the quantity written (15, 16), filled in whenever the
// five bytes are there, whatever the status.
struct MBWriteReply {
  MBReplyStatus status = MBReplyStatus::kEmpty;
  uint8_t exceptionCode = 0;
  uint16_t address = 0;
  uint16_t value = 0;

  bool ok() const { return status == MBReplyStatus::kOk; }
};
MBWriteReply mbWriteReply(uint8_t function, const uint8_t* pdu, int32_t length);

// The exception code of a PDU that is an exception reply to any function
// (at least two bytes, the exception bit set); -1 for any other PDU.
int32_t mbExceptionOf(const uint8_t* pdu, int32_t length);

// The code the programs show for a reply its reader did not pass: its
// second byte, which is the code of an exception reply (0 for a reply of
// fewer than two bytes).
int32_t mbRefusalCode(const uint8_t* pdu, int32_t length);
