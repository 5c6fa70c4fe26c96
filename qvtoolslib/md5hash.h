// MD5 digest of a text (RFC 1321), as 16 bytes and as lower-case hex text.
#pragma once

#include <cstdint>

class Hash {
 public:
  virtual ~Hash() = default;
  virtual int Size() = 0;
  virtual const uint8_t* Data() = 0;
  // The digest as 32 lower-case hexadecimal digits, or " *** Error *** "
  // when the digest could not be computed.
  virtual const char* Text() = 0;
};

// The digest of the text's bytes up to its terminating zero (a null text is
// the empty text). Null only when memory runs out.
Hash* newMD5Hash(const char* text);
