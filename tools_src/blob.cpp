/*
 * Makes blobs that own their bytes, reads big-endian numbers from byte buffers and converts scaled
 * values to and from integers.
 */
#include "qvtoolslib/blob.h"

#include <cmath>

#include <cstring>
#include <new>

BlobImpl::BlobImpl(int32_t n) : data_(new uint8_t[n > 0 ? n : 0]), size_(n > 0 ? n : 0) {}

BlobImpl::~BlobImpl() { delete[] data_; }

Blob* newBlobImpl(int32_t n) { return new (std::nothrow) BlobImpl(n); }

Blob* newBlobImplCopy(const void* data, int32_t n) {
  Blob* b = newBlobImpl(n);
  // A zero or negative n gives a blob of size 0, and data is not read.
  if (b != nullptr && b->Size() > 0) std::memcpy(b->Data(), data, static_cast<size_t>(b->Size()));
  return b;
}

Blob* newBlobImplCopy(Blob* blob) { return newBlobImplCopy(blob->Data(), blob->Size()); }

uint8_t ReadByteAt(const uint8_t* buffer, int offset) { return buffer[offset]; }

int16_t ReadBEInt16At(const uint8_t* buffer, int offset) {
  return static_cast<int16_t>(ReadBEUInt16At(buffer, offset));
}

uint16_t ReadBEUInt16At(const uint8_t* buffer, int offset) {
  return static_cast<uint16_t>(buffer[offset] * 256 + buffer[offset + 1]);
}

int16_t scaleToInt16(float value, float factor) {
  float p = value * factor;
  if (std::isnan(p)) return 0;  // a missing value must not reach the integer conversion
  // The cast below cuts towards zero, so a half is added away from it first: 2.5 becomes 3 and
  // -2.5 becomes -3. The limits come before the cast, which is undefined out of range.
  double r = p > 0 ? static_cast<double>(p) + 0.5 : static_cast<double>(p) - 0.5;
  if (r >= 32767) return 32767;
  if (r <= -32768) return -32768;
  return static_cast<int16_t>(r);
}

float unscaleFromInt(float factor, int32_t raw) { return static_cast<float>(raw) / factor; }
