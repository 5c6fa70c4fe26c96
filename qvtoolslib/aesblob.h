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
  // One piece of a message decrypted piece by piece, from `in` into `out`:
  // chain is the cipher block just before the piece, null for the first,
  // so the pieces run in turn give the bytes of one run over the whole
  // message. n a positive multiple of 16.
  bool DecryptPiece(const uint8_t* in, uint8_t* out, int32_t n, const uint8_t* chain);
  // The same for encryption: chain is the last cipher block written before
  // the piece (in may equal out).
  bool EncryptPiece(const uint8_t* in, uint8_t* out, int32_t n, const uint8_t* chain);

 private:
  Blob* copyAndRun(const uint8_t* data, int32_t n, bool encrypt);

  std::mutex encryptLock_;
  std::mutex decryptLock_;
  evp_cipher_ctx_st* encrypt_;
  evp_cipher_ctx_st* decrypt_;
};

// n rounded up to the cipher's 16-byte blocks; -1 past the largest size.
int32_t aesRoundedSize(int32_t n);
// Where the cipher reads n bytes at data from: data itself when they are
// whole blocks, else their copy in room (aesRoundedSize(n) bytes),
// zero-filled to the blocks.
const uint8_t* aesBlockSource(const uint8_t* data, int32_t n, uint8_t* room);

// A message decrypted as its bytes arrive, so that little of it is left
// once the last byte came: the plaintext equals AesCbcCipher::Decrypt of
// all of it. Arrived takes the bytes [from, to) of a message of length
// bytes (from 0 starts one); Take gives the whole plaintext (the caller
// owns it), finishing what is left, or decrypting all of it when the bytes
// did not arrive as told.
class AesCbcArrivals {
 public:
  explicit AesCbcArrivals(AesCbcCipher& cipher) : cipher_(cipher) {}
  ~AesCbcArrivals() { delete[] plain_; }
  AesCbcArrivals(const AesCbcArrivals&) = delete;
  AesCbcArrivals& operator=(const AesCbcArrivals&) = delete;

  void Arrived(const uint8_t* bytes, int32_t from, int32_t to, int32_t length);
  Blob* Take(const uint8_t* bytes, int32_t length);
  // Drops a message that will not complete.
  void Forget();
  // The message's plaintext so far: its first Decrypted() bytes at Plain()
  // (null and 0 when none is kept).
  const uint8_t* Plain() const { return plain_; }
  int32_t Decrypted() const { return plain_ != nullptr ? done_ : 0; }

 private:
  bool runTo(const uint8_t* bytes, int32_t to);

  AesCbcCipher& cipher_;
  uint8_t* plain_ = nullptr;
  const uint8_t* bytes_ = nullptr;  // where the message's bytes lie
  int32_t length_ = 0;
  int32_t seen_ = 0;  // bytes told so far
  int32_t done_ = 0;  // bytes decrypted (whole blocks)
};
