// The envelope and its checks, against layouts written by hand.
#include "RemoteQV/txnenvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "qvtoolslib/scrambled.h"
#include "wirebytes.h"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is made unsigned before the shift. The others are promoted to int, where shifting
  // a byte of 0x80 or more by 24 would reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(TxnEnvelope, Djb2) {
  EXPECT_EQ(payloadChecksum(nullptr, 0), 5381u);
  // Each step is h * 33 + byte from 5381: 'a' gives 177670, 'b' gives 5863208 and 'c' gives
  // 193485963. No bytes at all leave the start value.
  EXPECT_EQ(payloadChecksum(reinterpret_cast<const uint8_t*>("abc"), 3), 193485963u);
  // Wraps at 32 bits: 256 bytes of 0xFF.
  std::vector<uint8_t> ff(256, 0xFF);
  // The reference is kept in 64 bits and masked at each step, so it does not depend on the same
  // 32-bit wrap it is meant to check.
  uint64_t h = 5381;
  for (uint8_t b : ff) h = (h * 33 + b) & 0xFFFFFFFFu;
  EXPECT_EQ(payloadChecksum(ff.data(), 256), static_cast<uint32_t>(h));
}

// The sum taken a block of bytes a step is the byte-by-byte one at every
// length and alignment: short, odd, just past a block, a whole chunk.
TEST(TxnEnvelope, Djb2OverBlocksEqualsTheByteWiseSum) {
  // The eight spare bytes make room for the offsets below: the longest length, 63917, read from
  // offset 7 ends at 63924, inside the 63925 bytes.
  std::vector<uint8_t> bytes(63917 + 8);
  uint32_t seed = 7;
  for (uint8_t& b : bytes) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte is
    // used because the low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  auto byteWise = [](const uint8_t* p, int32_t n) {
    uint32_t h = 5381;
    for (int32_t i = 0; i < n; ++i) h = h * 33 + p[i];
    return h;
  };
  std::vector<int32_t> lengths;
  for (int32_t n = 0; n <= 70; ++n) lengths.push_back(n);
  for (int32_t n : {127, 128, 129, 191, 192, 193, 255, 256, 257, 511, 512, 513, 1023, 1024, 1025, 4097, 63899, 63900, 63917}) lengths.push_back(n);
  for (int32_t n : lengths) {
    for (int32_t at : {0, 1, 3, 7}) {
      EXPECT_EQ(payloadChecksum(bytes.data() + at, n), byteWise(bytes.data() + at, n)) << n << " at " << at;
    }
  }
  // A negative length counts as empty and reads nothing.
  EXPECT_EQ(payloadChecksum(bytes.data(), -1), 5381u);
  // The same bytes in runs cut anywhere (inside a block, at its end, a
  // byte at a time, empty runs) sum as they do whole.
  const std::vector<std::vector<int32_t>> cutsTable = {
      {}, {1}, {63}, {64}, {65}, {255}, {256}, {257}, {0, 0, 100}, {3, 300, 555, 811}, {1, 2, 3, 4, 5, 127, 128, 129}, {40000}, {16, 32, 48, 63899}};
  // The numbers are positions, not lengths: {3, 300, 555, 811} gives runs of 3, 297, 255 and 256
  // bytes, and then the rest. Equal neighbours, or a leading 0, make an empty run.
  for (const std::vector<int32_t>& cuts : cutsTable) {
    const auto n = static_cast<int32_t>(bytes.size());
    PayloadSum sum;
    int32_t from = 0;
    for (int32_t cut : cuts) {
      sum.Add(bytes.data() + from, cut - from);
      from = cut;
    }
    sum.Add(bytes.data() + from, n - from);
    EXPECT_EQ(sum.Value(), byteWise(bytes.data(), n)) << cuts.size();
  }
}

