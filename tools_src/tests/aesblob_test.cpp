/*
 * Checks AES-CBC encryption and decryption through three routes that must agree byte for byte:
 * one-shot blob functions, a reusable cipher object, and decryption of a message as it arrives.
 * Fixed ciphertexts pin the one-shot encryption first. The later tests then take that encryption,
 * or the cipher's own whole-message decryption, as the reference for in-place, piecewise and
 * arriving data. Returned blobs are heap objects that each test owns through a unique_ptr. Sizes
 * round up to 16-byte blocks with zero fill, so expected plaintexts are padded with zeros before
 * they are compared.
 */
#include "qvtoolslib/aesblob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the bytes, so the result outlives the blob. The blob itself must not be null; one with
// null data and size 0 gives an empty vector.
std::vector<uint8_t> bytesOf(Blob* b) { return std::vector<uint8_t>(b->Data(), b->Data() + b->Size()); }

// Takes two digits at a time. The bound i + 1 drops an odd last digit, and std::stoi throws on a
// pair that holds no number.
std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Vectors made with the OpenSSL command line for the default key and vector:
// openssl enc -aes-128-cbc -nopad -K e9c3175a214f6d0bd2a7e893856b1f4c
//   -iv 0f61a5d38c4eb927b7c1026f963a4d8e
TEST(AesBlob, MatchesIndependentVectorsForDefaultKey) {
  const char plain[] = "Quorvel transaction payload 1234";
  // The length 32 leaves out the literal's terminating zero; counting it would make 33 bytes and
  // add a third block.
  BlobRef in(plain, 32);
  std::unique_ptr<Blob> enc(aesEncryptBlob(&in));
  EXPECT_EQ(bytesOf(enc.get()), fromHex("63158ef77e94ce5e69bf0f16df12bee9e875d3cb8b7d74edc420aed9a79ae355"));

  // A single byte is filled up to one block, hence 16 bytes of ciphertext.
  BlobRef one("Q", 1);
  std::unique_ptr<Blob> enc1(aesEncryptBlob(&one));
  EXPECT_EQ(bytesOf(enc1.get()), fromHex("cfaabf793836317f60bdcdd4e1b3b4b8"));
}

// A size that is already a multiple of 16 gains no extra block (32 stays 32), while 17 becomes 32
// and 1000 becomes 1008.
TEST(AesBlob, RoundTripsKeepRoundedSize) {
  struct Case {
    int size;
    int rounded;
  } cases[] = {{1, 16}, {15, 16}, {16, 16}, {17, 32}, {32, 32}, {1000, 1008}};
  for (const Case& c : cases) {
    std::vector<uint8_t> plain(static_cast<size_t>(c.size));
    for (int i = 0; i < c.size; ++i) plain[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    BlobRef in(plain.data(), c.size);
    std::unique_ptr<Blob> enc(aesEncryptBlob(&in));
    ASSERT_EQ(enc->Size(), c.rounded) << c.size;
    std::unique_ptr<Blob> dec(aesDecryptBlob(enc.get()));
    ASSERT_EQ(dec->Size(), c.rounded);
    // The original length is not kept in the ciphertext, so decryption returns the zero fill too:
    // one byte comes back as that byte and 15 zeros.
    std::vector<uint8_t> expect = plain;
    expect.resize(static_cast<size_t>(c.rounded), 0);
    EXPECT_EQ(bytesOf(dec.get()), expect) << c.size;
  }
}

TEST(AesBlob, FixedVectorGivesSameCiphertextAndChainsBlocks) {
  std::vector<uint8_t> plain(32, 0xAB);
  BlobRef in(plain.data(), 32);
  std::unique_ptr<Blob> a(aesEncryptBlob(&in));
  std::unique_ptr<Blob> b(aesEncryptBlob(&in));
  EXPECT_EQ(bytesOf(a.get()), bytesOf(b.get()));
  // CBC: equal plaintext blocks give different ciphertext blocks.
  EXPECT_NE(0, std::memcmp(a->Data(), a->Data() + 16, 16));
}

TEST(AesBlob, EmptyAndNullGiveEmpty) {
  BlobRef empty("", 0);
  // Both inputs must yield a blob object rather than null, since the results are dereferenced
  // below.
  for (Blob* in : {static_cast<Blob*>(nullptr), static_cast<Blob*>(&empty)}) {
    std::unique_ptr<Blob> e(aesEncryptBlob(in));
    std::unique_ptr<Blob> d(aesDecryptBlob(in));
    EXPECT_EQ(e->Size(), 0);
    EXPECT_EQ(e->Data(), nullptr);
    EXPECT_EQ(d->Size(), 0);
  }
}

TEST(AesBlob, DecryptZeroFillsPartialInput) {
  // A damaged, short input is accepted and decrypted as if zero-filled.
  std::vector<uint8_t> junk = {1, 2, 3};
  // Three bytes round up to one block. Only the size is checked, because the plaintext of junk has
  // no meaningful value.
  BlobRef in(junk.data(), 3);
  std::unique_ptr<Blob> d(aesDecryptBlob(&in));
  EXPECT_EQ(d->Size(), 16);
}

}  // namespace

