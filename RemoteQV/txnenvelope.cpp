#include "RemoteQV/txnenvelope.h"

#include <cstring>
#include <memory>
#include <new>

#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/scrambled.h"

void storeTxIdRequest(uint8_t (&out)[kRecordHeaderSize]) {
  storeLE32(out, 101);
  storeLE32(out + 4, kTxnRecordVersion);
  storeLE32(out + 8, 0);
}

namespace {

// 33 to the powers 0 to 64, wrapping as the sum does.
constexpr int kLanes = 64;
struct Powers {
  uint32_t of[kLanes + 1];
  constexpr Powers() : of() {
    of[0] = 1;
    for (int i = 1; i <= kLanes; ++i) of[i] = of[i - 1] * 33u;
  }
};
constexpr Powers kPowers;

// The byte-by-byte sum h = h * 33 + b (modulo 2^32) over whole blocks of
// 64: lane k runs its own Horner chain over bytes k, k + 64, ... with the
// factor 33^64, and the lanes meet at the end weighted 33^63 .. 33^0. The
// lanes are independent, so they run as vectors, enough of them that no
// multiplication waits for the one before; the last bytes go one by one.
__attribute__((always_inline)) inline uint32_t laneChecksum(const uint8_t* bytes, int32_t n) {
  uint32_t h = 5381;
  if (bytes == nullptr || n <= 0) return h;
  const int32_t whole = n / kLanes * kLanes;
  if (whole > 0) {
    uint32_t lane[kLanes] = {};
    for (int32_t i = 0; i < whole; i += kLanes) {
      for (int k = 0; k < kLanes; ++k) lane[k] = lane[k] * kPowers.of[kLanes] + bytes[i + k];
      h *= kPowers.of[kLanes];
    }
    for (int k = 0; k < kLanes; ++k) h += lane[k] * kPowers.of[kLanes - 1 - k];
  }
  for (int32_t i = whole; i < n; ++i) h = h * 33 + bytes[i];
  return h;
}

// The same code for processors with 256-bit integer lanes, chosen at the
// first call (not by a loader-time resolver, which sanitizers cannot run).
__attribute__((target("avx2"))) uint32_t laneChecksumWide(const uint8_t* bytes, int32_t n) {
  return laneChecksum(bytes, n);
}

}  // namespace

uint32_t payloadChecksum(const uint8_t* bytes, int32_t n) {
  static const bool wide = __builtin_cpu_supports("avx2") != 0;
  return wide ? laneChecksumWide(bytes, n) : laneChecksum(bytes, n);
}

void setHeaderClientText(TransactionHeader& header, const char* text) {
  std::memset(header.clientText, 0, sizeof header.clientText);
  if (text != nullptr) std::strncpy(header.clientText, text, sizeof header.clientText - 1);
}

int32_t writeTransactionHeader(const TransactionHeader& header, uint8_t (&buffer)[kTxnHeaderBufferSize]) {
  std::memset(buffer, 0, sizeof buffer);
  std::unique_ptr<bStream> stream(newbStreamMemA(buffer, kTxnHeaderBufferSize));
  {
    pStreamWriter w(stream.get(), kTxnHeaderTag, kTxnRecordVersion);
    w.PutInt(header.id);
    w.PutInt(header.checksum);
    char text[kTxnClientTextSize] = {};
    std::strncpy(text, header.clientText, sizeof text - 1);
    w.Write(text, sizeof text);
  }
  return static_cast<int32_t>(stream->Position());
}

bool writeTransactionEnvelope(bStreamPlus* stream, const TransactionHeader& header, const uint8_t* payload,
                              int32_t length) {
  uint8_t buffer[kTxnHeaderBufferSize];
  const int32_t headerSize = writeTransactionHeader(header, buffer);
  int32_t containerSize = 0;
  std::unique_ptr<uint8_t[]> container(ScrambledContainer::Encode(buffer, headerSize, &containerSize));
  if (!container) return false;
  const int32_t m = payload != nullptr && length > 0 ? length : 0;
  stream->Reset();
  pStreamWriter envelope(stream, kTxnEnvelopeTag, kTxnRecordVersion);
  {
    pStreamWChild h(envelope, kTxnHeaderTag, kTxnRecordVersion);
    h.PutUInt(static_cast<uint32_t>(containerSize));
    h.Write(container.get(), containerSize);
  }
  {
    pStreamWChild p(envelope, kTxnPayloadTag, kTxnRecordVersion);
    p.PutUInt(static_cast<uint32_t>(m));
    if (m > 0) p.Write(payload, m);
  }
  return true;
}

bool readTransactionHeader(pStreamR& envelope, TransactionHeader& out) {
  pStreamR child(envelope);
  uint32_t n = 0;
  if (child.IsEmpty() || child.Tag() != kTxnHeaderTag || child.Version() >= 102 || child.ReadUInt(n) != 4) return false;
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
  return at >= begin && static_cast<uint64_t>(at - begin) + n <= static_cast<uint64_t>(holder->Size());
}

}  // namespace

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
  if (header.id != connectionId) return kTxnInvalidId;
  const uint32_t sum = payload != nullptr ? payloadChecksum(payload->Data(), payload->Size()) : payloadChecksum(nullptr, 0);
  if (static_cast<uint32_t>(header.checksum) != sum) return kTxnInvalidChecksum;
  return nullptr;
}

int32_t padEnvelope(bStreamPlus* stream) {
  const auto size = static_cast<int32_t>(stream->StreamSize());
  const int32_t rounded = aesRoundedSize(size);
  if (rounded <= 0 || !stream->Seek(size)) return 0;
  static const uint8_t kZeros[16] = {};
  if (rounded > size && stream->Write(kZeros, rounded - size) != rounded - size) return 0;
  return rounded;
}

int32_t sealEnvelopeInPlace(bStreamPlus* stream, AesCbcCipher& cipher) {
  const int32_t rounded = padEnvelope(stream);
  return rounded > 0 && cipher.EncryptInPlace(stream->Data(), rounded) ? rounded : 0;
}
