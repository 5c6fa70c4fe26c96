/*
 * Builds and reads the envelope of a request: a record whose first child holds the transaction
 * header in a scrambled container and whose second holds the counted payload. Writing makes room
 * for the payload and reports its offset; reading checks lengths before it hands the payload out,
 * as a slice of the decrypted request or a copy. A checksum in the header ties the two together,
 * summed in blocks that carry over between calls so that it can follow a request still arriving.
 */
#include "RemoteQV/txnenvelope.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>
#include <memory>
#include <new>

#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/scrambled.h"
#include "qvtoolslib/textutil.h"

void storeTxIdRequest(uint8_t (&out)[kRecordHeaderSize]) {
  storeLE32(out, 101);
  storeLE32(out + 4, kTxnRecordVersion);
  storeLE32(out + 8, 0);
}

namespace {

constexpr int kBlock = 256;  // bytes a step
constexpr int kGroups = kBlock / 4;

// 33 to the powers 0, 4, 8 .. 256, wrapping as the sum does.
struct Powers {
  // One entry more than there are groups: of4[1] is 33^4 = 1185921 and the last, of4[64], is the
  // factor of a whole block.
  uint32_t of4[kGroups + 1];
  constexpr Powers() : of4() {
    of4[0] = 1;
    for (int i = 1; i <= kGroups; ++i) of4[i] = of4[i - 1] * 33u * 33u * 33u * 33u;
  }
};
constexpr Powers kPowers;
constexpr uint32_t kBlockFactor = kPowers.of4[kGroups];  // 33^256

// The byte-by-byte sum h = h * 33 + b (modulo 2^32) over whole blocks of
// 256 bytes, seen as 64 groups of four: group g of a block adds
// ((b0 * 33 + b1) * 33 + b2) * 33 + b3 to lane g, which runs its own Horner
// chain over the blocks with the factor 33^256 (h, the start, takes the
// factor once a block); at the end lane g weighs 33^(252 - 4g). The lanes
// are independent, so they run as vectors.
void groupBlocksNarrow(const uint8_t* bytes, int32_t blocks, uint32_t* lanes, uint32_t& h) {
  for (int32_t b = 0; b < blocks; ++b, bytes += kBlock) {
    for (int g = 0; g < kGroups; ++g) {
      const uint8_t* q = bytes + 4 * g;
      // Bytes 1, 2, 3, 4 add ((1 * 33 + 2) * 33 + 3) * 33 + 4 = 38218 to their lane.
      lanes[g] = lanes[g] * kBlockFactor + ((q[0] * 33u + q[1]) * 33u + q[2]) * 33u + q[3];
    }
    h *= kBlockFactor;
  }
}

#if defined(__x86_64__)
// The same with 256-bit integer lanes, chosen at the first call (not by a
// loader-time resolver, which sanitizers cannot run): each pair of bytes
// is weighed (33, 1) into a 16-bit sum, each pair of those (33^2, 1) into
// the group's; 8 vectors of 8 groups make a block.
__attribute__((target("avx2"))) void groupBlocksWide(const uint8_t* bytes, int32_t blocks, uint32_t* lanes,
                                                     uint32_t& h) {
  constexpr int kVectors = kGroups / 8;
  const __m256i pairWeights = _mm256_set1_epi16(0x0121);      // bytes 33, 1
  const __m256i groupWeights = _mm256_set1_epi32(0x00010441);  // words 1089, 1
  const __m256i factor = _mm256_set1_epi32(static_cast<int>(kBlockFactor));
  __m256i lane[kVectors];
  for (int v = 0; v < kVectors; ++v) lane[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * v));
  for (int32_t b = 0; b < blocks; ++b, bytes += kBlock) {
    for (int v = 0; v < kVectors; ++v) {
      const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * v));
      // The largest pair sum is 255 * 33 + 255 = 8670, well below the 32767 at which maddubs would
      // saturate. Bytes 1, 2, 3, 4 give the pairs 35 and 103, then 35 * 1089 + 103 = 38218, the
      // same as in the narrow version.
      const __m256i group = _mm256_madd_epi16(_mm256_maddubs_epi16(in, pairWeights), groupWeights);
      lane[v] = _mm256_add_epi32(_mm256_mullo_epi32(lane[v], factor), group);
    }
    h *= kBlockFactor;
  }
  for (int v = 0; v < kVectors; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 8 * v), lane[v]);
}
#endif

