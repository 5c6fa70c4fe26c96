// MBResponse: the verdict on a reply to one of the standard functions 1 to
// 6, built on the stack by the manager that sent the request. The result
// stays the caller's and must outlive the verdict.
//
// Status: 0 the reply passed; 101 it failed a check; 2 to 5 the
// transaction itself failed (the result's state).
#pragma once

#include <cstdint>

#include "qvtoolslib/textutil.h"

class MBResult;

constexpr int32_t kMBResponseOk = 0;
constexpr int32_t kMBResponseFailed = 101;

class MBResponse {
 public:
  virtual ~MBResponse() = default;
  MBResponse(const MBResponse&) = delete;
  MBResponse& operator=(const MBResponse&) = delete;

  int32_t GetStatus() const { return status_; }
  bool IsOk() const { return status_ == kMBResponseOk; }
  const char* GetErrorText() const { return text_; }
  // The value of point index of a reply that passed; 0 otherwise and for
  // writes.
  virtual uint16_t GetValue(int32_t index) = 0;

 protected:
  // The common check for function code f; on a matching code, status 0.
  MBResponse(MBResult* result, int32_t functionCode);
  // Turns status 0 into a failure with "MB <function> <what>".
  void fail(const char* what);
  const char* functionName() const;

  const uint8_t* pdu_ = nullptr;
  int32_t pduLength_ = 0;
  int32_t function_ = 0;

 private:
  char text_[kFormat1KSize] = {};
  int32_t status_ = kMBResponseFailed;
};

// Functions 1 to 4 read one point: the byte count (PDU byte 1) must be what
// one point needs and the PDU must hold it.
class MBReadResponse : public MBResponse {
 protected:
  MBReadResponse(MBResult* result, int32_t functionCode, int32_t bytesPerPoint);
};

// Coils and discrete inputs: the value is the bit of the point (0 or 1).
class MBReadBitsResponse : public MBReadResponse {
 public:
  uint16_t GetValue(int32_t index) override;

 protected:
  MBReadBitsResponse(MBResult* result, int32_t functionCode) : MBReadResponse(result, functionCode, 1) {}
};

// Holding and input registers: the big-endian word of the point.
class MBReadRegsResponse : public MBReadResponse {
 public:
  uint16_t GetValue(int32_t index) override;

 protected:
  MBReadRegsResponse(MBResult* result, int32_t functionCode) : MBReadResponse(result, functionCode, 2) {}
};

class MBReadCoilRegResponse : public MBReadBitsResponse {
 public:
  explicit MBReadCoilRegResponse(MBResult* result) : MBReadBitsResponse(result, 1) {}
};

class MBReadDiscreteRegResponse : public MBReadBitsResponse {
 public:
  explicit MBReadDiscreteRegResponse(MBResult* result) : MBReadBitsResponse(result, 2) {}
};

class MBReadHoldingRegResponse : public MBReadRegsResponse {
 public:
  explicit MBReadHoldingRegResponse(MBResult* result) : MBReadRegsResponse(result, 3) {}
};

class MBReadInputRegResponse : public MBReadRegsResponse {
 public:
  explicit MBReadInputRegResponse(MBResult* result) : MBReadRegsResponse(result, 4) {}
};

// A single write is echoed: the register and the value written must come back.
class MBWriteResponse : public MBResponse {
 public:
  uint16_t GetValue(int32_t) override { return 0; }

 protected:
  MBWriteResponse(MBResult* result, int32_t functionCode, uint16_t reg, int16_t value);
};

class MBWriteCoilRegResponse : public MBWriteResponse {
 public:
  MBWriteCoilRegResponse(MBResult* result, uint16_t reg, int16_t value) : MBWriteResponse(result, 5, reg, value) {}
};

class MBWriteSingleRegResponse : public MBWriteResponse {
 public:
  MBWriteSingleRegResponse(MBResult* result, uint16_t reg, int16_t value)
      : MBWriteResponse(result, 6, reg, value) {}
};
