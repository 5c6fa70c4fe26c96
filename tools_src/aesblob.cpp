/*
 * Encrypts and decrypts bytes with AES-128 in CBC mode, zero-filling up to whole 16-byte blocks
 * instead of using cipher padding. The blob functions set up a context for one call, while
 * AesCbcCipher keeps one ready for each direction behind its own lock. AesCbcArrivals uses that
 * cipher to decrypt a message while its bytes are still coming in: Arrived must be told of the
 * stretches in order, and Take hands over the plain text or decrypts the whole message afresh.
 */
#include "qvtoolslib/aesblob.h"

#include <openssl/evp.h>

#include <cstring>
#include <new>

#include "qvtoolslib/toolsettings.h"

namespace {

struct CipherSecrets {
  unsigned char key[16];
  unsigned char iv[16];
};

// Writes the low byte of a word first whatever the host's byte order: 0x01020304 comes out as 04
// 03 02 01.
void putWords(const uint32_t (&words)[4], unsigned char* out) {
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) out[4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
  }
}

// The built-in key and vector are only defaults of the settings; they are
// read once and never written anywhere.
const CipherSecrets& cipherSecrets() {
  static const CipherSecrets secrets = [] {
    static const uint32_t kKeyWords[4] = {0x5A17C3E9u, 0x0B6D4F21u, 0x93E8A7D2u, 0x4C1F6B85u};
    static const uint32_t kIvWords[4] = {0xD3A5610Fu, 0x27B94E8Cu, 0x6F02C1B7u, 0x8E4D3A96u};
    unsigned char defKey[16];
    unsigned char defIv[16];
    putWords(kKeyWords, defKey);
    putWords(kIvWords, defIv);
    CipherSecrets s;
    readToolSettingBytes("Cipher", "Key", defKey, s.key, 16);
    readToolSettingBytes("Cipher", "IV", defIv, s.iv, 16);
    std::memset(defKey, 0, sizeof defKey);
    return s;
  }();
  return secrets;
}

Blob* emptyResult() { return new (std::nothrow) BlobSelfDel(nullptr, 0); }

// Runs the cipher over the zero-filled, rounded copy of the blob.
Blob* cbcBlob(Blob* blob, bool encrypt) {
  if (blob == nullptr || blob->Size() <= 0 || blob->Data() == nullptr) return emptyResult();
  const int32_t size = blob->Size();
  const int32_t rounded = aesRoundedSize(size);
  if (rounded < 0) return emptyResult();
  uint8_t* out = new (std::nothrow) uint8_t[rounded];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = out != nullptr && ctx != nullptr;
  if (ok) {
    // A ragged input has been copied into out and is ciphered in place; a whole one is read
    // straight from the blob.
    const uint8_t* in = aesBlockSource(blob->Data(), size, out);
    const CipherSecrets& s = cipherSecrets();
    int len = 0;
    int tail = 0;
    // With padding left on, encrypting would write an extra 16 bytes past the end of out, and
    // decrypting would look for padding that is not there.
    ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, s.key, s.iv, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
         EVP_CipherUpdate(ctx, out, &len, in, rounded) == 1 &&
         EVP_CipherFinal_ex(ctx, out + len, &tail) == 1 && len + tail == rounded;
  }
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    delete[] out;
    return emptyResult();
  }
  // From here the blob owns out. If no blob could be made, the buffer is freed and the caller gets
  // null, not an empty blob.
  Blob* result = new (std::nothrow) BlobSelfDel(out, rounded);
  if (result == nullptr) delete[] out;
  return result;
}

// Runs the context over n bytes from `in` into `out` (the same buffer or
// apart) from the fixed vector, or from the chaining block given: the key
// stays expanded, only the chaining starts again.
bool runFrom(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint8_t* out, int32_t n, const uint8_t* chain = nullptr) {
  // A context that newContext could not make arrives as null and is turned down here. In the call
  // below, the null cipher and key and the direction -1 keep what the context already has.
  if (ctx == nullptr || in == nullptr || out == nullptr || n <= 0 || n % 16 != 0) return false;
  int len = 0;
  int tail = 0;
  // The context copies the vector as it starts, before out is written.
  return EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, chain != nullptr ? chain : cipherSecrets().iv, -1) == 1 &&
         EVP_CipherUpdate(ctx, out, &len, in, n) == 1 && EVP_CipherFinal_ex(ctx, out + len, &tail) == 1 &&
         len + tail == n;
}

bool runInPlace(EVP_CIPHER_CTX* ctx, uint8_t* data, int32_t n) { return runFrom(ctx, data, data, n); }

EVP_CIPHER_CTX* newContext(bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const CipherSecrets& s = cipherSecrets();
  if (ctx != nullptr && (EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, s.key, s.iv, encrypt ? 1 : 0) != 1 ||
                         EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)) {
    EVP_CIPHER_CTX_free(ctx);
    ctx = nullptr;
  }
  return ctx;
}

}  // namespace

int32_t aesRoundedSize(int32_t n) {
  // The upper limit keeps n + 15 from overflowing. 20 gives 35 / 16 * 16 = 32, while 32 stays 32.
  if (n < 0 || n > INT32_MAX - 15) return -1;
  return (n + 15) / 16 * 16;
}

// Room must hold the rounded size, and n must already have passed aesRoundedSize. For 20 bytes, 20
// are copied and 12 zeroes follow; decrypting later returns all 32, as the length before filling
// is not kept.
const uint8_t* aesBlockSource(const uint8_t* data, int32_t n, uint8_t* room) {
  const int32_t rounded = aesRoundedSize(n);
  if (rounded == n) return data;
  std::memcpy(room, data, static_cast<size_t>(n));
  std::memset(room + n, 0, static_cast<size_t>(rounded - n));
  return room;
}