void runBlocks(const uint8_t* bytes, int32_t blocks, uint32_t* lanes, uint32_t& h) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2") != 0;
  if (wide) {
    groupBlocksWide(bytes, blocks, lanes, h);
    return;
  }
#endif
  groupBlocksNarrow(bytes, blocks, lanes, h);
}

}  // namespace

// Between calls carry_ holds the 0 to 255 bytes that filled no block. With 200 carried and 500 new
// bytes, 56 fill the carried block, one block runs straight from the input and 188 are carried on,
// so the cuts between calls do not change the sum.
void PayloadSum::Add(const uint8_t* bytes, int32_t n) {
  if (bytes == nullptr || n <= 0) return;
  if (carried_ > 0) {
    const int32_t take = n < kBlock - carried_ ? n : kBlock - carried_;
    std::memcpy(carry_ + carried_, bytes, static_cast<size_t>(take));
    carried_ += take;
    bytes += take;
    n -= take;
    if (carried_ < kBlock) return;
    runBlocks(carry_, 1, lanes_, h_);
    carried_ = 0;
  }
  const int32_t blocks = n / kBlock;
  if (blocks > 0) runBlocks(bytes, blocks, lanes_, h_);
  carried_ = n - blocks * kBlock;
  std::memcpy(carry_, bytes + blocks * kBlock, static_cast<size_t>(carried_));
}

uint32_t PayloadSum::Value() const {
  uint32_t h = h_;
  // Lane 0 took the first four bytes of each block and weighs 33^252, lane 63 the last four and
  // weighs 1. The carried bytes come after the blocks and are added last, each one pushing all
  // before it up by 33.
  for (int g = 0; g < kGroups; ++g) h += lanes_[g] * kPowers.of4[kGroups - 1 - g];
  for (int32_t i = 0; i < carried_; ++i) h = h * 33 + carry_[i];
  return h;
}

uint32_t payloadChecksum(const uint8_t* bytes, int32_t n) {
  PayloadSum sum;
  sum.Add(bytes, n);
  return sum.Value();
}

void setHeaderClientText(TransactionHeader& header, const char* text) {
  std::memset(header.clientText, 0, sizeof header.clientText);
  copyString(header.clientText, text, sizeof header.clientText);
}

int32_t writeTransactionHeader(const TransactionHeader& header, uint8_t (&buffer)[kTxnHeaderBufferSize]) {
  std::memset(buffer, 0, sizeof buffer);
  std::unique_ptr<bStream> stream(newbStreamMemA(buffer, kTxnHeaderBufferSize));
  {
    pStreamWriter w(stream.get(), kTxnHeaderTag, kTxnRecordVersion);
    w.PutInt(header.id);
    w.PutInt(header.checksum);
    // A fresh zeroed copy is written in full, so the field has one fixed size and only zeros
    // follow the text.
    char text[kTxnClientTextSize] = {};
    copyString(text, header.clientText, sizeof text);
    w.Write(text, sizeof text);
  }
  return static_cast<int32_t>(stream->Position());
}

// Leaves the payload's bytes for the caller to fill and returns their offset, or -1. The payload
// lies last, so the offset is the stream's size less its length: with a container of 256 bytes and
// a payload of 1000, 1300 - 1000 = 300.
int32_t writeTransactionEnvelopeRoom(bStreamPlus* stream, const TransactionHeader& header, int32_t length) {
  uint8_t buffer[kTxnHeaderBufferSize];
  const int32_t headerSize = writeTransactionHeader(header, buffer);
  int32_t containerSize = 0;
  std::unique_ptr<uint8_t[]> container(ScrambledContainer::Encode(buffer, headerSize, &containerSize));
  if (!container) return -1;
  const int32_t m = length > 0 ? length : 0;
  stream->Reset();
  {
    // The children are destroyed before envelope, and all of them before the size is read, so the
    // records are closed from the inside out.
    pStreamWriter envelope(stream, kTxnEnvelopeTag, kTxnRecordVersion);
    {
      pStreamWChild h(envelope, kTxnHeaderTag, kTxnRecordVersion);
      h.PutUInt(static_cast<uint32_t>(containerSize));
      h.Write(container.get(), containerSize);
    }
    pStreamWChild p(envelope, kTxnPayloadTag, kTxnRecordVersion);
    p.PutUInt(static_cast<uint32_t>(m));
    uint8_t* room = m > 0 ? p.RunRoom(m) : nullptr;
    if (m > 0 && room == nullptr) return -1;
    if (room != nullptr) p.EndRun(room + m);
  }
  return static_cast<int32_t>(stream->StreamSize()) - m;
}

