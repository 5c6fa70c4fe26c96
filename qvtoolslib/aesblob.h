// AES-128-CBC cipher of blobs, as the remote-controller transaction layer
// and its peers speak it: no padding scheme, the last block zero-filled.
#pragma once

#include <cstdint>

#include "qvtoolslib/blob.h"

// A blob that owns an array block (or none, size 0).
class BlobSelfDel : public Blob {
 public:
  BlobSelfDel(uint8_t* data, int32_t size) : data_(data), size_(size) {}
  ~BlobSelfDel() override { delete[] data_; }
  BlobSelfDel(const BlobSelfDel&) = delete;
  BlobSelfDel& operator=(const BlobSelfDel&) = delete;
  uint8_t* Data() override { return data_; }
  int32_t Size() override { return size_; }

 private:
  uint8_t* data_;
  int32_t size_;
};

// The blob's bytes, zero-filled to a multiple of 16, encrypted from the
// fixed vector. Null or empty in gives an empty result. The key and vector
// are the settings Key and IV (32 hex digits each) of the key Cipher, whose
// defaults are the bytes every peer uses. The caller owns the result.
Blob* aesEncryptBlob(Blob* blob);
// The reverse: the plaintext keeps the rounded size (trailing zeros stay).
Blob* aesDecryptBlob(Blob* blob);
