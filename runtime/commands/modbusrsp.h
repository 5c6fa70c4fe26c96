// ModbusRsp: the verdict on a reply to a controller command (function code
// 70): byte 0 is 0x46 for a good reply and 0xC6 for an exception, byte 1 is
// the reply code, the rest is the reply data.
#pragma once

#include <cstdint>

class ModbusRsp {
 public:
  virtual ~ModbusRsp() = default;
  virtual bool IsOk() = 0;
  // Empty for a good reply; at most 255 characters.
  virtual const char* GetErrorText() = 0;
  virtual uint8_t GetCode() = 0;
  // The data bytes after the two header bytes; they point into the PDU
  // that was checked, which must outlive the verdict.
  virtual int32_t GetLength() = 0;
  virtual const uint8_t* GetData() = 0;
};

// A new verdict on a reply PDU (null is read as an empty PDU).
ModbusRsp* newModbusRsp(const uint8_t* pdu, int32_t length);