bool writeTransactionEnvelope(bStreamPlus* stream, const TransactionHeader& header, const uint8_t* payload,
                              int32_t length) {
  const int32_t m = payload != nullptr && length > 0 ? length : 0;
  const int32_t at = writeTransactionEnvelopeRoom(stream, header, m);
  if (at < 0) return false;
  if (m > 0) std::memcpy(stream->Data() + at, payload, static_cast<size_t>(m));
  return true;
}

bool readTransactionHeader(pStreamR& envelope, TransactionHeader& out) {
  pStreamR child(envelope);
  uint32_t n = 0;
  if (child.IsEmpty() || child.Tag() != kTxnHeaderTag || child.Version() >= 102 || child.ReadUInt(n) != 4) return false;
  // n is bounded while still unsigned, so the cast below cannot turn negative and decoding stays
  // within the child.
  if (n < 1 || n > kTxnContainerMax || n > static_cast<uint32_t>(child.Remaining())) return false;
  int32_t length = 0;
  int32_t error = 0;
  std::unique_ptr<uint8_t[]> plain(
      ScrambledContainer::Decode(child.Cursor(), static_cast<int32_t>(n), &length, &error));
  if (!plain || error != ScrambledContainer::kOk) return false;
  BlobRef blob(plain.get(), length);
  pStreamR record(&blob);
  TransactionHeader h;
  if (record.IsEmpty() || record.Tag() != kTxnHeaderTag || record.Version() > kTxnRecordVersion) return false;
  if (record.ReadInt(h.id) != 4 || record.ReadInt(h.checksum) != 4 ||
      record.ReadBytes(h.clientText, kTxnClientTextSize) != kTxnClientTextSize)
    return false;
  h.clientText[kTxnClientTextSize - 1] = '\0';
  out = h;
  return true;
}

namespace {

// Bytes inside another counted blob, which it keeps alive.
class HeldSlice : public Blob {
 public:
  HeldSlice(const CountedPtr<Blob>& holder, uint8_t* data, int32_t n) : holder_(holder), data_(data), size_(n) {}
  uint8_t* Data() override { return data_; }
  int32_t Size() override { return size_; }

 private:
  CountedPtr<Blob> holder_;
  uint8_t* data_;
  int32_t size_;
};

bool holds(const CountedPtr<Blob>& holder, const uint8_t* at, uint32_t n) {
  if (!holder || at == nullptr || holder->Data() == nullptr) return false;
  const uint8_t* begin = holder->Data();
  // The offset and n are added in 64 bits, as n can be near 2^32 and a 32-bit sum could wrap to a
  // small number.
  return at >= begin && static_cast<uint64_t>(at - begin) + n <= static_cast<uint64_t>(holder->Size());
}

}  // namespace

// Takes the child that follows the header, so readTransactionHeader comes first. Without a holder
// that contains the bytes, the payload is copied into a blob of its own.
bool readTransactionPayload(pStreamR& envelope, CountedPtr<Blob>& out, const CountedPtr<Blob>& holder) {
  pStreamR child(envelope);
  uint32_t m = 0;
  if (child.IsEmpty() || child.ReadUInt(m) != 4 || m > static_cast<uint32_t>(child.Remaining())) return false;
  if (holds(holder, child.Cursor(), m)) {
    // The decrypted request stays whole: the payload is read where it lies.
    CountedPtr<Blob> slice(new (std::nothrow) HeldSlice(holder, const_cast<uint8_t*>(child.Cursor()),
                                                        static_cast<int32_t>(m)));
    if (!slice) return false;
    out = slice;
    return true;
  }
  CountedPtr<Blob> blob(newBlobImpl(static_cast<int32_t>(m)));
  if (!blob || (m > 0 && child.ReadBytes(blob->Data(), static_cast<int32_t>(m)) != static_cast<int32_t>(m)))
    return false;
  out = blob;
  return true;
}

const char* checkTransactionHeader(const TransactionHeader& header, int32_t connectionId, Blob* payload) {
  const uint32_t sum = payload != nullptr ? payloadChecksum(payload->Data(), payload->Size()) : payloadChecksum(nullptr, 0);
  return checkTransactionHeader(header, connectionId, sum);
}

