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
  if (size > INT32_MAX - 15) return emptyResult();
  const int32_t rounded = (size + 15) / 16 * 16;
  uint8_t* in = new (std::nothrow) uint8_t[rounded];
  uint8_t* out = new (std::nothrow) uint8_t[rounded];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = in != nullptr && out != nullptr && ctx != nullptr;
  if (ok) {
    std::memcpy(in, blob->Data(), static_cast<size_t>(size));
    std::memset(in + size, 0, static_cast<size_t>(rounded - size));
    const CipherSecrets& s = cipherSecrets();
    int len = 0;
    int tail = 0;
    ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, s.key, s.iv, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
         EVP_CipherUpdate(ctx, out, &len, in, rounded) == 1 &&
         EVP_CipherFinal_ex(ctx, out + len, &tail) == 1 && len + tail == rounded;
  }
  EVP_CIPHER_CTX_free(ctx);
  delete[] in;
  if (!ok) {
    delete[] out;
    return emptyResult();
  }
  Blob* result = new (std::nothrow) BlobSelfDel(out, rounded);
  if (result == nullptr) delete[] out;
  return result;
}

}  // namespace

Blob* aesEncryptBlob(Blob* blob) { return cbcBlob(blob, true); }

Blob* aesDecryptBlob(Blob* blob) { return cbcBlob(blob, false); }
