// AES-128-CBC cipher of blobs, as the remote-controller transaction layer
// and its peers speak it: no padding scheme, the last block zero-filled.
#pragma once

#include <cstdint>
#include <mutex>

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

struct evp_cipher_ctx_st;

// One connection's cipher: the same bytes as aesEncryptBlob and
// aesDecryptBlob, with its two library contexts made once (the key
// expanded once) and every message run in place. Each direction may be
// used from its own thread.
class AesCbcCipher {
 public:
  AesCbcCipher();
  ~AesCbcCipher();
  AesCbcCipher(const AesCbcCipher&) = delete;
  AesCbcCipher& operator=(const AesCbcCipher&) = delete;

  // n a positive multiple of 16; false when n is not or the library fails.
  bool EncryptInPlace(uint8_t* data, int32_t n);
  bool DecryptInPlace(uint8_t* data, int32_t n);
  // As aesEncryptBlob and aesDecryptBlob of n bytes (the caller owns the
  // result; empty for none or on a failure).
  Blob* Encrypt(const uint8_t* data, int32_t n);
  Blob* Decrypt(const uint8_t* data, int32_t n);

 private:
  Blob* copyAndRun(const uint8_t* data, int32_t n, bool encrypt);

  std::mutex encryptLock_;
  std::mutex decryptLock_;
  evp_cipher_ctx_st* encrypt_;
  evp_cipher_ctx_st* decrypt_;
};

// n rounded up to the cipher's 16-byte blocks; -1 past the largest size.
int32_t aesRoundedSize(int32_t n);
