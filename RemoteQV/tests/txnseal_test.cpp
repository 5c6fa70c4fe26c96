// A request sealed from where its payload lies, whole or piece by piece as
// the socket sends it, against its envelope filled in and encrypted in one
// run by the cipher every peer uses.
#include "RemoteQV/txnseal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(bStreamPlus* s, int32_t n) { return std::vector<uint8_t>(s->Data(), s->Data() + n); }

TEST(TxnSeal, ARequestSealedInPiecesIsItsEnvelopeEncryptedWhole) {
  AesCbcCipher cipher;
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  TransactionHeader header;
  header.id = 4321;
  for (int32_t n : {0, 1, 15, 16, 17, 255, 256, 257, 5000, 70000}) {
    std::vector<uint8_t> payload(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) payload[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 13 + 5);
    RequestPlain plain;
    const int32_t framed = frameRequest(stream.get(), header, payload.data(), n, plain);
    ASSERT_GT(framed, 0) << n;
    ASSERT_EQ(framed % 16, 0) << n;
    EXPECT_EQ(header.checksum, static_cast<int32_t>(payloadChecksum(payload.data(), n))) << n;
    // The payload's offset: after the envelope's header, the container
    // child and the payload child's header and count.
    const int32_t at = 12 + 16 + 256 + 16;
    std::vector<uint8_t> expected = bytesOf(stream.get(), framed);
    if (n > 0) std::memcpy(expected.data() + at, payload.data(), static_cast<size_t>(n));
    ASSERT_TRUE(cipher.EncryptInPlace(expected.data(), framed)) << n;
    const std::vector<uint8_t> framing = bytesOf(stream.get(), framed);
    // Cuts: none, the payload's first and last whole blocks, inside them.
    const int32_t lo = (at + 15) / 16 * 16;
    const int32_t hi = (at + n) / 16 * 16;
    for (int32_t cut : {framed, lo, hi, lo + 16, (lo + hi) / 32 * 16, framed - 16}) {
      if (cut <= 0 || cut > framed) continue;
      std::memcpy(stream->Data(), framing.data(), static_cast<size_t>(framed));
      ASSERT_TRUE(encryptRequest(cipher, plain, stream->Data(), 0, cut)) << n << " cut " << cut;
      if (cut < framed) {
        ASSERT_TRUE(encryptRequest(cipher, plain, stream->Data(), cut, framed - cut)) << n << " cut " << cut;
      }
      EXPECT_EQ(bytesOf(stream.get(), framed), expected) << n << " cut " << cut;
    }
  }
}

TEST(TxnSeal, SealingAtOnceGivesTheSealedLength) {
  AesCbcCipher cipher;
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  TransactionHeader header;
  const std::vector<uint8_t> payload(1000, 0x5a);
  const char* error = nullptr;
  const int32_t sealed = sealRequest(cipher, stream.get(), header, payload.data(), 1000, error);
  EXPECT_EQ(sealed, (300 + 1000 + 15) / 16 * 16);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(sealRequest(cipher, nullptr, header, payload.data(), 1000, error), 0);
  EXPECT_STREQ(error, kTxnOutOfMemory);
}

}  // namespace