const char* checkTransactionHeader(const TransactionHeader& header, int32_t connectionId, uint32_t payloadSum) {
  if (header.id != connectionId) return kTxnInvalidId;
  if (static_cast<uint32_t>(header.checksum) != payloadSum) return kTxnInvalidChecksum;
  return nullptr;
}

// Works on a request of which only the first have bytes are decrypted. False means either too few
// bytes yet or no such envelope, and at and length are then unchanged. With a container of 256
// bytes the payload's record starts at 284, its count at 296 and its bytes at 300.
bool locateTransactionPayload(const uint8_t* plain, int32_t have, int32_t& at, int32_t& length) {
  constexpr int32_t kHeaderChild = kRecordHeaderSize;         // the header child's record header
  constexpr int32_t kContainer = kHeaderChild + kRecordHeaderSize;  // its container's size
  if (plain == nullptr || have < kContainer + 4) return false;
  if (static_cast<int32_t>(loadLE32(plain)) != kTxnEnvelopeTag ||
      static_cast<int32_t>(loadLE32(plain + kHeaderChild)) != kTxnHeaderTag)
    return false;
  const uint32_t container = loadLE32(plain + kContainer);
  if (container > kTxnContainerMax) return false;
  const int32_t payloadChild = kContainer + 4 + static_cast<int32_t>(container);
  const int32_t count = payloadChild + kRecordHeaderSize;
  if (have < count + 4 || static_cast<int32_t>(loadLE32(plain + payloadChild)) != kTxnPayloadTag) return false;
  const uint32_t m = loadLE32(plain + count);
  // Keeps at + length within INT32_MAX, though the payload itself may reach beyond have.
  if (m > static_cast<uint32_t>(INT32_MAX - count - 4)) return false;
  at = count + 4;
  length = static_cast<int32_t>(m);
  return true;
}

void ArrivingPayloadSum::Arrived(const uint8_t* sealed, int32_t from, int32_t length, const uint8_t* plain,
                                 int32_t have) {
  if (from == 0) {
    sum_ = PayloadSum();
    sealed_ = sealed;
    sealedLength_ = length;
    plain_ = plain;
    at_ = -1;
    summed_ = 0;
  }
  // Other buffers or another length break off the sum until the next piece from 0; Finish then
  // sums the payload in one run.
  if (plain_ == nullptr || plain != plain_ || sealed != sealed_ || length != sealedLength_) {
    plain_ = nullptr;
    return;
  }
  if (at_ < 0 && !locateTransactionPayload(plain, have, at_, length_)) return;
  // The payload's end is the limit, so padding is not summed. With the payload at 300 and 1000
  // long, 800 decrypted bytes give 500 to sum, and 1312 give the other 500.
  const int32_t upTo = have - at_ < length_ ? have - at_ : length_;
  if (upTo <= summed_) return;
  sum_.Add(plain + at_ + summed_, upTo - summed_);
  summed_ = upTo;
}

// The running sum counts only if payload, which must not be null, lies exactly where the pieces
// were summed. A copied payload has another address and is summed afresh, with the same result.
uint32_t ArrivingPayloadSum::Finish(const uint8_t* sealed, int32_t length, const uint8_t* plain, Blob* payload) {
  const bool summing = plain_ != nullptr && plain == plain_ && sealed == sealed_ && length == sealedLength_ &&
                       at_ >= 0 && payload->Data() == plain_ + at_ && payload->Size() == length_;
  plain_ = nullptr;
  if (!summing) return payloadChecksum(payload->Data(), payload->Size());
  sum_.Add(payload->Data() + summed_, length_ - summed_);
  return sum_.Value();
}

// Fills the last cipher block with zeros and returns the padded length, or 0 on failure: 1300
// bytes become 1312 with 12 zeros. The gap is at most 15 bytes, which kZeros covers.
int32_t padEnvelope(bStreamPlus* stream) {
  const auto size = static_cast<int32_t>(stream->StreamSize());
  const int32_t rounded = aesRoundedSize(size);
  if (rounded <= 0 || !stream->Seek(size)) return 0;
  static const uint8_t kZeros[16] = {};
  if (rounded > size && stream->Write(kZeros, rounded - size) != rounded - size) return 0;
  return rounded;
}