// An envelope written with room for its payload, the room then filled,
// is the envelope written whole: the same records, lengths and payload
// (the scrambled containers may differ byte by byte).
TEST(TxnEnvelope, AnEnvelopeWithRoomFilledIsTheEnvelopeWrittenWhole) {
  TransactionHeader h;
  h.id = 5000;
  // The writers carry the checksum as given and do not work it out: the same 77 is expected in the
  // decoded header for each payload size.
  h.checksum = 77;
  // Both streams are used again for each size, so a new envelope has to replace the old one. The
  // payload offset expected below stays the same in each round.
  std::unique_ptr<bStreamPlus> whole(newbStreamPlusMem());
  std::unique_ptr<bStreamPlus> room(newbStreamPlusMem());
  for (int32_t n : {0, 1, 12, 15, 16, 17, 5000, 70000}) {
    std::vector<uint8_t> payload(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) payload[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_TRUE(writeTransactionEnvelope(whole.get(), h, payload.data(), n));
    const int32_t at = writeTransactionEnvelopeRoom(room.get(), h, n);
    // The offset is 300: two record heads of 12 and the length word make 28, the scrambled header
    // takes 256, and the payload's own head and length word take 16.
    ASSERT_EQ(at, 28 + 256 + 16) << n;
    ASSERT_EQ(room->StreamSize(), whole->StreamSize()) << n;
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(room->Data() + at, payload.data(), static_cast<size_t>(n));
    const std::vector<uint8_t> a(whole->Data(), whole->Data() + whole->StreamSize());
    const std::vector<uint8_t> b(room->Data(), room->Data() + room->StreamSize());
    // The 256 bytes of the container are left out of both comparisons, since equal headers may
    // scramble differently. They are decoded and compared by content below.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 28, b.begin())) << n;
    EXPECT_TRUE(std::equal(a.begin() + 28 + 256, a.end(), b.begin() + 28 + 256)) << n;
    int32_t size = 0;
    int32_t error = -1;
    std::unique_ptr<uint8_t[]> header(ScrambledContainer::Decode(b.data() + 28, 256, &size, &error));
    ASSERT_EQ(error, 0) << n;
    EXPECT_EQ(std::vector<uint8_t>(header.get(), header.get() + size),
              Wire().record(3011, 101, Wire().i32(5000).i32(77).fixed("", 64)).b)
        << n;
  }
}

TEST(TxnEnvelope, HeaderRecordIs84BytesAndTheClientTextKeeps63Characters) {
  TransactionHeader h;
  h.id = 123456;
  h.checksum = -2;
  // One character more than fits: the field has 64 bytes and the last one is the terminator. The
  // record is 12 + 4 + 4 + 64 = 84 bytes whatever the text's length.
  const std::string text64(64, 'k');
  setHeaderClientText(h, text64.c_str());
  uint8_t buffer[kTxnHeaderBufferSize];
  ASSERT_EQ(writeTransactionHeader(h, buffer), 84);
  const Wire expected = Wire().record(3011, 101, Wire().i32(123456).i32(-2).fixed(std::string(63, 'k'), 64));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 84), expected.b);
}

TEST(TxnEnvelope, EnvelopeHoldsTheScrambledHeaderThenThePayload) {
  TransactionHeader h;
  h.id = 5000;
  // A record with an empty body is the smallest request, just its 12-byte head, which is where the
  // 12 below comes from.
  const std::vector<uint8_t> request = Wire().record(11145, 112, Wire()).b;
  h.checksum = static_cast<int32_t>(payloadChecksum(request.data(), 12));
  setHeaderClientText(h, "pw");
  std::unique_ptr<bStreamPlus> s(newbStreamPlusMem());
  ASSERT_TRUE(writeTransactionEnvelope(s.get(), h, request.data(), 12));
  const std::vector<uint8_t> b(s->Data(), s->Data() + s->StreamSize());
  // In order: the envelope's head, the header child's head, the container length, the container,
  // the payload child's head, the payload length and the payload, 312 bytes in all. Each record
  // length leaves out its own head, so the first one says 300 and the header child's says 4 + 256
  // = 260.
  ASSERT_EQ(b.size(), 12u + 12 + 4 + 256 + 12 + 4 + 12);
  EXPECT_EQ(le32(b, 0), 3010u);
  EXPECT_EQ(le32(b, 4), 101u);
  EXPECT_EQ(le32(b, 8), b.size() - 12);
  EXPECT_EQ(le32(b, 12), 3011u);
  EXPECT_EQ(le32(b, 16), 101u);
  EXPECT_EQ(le32(b, 20), 260u);
  EXPECT_EQ(le32(b, 24), 256u);
  int32_t n = 0;
  // The error starts at -1, so the check for 0 also fails if the decoder never sets it.
  int32_t error = -1;
  std::unique_ptr<uint8_t[]> header(ScrambledContainer::Decode(b.data() + 28, 256, &n, &error));
  ASSERT_EQ(error, 0);
  const Wire expectedHeader = Wire().record(3011, 101, Wire().i32(5000).i32(h.checksum).fixed("pw", 64));
  EXPECT_EQ(std::vector<uint8_t>(header.get(), header.get() + n), expectedHeader.b);
  const size_t p = 28 + 256;
  EXPECT_EQ(le32(b, p), 3012u);
  EXPECT_EQ(le32(b, p + 4), 101u);
  EXPECT_EQ(le32(b, p + 8), 16u);
  EXPECT_EQ(le32(b, p + 12), 12u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + static_cast<ptrdiff_t>(p + 16), b.end()), request);
}

