/*
 * Checks the scrambled container by encoding known payloads, reading the raw bytes and decoding
 * them again. The header takes 16 bytes: signature, little-endian length at 8, key at 12, an
 * unchecked byte at 13 and a CRC at 14. The payload follows, XORed with the key, and non-zero
 * filler brings the total to a multiple of 256. The error tests damage copies of one good
 * container, so each case starts from bytes known to decode.
 */
#include "qvtoolslib/scrambled.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace ScrambledContainer;

namespace {

std::vector<uint8_t> payloadOf(int n) {
  std::vector<uint8_t> p(static_cast<size_t>(n));
  // The factor 7 is odd, so values repeat only after 256 bytes and a shifted payload shows. For
  // example, i = 37 gives 262, stored as 6.
  for (int i = 0; i < n; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
  return p;
}

struct Encoded {
  std::unique_ptr<uint8_t[]> bytes;
  int32_t size = 0;
};

Encoded encode(const std::vector<uint8_t>& p) {
  Encoded e;
  e.bytes.reset(Encode(p.data(), static_cast<int32_t>(p.size()), &e.size));
  return e;
}

int32_t decodeError(const uint8_t* c, int32_t size) {
  // Starting from -5 shows that Decode sets the error on every path tried and sets the length to 0
  // on failure.
  int32_t len = -5, err = -5;
  std::unique_ptr<uint8_t[]> out(Decode(c, size, &len, &err));
  EXPECT_EQ(out != nullptr, err == kOk);
  if (err != kOk) {
    EXPECT_EQ(len, 0);
  }
  return err;
}

}  // namespace

TEST(ScrambledContainer, SizesRoundTripAndLayout) {
  struct Case { int n; int32_t total; };
  // The total is 16 + n rounded up to 256: 240 fills one unit exactly, 241 needs 257 bytes and so
  // takes 512, and 1000 needs 1016 and takes 1024.
  for (Case c : {Case{1, 256}, Case{128, 256}, Case{240, 256}, Case{241, 512}, Case{1000, 1024}}) {
    auto p = payloadOf(c.n);
    Encoded e = encode(p);
    ASSERT_NE(e.bytes, nullptr);
    EXPECT_EQ(e.size, c.total) << c.n;
    const uint8_t* b = e.bytes.get();
    uint8_t key = b[12];
    EXPECT_NE(key, 0);
    EXPECT_NE(b[13], 0);
    EXPECT_EQ(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24, c.n);
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(b[16 + i], p[static_cast<size_t>(i)] ^ key);
    for (int i = 16 + c.n; i < e.size; ++i) ASSERT_NE(b[i], 0) << "filler is never 0";
    int32_t len = 0, err = -1;
    std::unique_ptr<uint8_t[]> out(Decode(b, e.size, &len, &err));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(err, kOk);
    EXPECT_EQ(std::vector<uint8_t>(out.get(), out.get() + len), p);
  }
}

// Reference CRC-16/MODBUS, bit by bit from the polynomial 0x8005.
uint16_t referenceCrc(const uint8_t* p, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      // Bits enter lowest first and the register shifts right, so the polynomial is used
      // bit-reversed, as 0xA001.
      bool in = ((p[i] >> bit) & 1) != 0;
      bool low = (crc & 1) != 0;
      crc = static_cast<uint16_t>(crc >> 1);
      if (in != low) crc ^= 0xA001;
    }
  }
  return crc;
}

TEST(ScrambledContainer, CheckIsModbusCrcOfScrambledBytes) {
  const uint8_t check[] = "123456789";
  // The well-known check value for these nine digits proves the reference before it judges Encode.
  // The terminator is left out of the count.
  ASSERT_EQ(referenceCrc(check, 9), 0x4B37);
  auto p = payloadOf(77);
  Encoded e = encode(p);
  const uint8_t* b = e.bytes.get();
  EXPECT_EQ(b[14] | b[15] << 8, referenceCrc(b + 16, 77));
}

TEST(ScrambledContainer, DecodeErrors) {
  auto p = payloadOf(100);
  Encoded e = encode(p);
  uint8_t* b = e.bytes.get();
  EXPECT_EQ(decodeError(b, e.size), kOk);

  // Byte 13 and the filler are not checked.
  std::vector<uint8_t> c(b, b + e.size);
  c[13] ^= 0x55;
  c[200] ^= 0x55;
  EXPECT_EQ(decodeError(c.data(), e.size), kOk);
  // Any payload byte: check value mismatch.
  for (int i : {16, 60, 115}) {
    std::vector<uint8_t> d(b, b + e.size);
    d[static_cast<size_t>(i)] ^= 1;
    EXPECT_EQ(decodeError(d.data(), e.size), kBadCheck) << i;
  }
  std::vector<uint8_t> crc(b, b + e.size);
  crc[15] ^= 1;
  EXPECT_EQ(decodeError(crc.data(), e.size), kBadCheck);
  // Signature bytes and the key.
  for (int i : {0, 7, 12}) {
    std::vector<uint8_t> d(b, b + e.size);
    d[static_cast<size_t>(i)] ^= 0x20;
    EXPECT_EQ(decodeError(d.data(), e.size), kBadSignature) << i;
  }
  // Lengths: a size smaller than 16 + n, negative and zero lengths, short buffers.
  EXPECT_EQ(decodeError(b, 16 + 99), kBadLength);
  // Only header and payload must be there; the filler may be cut off.
  EXPECT_EQ(decodeError(b, 16 + 100), kOk);
  for (int32_t n : {0, -1, INT32_MIN, INT32_MAX}) {
    std::vector<uint8_t> d(b, b + e.size);
    // The cast to unsigned makes the shifts of negative lengths yield their plain bytes, lowest
    // first.
    for (int i = 0; i < 4; ++i) d[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
    EXPECT_EQ(decodeError(d.data(), e.size), kBadLength) << n;
  }
  EXPECT_EQ(decodeError(b, 15), kBadLength);
  EXPECT_EQ(decodeError(nullptr, 256), kBadLength);
}

TEST(ScrambledContainer, EmptyPayloadIsRejectedOnDecode) {
  int32_t total = 0;
  std::unique_ptr<uint8_t[]> c(Encode(nullptr, 0, &total));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(total, 256);
  EXPECT_EQ(decodeError(c.get(), total), kBadLength);
  EXPECT_EQ(Encode(nullptr, -1, &total), nullptr);
  // Adding the header to this length would pass the 32-bit range.
  EXPECT_EQ(containerSize(INT32_MAX), -1);
}

TEST(ScrambledContainer, ThreadsEncodeIndependently) {
  auto p = payloadOf(128);
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed; the sums are read after the
  // joins.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        Encoded e = encode(p);
        int32_t len = 0, err = -1;
        std::unique_ptr<uint8_t[]> out(Decode(e.bytes.get(), e.size, &len, &err));
        if (out && std::vector<uint8_t>(out.get(), out.get() + len) == p) ++ok[static_cast<size_t>(t)];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 200);
  // Keys vary between containers made within the same second.
  std::set<int> keys;
  for (int i = 0; i < 64; ++i) keys.insert(encode(p).bytes[12]);
  EXPECT_GT(keys.size(), 8u);
}