namespace {

// Repeatable bytes: the same length and seed give the same vector. The unsigned arithmetic wraps
// by definition, and bits 16 to 23 are taken because the low bits of such a generator repeat
// quickly.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

// One context a connection: every message, in place or copied, is the bytes
// of the one-shot cipher, whatever came before it in either direction.
TEST(AesCbcCipher, EveryMessageIsTheOneShotCiphersBytes) {
  AesCbcCipher cipher;
  for (size_t size : {1u, 15u, 16u, 17u, 31u, 1000u, 1024u, 65536u, 63917u}) {
    const std::vector<uint8_t> plain = pattern(size, static_cast<uint32_t>(size));
    BlobRef in(plain.data(), static_cast<int32_t>(size));
    std::unique_ptr<Blob> expected(aesEncryptBlob(&in));
    std::unique_ptr<Blob> copied(cipher.Encrypt(plain.data(), static_cast<int32_t>(size)));
    EXPECT_EQ(bytesOf(copied.get()), bytesOf(expected.get())) << size;
    std::vector<uint8_t> inPlace = plain;
    // The in-place call takes whole blocks only, so the zero fill is added here first: 17 bytes
    // grow to 32.
    inPlace.resize(static_cast<size_t>(aesRoundedSize(static_cast<int32_t>(size))), 0);
    ASSERT_TRUE(cipher.EncryptInPlace(inPlace.data(), static_cast<int32_t>(inPlace.size())));
    EXPECT_EQ(inPlace, bytesOf(expected.get())) << size;
    // And back, in place and copied, to the zero-filled plaintext.
    std::unique_ptr<Blob> back(cipher.Decrypt(inPlace.data(), static_cast<int32_t>(inPlace.size())));
    // Must follow the copying Decrypt above, since this call overwrites the ciphertext that one
    // reads.
    ASSERT_TRUE(cipher.DecryptInPlace(inPlace.data(), static_cast<int32_t>(inPlace.size())));
    std::vector<uint8_t> padded = plain;
    padded.resize(inPlace.size(), 0);
    EXPECT_EQ(inPlace, padded) << size;
    EXPECT_EQ(bytesOf(back.get()), padded) << size;
  }
}

// A message encrypted piece by piece, each piece chained to the last block
// before it, in place or into another buffer, is the whole message's bytes.
TEST(AesCbcCipher, PiecesChainedGiveTheWholeMessagesBytes) {
  AesCbcCipher cipher;
  const std::vector<uint8_t> plain = pattern(65536, 7);
  BlobRef in(plain.data(), static_cast<int32_t>(plain.size()));
  std::unique_ptr<Blob> expected(aesEncryptBlob(&in));
  // Cuts fall on block boundaries. {16, 32, 65520} makes pieces of 16, 16, 65488 and 16 bytes.
  const std::vector<std::vector<int32_t>> cutsTable = {{16}, {49152}, {16, 32, 65520}, {4096, 8192}};
  for (const std::vector<int32_t>& cuts : cutsTable) {
    std::vector<uint8_t> inPlace = plain;
    std::vector<uint8_t> copied(plain.size());
    int32_t from = 0;
    // Runs once more than there are cuts; the last round takes the piece up to the end of the
    // message.
    for (size_t i = 0; i <= cuts.size(); ++i) {
      const int32_t to = i < cuts.size() ? cuts[i] : static_cast<int32_t>(plain.size());
      // The chain is the ciphertext block just before the piece: for from = 32, bytes 16 to 31.
      // The first piece has none and passes null.
      const uint8_t* chainInPlace = from > 0 ? inPlace.data() + from - 16 : nullptr;
      const uint8_t* chainCopied = from > 0 ? copied.data() + from - 16 : nullptr;
      ASSERT_TRUE(cipher.EncryptPiece(inPlace.data() + from, inPlace.data() + from, to - from, chainInPlace));
      ASSERT_TRUE(cipher.EncryptPiece(plain.data() + from, copied.data() + from, to - from, chainCopied));
      from = to;
    }
    EXPECT_EQ(inPlace, bytesOf(expected.get())) << cuts.front();
    EXPECT_EQ(copied, bytesOf(expected.get())) << cuts.front();
  }
  // 40 bytes are two and a half blocks, which cannot be encrypted as a piece.
  std::vector<uint8_t> ragged(40, 1);
  EXPECT_FALSE(cipher.EncryptPiece(ragged.data(), ragged.data(), 40, nullptr));
}

TEST(AesCbcCipher, PartialBlocksAndNothingAreRefused) {
  AesCbcCipher cipher;
  std::vector<uint8_t> bytes(33, 1);
  EXPECT_FALSE(cipher.EncryptInPlace(bytes.data(), 33));
  EXPECT_FALSE(cipher.DecryptInPlace(bytes.data(), 0));
  EXPECT_FALSE(cipher.EncryptInPlace(nullptr, 16));
  // A refused call must leave the buffer untouched.
  EXPECT_EQ(bytes, std::vector<uint8_t>(33, 1));
  std::unique_ptr<Blob> none(cipher.Encrypt(nullptr, 0));
  EXPECT_EQ(none->Size(), 0);
  EXPECT_EQ(aesRoundedSize(0), 0);
  // Rounding INT32_MAX up to a multiple of 16 would give 2147483648, which an int32_t cannot hold,
  // so -1 is returned.
  EXPECT_EQ(aesRoundedSize(INT32_MAX), -1);
}

}  // namespace