// An envelope made by hand around a container of the given bytes.
std::vector<uint8_t> envelope(uint32_t n, const std::vector<uint8_t>& container, int32_t headerVersion,
                              const std::vector<uint8_t>& payload) {
  // The announced length and the container are passed apart, so a test can make them disagree: 512
  // announced with 256 bytes behind it. The record lengths stay right, which leaves the wrong word
  // as the one fault.
  return Wire()
      .record(3010, 101,
              Wire()
                  .record(3011, headerVersion, Wire().u32(n).raw(container))
                  .record(3012, 101, Wire().u32(static_cast<uint32_t>(payload.size())).raw(payload)))
      .b;
}

std::vector<uint8_t> container(int32_t id, int32_t sum, int32_t innerVersion) {
  // This version is inside the scrambled part and separate from the one on the header child. The
  // reader has to check both, and the tests set them one at a time.
  const std::vector<uint8_t> h = Wire().record(3011, innerVersion, Wire().i32(id).i32(sum).fixed("c", 64)).b;
  int32_t size = 0;
  std::unique_ptr<uint8_t[]> c(ScrambledContainer::Encode(h.data(), static_cast<int32_t>(h.size()), &size));
  return std::vector<uint8_t>(c.get(), c.get() + size);
}

bool readsHeader(const std::vector<uint8_t>& e, TransactionHeader& h) {
  BlobRef blob(e.data(), static_cast<int32_t>(e.size()));
  pStreamR r(&blob);
  return readTransactionHeader(r, h);
}

TEST(TxnEnvelope, ServerReadsOnlyWholeHeaders) {
  const std::vector<uint8_t> good = container(7, 5381, 101);
  TransactionHeader h;
  ASSERT_TRUE(readsHeader(envelope(256, good, 101, {}), h));
  EXPECT_EQ(h.id, 7);
  EXPECT_EQ(h.checksum, 5381);
  EXPECT_STREQ(h.clientText, "c");
  std::vector<uint8_t> damaged = good;
  // One flipped bit inside the container must be enough for the header to be refused.
  damaged[40] ^= 0x01;
  struct Bad {
    const char* name;
    std::vector<uint8_t> e;
  };
  // Each row breaks one thing. The 513 bytes are really present, so the record around them is
  // whole, while 512 is announced for a container of 256 and fails for want of bytes.
  const Bad bad[] = {
      {"container length 0", envelope(0, {}, 101, {})},
      {"container length 513", envelope(513, std::vector<uint8_t>(513, 1), 101, {})},
      {"length beyond the record", envelope(512, good, 101, {})},
      {"header child version 102", envelope(256, good, 102, {})},
      {"inner header version 102", envelope(256, container(7, 5381, 102), 101, {})},
      {"damaged container", envelope(256, damaged, 101, {})},
  };
  for (const Bad& b : bad) {
    TransactionHeader untouched;
    EXPECT_FALSE(readsHeader(b.e, untouched)) << b.name;
  }
}

