// Blob: a block of bytes with its length, the currency of records, packed
// data, name lists, cipher results and file contents.
#pragma once

#include <cstdint>

#include "qvtoolslib/countedptr.h"

class Blob {
 public:
  virtual ~Blob() = default;
  virtual uint8_t* Data() = 0;
  virtual int32_t Size() = 0;
};

// Owns a buffer of a size fixed at construction; contents start uninitialised.
class BlobImpl : public Blob {
 public:
  explicit BlobImpl(int32_t n);
  ~BlobImpl() override;
  BlobImpl(const BlobImpl&) = delete;
  BlobImpl& operator=(const BlobImpl&) = delete;
  uint8_t* Data() override { return data_; }
  int32_t Size() override { return size_; }

 private:
  uint8_t* data_;
  int32_t size_;
};

// A non-owning view over a caller's bytes; the caller keeps them alive.
class BlobRef : public Blob {
 public:
  BlobRef(const void* data, int32_t n) : data_(static_cast<uint8_t*>(const_cast<void*>(data))), size_(n) {}
  uint8_t* Data() override { return data_; }
  int32_t Size() override { return size_; }

 private:
  uint8_t* data_;
  int32_t size_;
};

// n uninitialised bytes (n < 0 counts as 0); null when memory is short.
Blob* newBlobImpl(int32_t n);
// A copy of another blob's bytes.
Blob* newBlobImplCopy(Blob* blob);
// A copy of n bytes.
Blob* newBlobImplCopy(const void* data, int32_t n);

// Register values of Modbus replies (big-endian 16-bit words).
uint8_t ReadByteAt(const uint8_t* buffer, int offset);
int16_t ReadBEInt16At(const uint8_t* buffer, int offset);
uint16_t ReadBEUInt16At(const uint8_t* buffer, int offset);
// value * factor rounded half away from zero, saturated to 16 bits; not-a-number gives 0.
int16_t scaleToInt16(float value, float factor);
float unscaleFromInt(float factor, int32_t raw);