namespace {

// A message decrypted as it arrives, told in runs ending at the cuts.
std::vector<uint8_t> takenInRuns(AesCbcCipher& cipher, const std::vector<uint8_t>& sealed,
                                 const std::vector<int32_t>& cuts) {
  // Each run passes the start of the whole message with the offsets where the run begins and ends.
  // The cuts need not reach the end: Take must still return the full plaintext, even when no run
  // was told.
  AesCbcArrivals arrivals(cipher);
  const auto n = static_cast<int32_t>(sealed.size());
  int32_t from = 0;
  for (int32_t cut : cuts) {
    arrivals.Arrived(sealed.data(), from, cut, n);
    from = cut;
  }
  std::unique_ptr<Blob> plain(arrivals.Take(sealed.data(), n));
  return bytesOf(plain.get());
}

}  // namespace

TEST(AesCbcArrivals, RunsCutAnywhereGiveTheWholeMessagesBytes) {
  struct Case {
    int32_t size;
    std::vector<int32_t> cuts;  // where the arrived runs end
  } cases[] = {
      {16, {}},
      {16, {16}},
      {16, {1, 15}},
      {64, {15, 16, 17, 31, 33}},
      {64, {64}},
      {1024, {1}},
      {1024, {1023}},
      {1024, {16, 32, 48, 1008}},
      {65536, {4095, 4096, 4097, 40000, 65535}},
      {65536, {12, 28, 65520}},
      // Runs that are not told in turn (a gap, a step back) and a ragged
      // message: the plaintext is still the whole message's.
      {1024, {100, 90}},
      {1024, {16}},
      {1000, {500}},
  };
  AesCbcCipher cipher;
  for (const Case& c : cases) {
    std::vector<uint8_t> plain(static_cast<size_t>(c.size));
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
    std::unique_ptr<Blob> sealed(cipher.Encrypt(plain.data(), c.size));
    std::vector<uint8_t> wire = bytesOf(sealed.get());
    wire.resize(static_cast<size_t>(c.size));  // a ragged message stays ragged on the wire
    // The reference is the decryption of the same shortened bytes, not the plaintext: 1000 bytes
    // leave the last block with only 8 of its 16 ciphertext bytes, so it no longer decrypts to the
    // original.
    std::unique_ptr<Blob> whole(cipher.Decrypt(wire.data(), c.size));
    EXPECT_EQ(takenInRuns(cipher, wire, c.cuts), bytesOf(whole.get())) << c.size << " cut " << c.cuts.size();
  }
}

TEST(AesCbcArrivals, AMessageLeftHalfWayIsForgottenByTheNext) {
  AesCbcCipher cipher;
  std::vector<uint8_t> first(256, 0x11);
  std::vector<uint8_t> second(256, 0x22);
  std::unique_ptr<Blob> a(cipher.Encrypt(first.data(), 256));
  std::unique_ptr<Blob> b(cipher.Encrypt(second.data(), 256));
  AesCbcArrivals arrivals(cipher);
  std::vector<uint8_t> buffer = bytesOf(a.get());
  // Stops inside a block: 100 bytes are six whole blocks and 4 bytes over, so an unfinished block
  // is pending when the next message begins.
  arrivals.Arrived(buffer.data(), 0, 100, 256);
  // The same place in memory, another message.
  buffer = bytesOf(b.get());
  // Starts at offset 0 again with no Take for the first message. Both messages have 256 bytes, so
  // the length cannot tell them apart.
  arrivals.Arrived(buffer.data(), 0, 40, 256);
  // Ends at 200, leaving the last 56 bytes for Take to decrypt.
  arrivals.Arrived(buffer.data(), 40, 200, 256);
  std::unique_ptr<Blob> plain(arrivals.Take(buffer.data(), 256));
  EXPECT_EQ(bytesOf(plain.get()), second);
}