TEST(TxnEnvelope, PayloadAndChecks) {
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  const std::vector<uint8_t> e = envelope(256, container(7, 193485963, 101), 101, abc);
  BlobRef blob(e.data(), static_cast<int32_t>(e.size()));
  pStreamR r(&blob);
  TransactionHeader h;
  CountedPtr<Blob> payload;
  ASSERT_TRUE(readTransactionHeader(r, h));
  ASSERT_TRUE(readTransactionPayload(r, payload));
  ASSERT_EQ(payload->Size(), 3);
  // Null means that the header was accepted; otherwise the result is the message. The next two
  // checks break the id and the checksum one at a time, so they do not settle which message wins
  // if both are wrong.
  EXPECT_EQ(checkTransactionHeader(h, 7, payload.get()), nullptr);
  EXPECT_STREQ(checkTransactionHeader(h, 8, payload.get()), "invalid transaction ID");
  h.checksum = 1;
  EXPECT_STREQ(checkTransactionHeader(h, 7, payload.get()), "invalid checksum");
  // A payload length beyond its record.
  std::vector<uint8_t> over = e;
  // The envelope ends with the 4-byte length and the 3 payload bytes, so 7 from the end is the
  // length's low byte. It now says 4, while the record around it still has room for 3.
  over[over.size() - 7] = 4;  // the low byte of m
  BlobRef overBlob(over.data(), static_cast<int32_t>(over.size()));
  pStreamR r2(&overBlob);
  // The header lies before the changed byte and still reads well; the fault is found only at the
  // payload.
  ASSERT_TRUE(readTransactionHeader(r2, h));
  CountedPtr<Blob> none;
  EXPECT_FALSE(readTransactionPayload(r2, none));
}

// The payload's place, told from an envelope's first bytes, is where the
// readers find it; it is told only once the bytes before it came, and not
// for bytes that are no envelope.
TEST(TxnEnvelope, ThePayloadIsLocatedWhereTheReadersFindIt) {
  std::vector<uint8_t> request(5000);
  for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<uint8_t>(i * 3);
  TransactionHeader h;
  h.id = 9;
  h.checksum = static_cast<int32_t>(payloadChecksum(request.data(), 5000));
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  ASSERT_TRUE(writeTransactionEnvelope(stream.get(), h, request.data(), 5000));
  const std::vector<uint8_t> e(stream->Data(), stream->Data() + stream->StreamSize());
  CountedPtr<Blob> holder(newBlobImplCopy(e.data(), static_cast<int32_t>(e.size())));
  pStreamR r(holder.get());
  TransactionHeader read;
  CountedPtr<Blob> payload;
  ASSERT_TRUE(readTransactionHeader(r, read));
  ASSERT_TRUE(readTransactionPayload(r, payload, holder));
  // Subtracting the pointers is valid because the payload was read with its holder and is a view
  // into the same bytes, not a copy.
  const auto at = static_cast<int32_t>(payload->Data() - holder->Data());
  int32_t foundAt = -1;
  int32_t length = -1;
  // Every shorter start of the envelope is tried, from no bytes at all. At exactly 300 bytes the
  // place is told, though not one byte of the payload has come yet.
  for (int32_t have = 0; have < at; ++have) EXPECT_FALSE(locateTransactionPayload(e.data(), have, foundAt, length));
  ASSERT_TRUE(locateTransactionPayload(e.data(), at, foundAt, length));
  EXPECT_EQ(foundAt, at);
  EXPECT_EQ(length, 5000);
  // These are the places of the three record tags: the envelope, the header child and the payload
  // child. Flipping the lowest bit turns 3010 into 3011, for example, and each change alone must
  // be enough for a refusal.
  for (size_t tagAt : {size_t{0}, size_t{12}, static_cast<size_t>(at) - 16}) {
    std::vector<uint8_t> other = e;
    other[tagAt] ^= 1;
    EXPECT_FALSE(locateTransactionPayload(other.data(), static_cast<int32_t>(other.size()), foundAt, length)) << tagAt;
  }
  EXPECT_FALSE(locateTransactionPayload(nullptr, 100, foundAt, length));
}

