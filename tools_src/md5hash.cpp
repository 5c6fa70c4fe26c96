/*
 * Takes the MD5 digest of a C string once, at construction, through OpenSSL, and keeps it for
 * reading as bytes or as hex text.
 */
#include "qvtoolslib/md5hash.h"

#include <openssl/evp.h>

#include <cstring>
#include <new>

namespace {

const char kHexDigits[] = "0123456789abcdef";
const char kErrorText[] = " *** Error *** ";

class MD5HashImpl : public Hash {
 public:
  explicit MD5HashImpl(const char* text) {
    // A null text is hashed as zero bytes.
    if (!compute(text, text != nullptr ? std::strlen(text) : 0)) {
      std::memset(digest_, 0, sizeof digest_);
      std::memcpy(text_, kErrorText, sizeof kErrorText);
    }
  }
  int Size() override { return 16; }
  const uint8_t* Data() override { return digest_; }
  // The hex form is made on the first call: an empty text_ means not yet made, and the error text
  // put there on failure is returned as it is. A byte 0x3F gives "3f", high digit first.
  const char* Text() override {
    if (text_[0] == 0) {
      for (int i = 0; i < 16; ++i) {
        text_[2 * i] = kHexDigits[digest_[i] >> 4];
        text_[2 * i + 1] = kHexDigits[digest_[i] & 0x0F];
      }
      text_[32] = 0;
    }
    return text_;
  }

 private:
  // Failure of the crypto library leaves a zero digest and the error text.
  bool compute(const char* text, size_t n) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr) return false;
    unsigned int len = 0;
    bool ok = EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1 &&
              EVP_DigestUpdate(ctx, n > 0 ? text : "", n) == 1 &&
              EVP_DigestFinal_ex(ctx, digest_, &len) == 1 && len == 16;
    EVP_MD_CTX_free(ctx);
    return ok;
  }

  uint8_t digest_[16] = {};
  char text_[33] = {};
};

}  // namespace

Hash* newMD5Hash(const char* text) { return new (std::nothrow) MD5HashImpl(text); }