AesCbcCipher::AesCbcCipher() : encrypt_(newContext(true)), decrypt_(newContext(false)) {}

AesCbcCipher::~AesCbcCipher() {
  EVP_CIPHER_CTX_free(encrypt_);
  EVP_CIPHER_CTX_free(decrypt_);
}

bool AesCbcCipher::EncryptInPlace(uint8_t* data, int32_t n) {
  std::lock_guard<std::mutex> hold(encryptLock_);
  return runInPlace(encrypt_, data, n);
}

bool AesCbcCipher::DecryptInPlace(uint8_t* data, int32_t n) {
  std::lock_guard<std::mutex> hold(decryptLock_);
  return runInPlace(decrypt_, data, n);
}

// Whole blocks run from the caller's bytes straight into the result; only
// a ragged end is copied and zero-filled first.
Blob* AesCbcCipher::copyAndRun(const uint8_t* data, int32_t n, bool encrypt) {
  const int32_t rounded = aesRoundedSize(n);
  if (data == nullptr || n <= 0 || rounded < 0) return emptyResult();
  uint8_t* bytes = new (std::nothrow) uint8_t[rounded];
  if (bytes == nullptr) return emptyResult();
  const uint8_t* from = aesBlockSource(data, n, bytes);
  bool ok;
  // The lock covers the whole run, since restarting the chain and ciphering both change the shared
  // context. An encryption and a decryption can still go on side by side.
  if (encrypt) {
    std::lock_guard<std::mutex> hold(encryptLock_);
    ok = runFrom(encrypt_, from, bytes, rounded);
  } else {
    std::lock_guard<std::mutex> hold(decryptLock_);
    ok = runFrom(decrypt_, from, bytes, rounded);
  }
  if (!ok) {
    delete[] bytes;
    return emptyResult();
  }
  Blob* result = new (std::nothrow) BlobSelfDel(bytes, rounded);
  if (result == nullptr) delete[] bytes;
  return result;
}

Blob* AesCbcCipher::Encrypt(const uint8_t* data, int32_t n) { return copyAndRun(data, n, true); }

// To carry on inside a message, chain must be the 16 encrypted bytes just before in; null starts
// from the fixed vector.
bool AesCbcCipher::DecryptPiece(const uint8_t* in, uint8_t* out, int32_t n, const uint8_t* chain) {
  std::lock_guard<std::mutex> hold(decryptLock_);
  return runFrom(decrypt_, in, out, n, chain);
}

Blob* AesCbcCipher::Decrypt(const uint8_t* data, int32_t n) { return copyAndRun(data, n, false); }

bool AesCbcCipher::EncryptPiece(const uint8_t* in, uint8_t* out, int32_t n, const uint8_t* chain) {
  std::lock_guard<std::mutex> hold(encryptLock_);
  return runFrom(encrypt_, in, out, n, chain);
}

Blob* aesEncryptBlob(Blob* blob) { return cbcBlob(blob, true); }

Blob* aesDecryptBlob(Blob* blob) { return cbcBlob(blob, false); }

void AesCbcArrivals::Forget() {
  delete[] plain_;
  plain_ = nullptr;
  bytes_ = nullptr;
  length_ = seen_ = done_ = 0;
}

// Whole blocks up to `to`, from where the last run stopped.
bool AesCbcArrivals::runTo(const uint8_t* bytes, int32_t to) {
  // With 32 bytes done and to at 70, end is 64: 32 bytes are decrypted, chained from encrypted
  // bytes 16 to 31, and the last 6 wait. The chain is read from the caller's buffer, so the
  // encrypted bytes must stay unchanged until Take.
  const int32_t end = to / 16 * 16;
  if (end <= done_) return true;
  const uint8_t* chain = done_ > 0 ? bytes + done_ - 16 : nullptr;
  if (!cipher_.DecryptPiece(bytes + done_, plain_ + done_, end - done_, chain)) return false;
  done_ = end;
  return true;
}

void AesCbcArrivals::Arrived(const uint8_t* bytes, int32_t from, int32_t to, int32_t length) {
  // A stretch from 0 starts a new message and drops a half-done one. If no buffer can be had,
  // plain_ stays null, later stretches fall out at the check below, and Take decrypts everything
  // at once.
  if (from == 0) {
    Forget();
    // A ragged message is zero-filled as a whole at the end.
    if (bytes == nullptr || length <= 0 || length % 16 != 0) return;
    plain_ = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
    if (plain_ == nullptr) return;
    bytes_ = bytes;
    length_ = length;
  }
  // Bytes told out of turn, or of another message: Take starts over.
  if (plain_ == nullptr || bytes != bytes_ || length != length_ || from != seen_ || to < from || to > length) {
    Forget();
    return;
  }
  seen_ = to;
  if (!runTo(bytes, to)) Forget();
}

Blob* AesCbcArrivals::Take(const uint8_t* bytes, int32_t length) {
  Blob* result = nullptr;
  if (plain_ != nullptr && bytes == bytes_ && length == length_ && runTo(bytes, length)) {
    result = new (std::nothrow) BlobSelfDel(plain_, length);
    // The blob now owns the buffer; clearing the pointer keeps Forget from freeing it.
    if (result != nullptr) plain_ = nullptr;
  }
  Forget();
  return result != nullptr ? result : cipher_.Decrypt(bytes, length);
}