// Summed as the decrypted bytes grow, or told out of turn, or of another
// frame, the payload's sum is always the one taken over it whole.
TEST(TxnEnvelope, APayloadSummedAsItArrivesSumsAsAWhole) {
  std::vector<uint8_t> request(9000);
  for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<uint8_t>(i * 5 + 1);
  TransactionHeader h;
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  ASSERT_TRUE(writeTransactionEnvelope(stream.get(), h, request.data(), 9000));
  CountedPtr<Blob> plain(newBlobImplCopy(stream->Data(), static_cast<int32_t>(stream->StreamSize())));
  const uint8_t* p = plain->Data();
  const int32_t size = plain->Size();
  pStreamR r(plain.get());
  TransactionHeader read;
  CountedPtr<Blob> payload;
  ASSERT_TRUE(readTransactionHeader(r, read));
  ASSERT_TRUE(readTransactionPayload(r, payload, plain));
  const uint32_t whole = payloadChecksum(request.data(), 9000);
  // Only the address of this byte is of use, as a plaintext pointer that differs from the frame's.
  // A single byte lies behind it, so it must not be read as the run it is passed for.
  const uint8_t other = 0;
  struct Run {
    int32_t from;
    int32_t have;
    const uint8_t* plain;
  };
  // The payload starts at 300. The second row cuts inside the record heads, the container and the
  // payload; the fourth begins right at the payload, but without the earlier bytes ever having
  // been announced.
  const std::vector<std::vector<Run>> table = {
      {{0, size, p}},                                  // one read
      {{0, 20, p}, {20, 200, p}, {200, 4000, p}, {4000, size, p}},
      {{0, 200, p}, {200, 8000, &other}},              // the plaintext went elsewhere
      {{300, 4000, p}},                                // never told from its start
      {},                                              // read whole
  };
  for (size_t i = 0; i < table.size(); ++i) {
    ArrivingPayloadSum sum;
    for (const Run& run : table[i]) sum.Arrived(p, run.from, size, run.plain, run.have);
    // Finish must give the full sum whatever was announced: it may use what was summed on the way,
    // but has to make up for anything missed.
    EXPECT_EQ(sum.Finish(p, size, p, payload.get()), whole) << i;
  }
  // Another frame's bytes, or a frame ended: summed whole.
  ArrivingPayloadSum sum;
  sum.Arrived(p, 0, size, p, 5000);
  // The frame pointer is off by one, so the 5000 bytes summed under the first pointer belong to
  // another frame and must not be used.
  EXPECT_EQ(sum.Finish(p + 1, size, p, payload.get()), whole);
  sum.Arrived(p, 0, size, p, 5000);
  // End drops the running sum. The Finish after it names the same frame as the arrival did, and
  // still has to come to the right result from the payload alone.
  sum.End();
  EXPECT_EQ(sum.Finish(p, size, p, payload.get()), whole);
}

// Read over the counted blob that holds the envelope, the payload is a view
// into it that outlives the caller's own hold.
TEST(TxnEnvelope, PayloadOverItsHolderOutlivesIt) {
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  const std::vector<uint8_t> e = envelope(256, container(7, 193485963, 101), 101, abc);
  CountedPtr<Blob> holder(newBlobImplCopy(e.data(), static_cast<int32_t>(e.size())));
  CountedPtr<Blob> payload;
  {
    pStreamR r(holder.get());
    TransactionHeader h;
    ASSERT_TRUE(readTransactionHeader(r, h));
    ASSERT_TRUE(readTransactionPayload(r, payload, holder));
  }
  // The address is noted while the holder is still held; after the release it is only compared
  // with, never read through.
  const uint8_t* inside = holder->Data();
  // This gives up the test's own hold. The payload must keep the bytes alive by itself, or the
  // reads below would touch freed memory.
  holder.release();
  ASSERT_EQ(payload->Size(), 3);
  EXPECT_GE(payload->Data(), inside);
  EXPECT_EQ(std::vector<uint8_t>(payload->Data(), payload->Data() + 3), abc);
}

}  // namespace
