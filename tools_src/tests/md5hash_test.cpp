/*
 * Compares MD5 digests with published vectors, as hex text and as raw bytes, and checks that equal
 * input gives equal digests and that null input is hashed as an empty string. The caller owns the
 * hash object that newMD5Hash returns.
 */
#include "qvtoolslib/md5hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct Md5Case {
  const char* text;
  const char* hex;
};

// The test suite of RFC 1321.
const Md5Case kRfcCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Hash, RfcVectorsAsTextAndBytes) {
  for (const Md5Case& c : kRfcCases) {
    std::unique_ptr<Hash> h(newMD5Hash(c.text));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Size(), 16);
    EXPECT_STREQ(h->Text(), c.hex) << c.text;
    // The bytes agree with the text, high nibble first.
    char rebuilt[33];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The last one lands at index 32, which is why the array has 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(rebuilt + 2 * i, 3, "%02x", h->Data()[i]);
    EXPECT_STREQ(rebuilt, c.hex);
    // The text is kept: a second call gives the same pointer.
    EXPECT_EQ(h->Text(), h->Text());
  }
}

TEST(MD5Hash, SameTextSameDigestAndNullIsEmpty) {
  std::unique_ptr<Hash> a(newMD5Hash("salt+password"));
  std::unique_ptr<Hash> b(newMD5Hash("salt+password"));
  // The two hashes are separate objects, so their contents are compared, not their pointers.
  EXPECT_EQ(0, std::memcmp(a->Data(), b->Data(), 16));
  EXPECT_STREQ(a->Text(), b->Text());
  std::unique_ptr<Hash> n(newMD5Hash(nullptr));
  EXPECT_STREQ(n->Text(), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
