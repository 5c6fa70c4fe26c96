#include "RemoteQV/txnseal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kCopiedWholeBelow = 4096;

}  // namespace

int32_t frameRequest(bStreamPlus* into, TransactionHeader& header, const uint8_t* payload, int32_t length,
                     RequestPlain& plain) {
  const int32_t m = payload != nullptr && length > 0 ? length : 0;
  header.checksum = static_cast<int32_t>(payloadChecksum(payload, m));
  const int32_t at = into != nullptr ? writeTransactionEnvelopeRoom(into, header, m) : -1;
  const int32_t framed = at >= 0 ? padEnvelope(into) : 0;
  if (framed <= 0) return 0;
  int32_t lo = (at + 15) / 16 * 16;
  int32_t hi = (at + m) / 16 * 16;
  // A short payload is copied whole: the cipher then runs once, where
  // reading it in place would cost two more runs than the copy.
  if (hi <= lo || m < kCopiedWholeBelow) lo = hi = at + m;
  uint8_t* bytes = into->Data();
  if (lo > at) std::memcpy(bytes + at, payload, static_cast<size_t>(lo - at));
  if (at + m > hi) std::memcpy(bytes + hi, payload + (hi - at), static_cast<size_t>(at + m - hi));
  plain = lo < hi ? RequestPlain{payload, at, lo, hi} : RequestPlain{};
  return framed;
}

// In runs: the envelope's bytes before and after the payload's whole
// blocks in place, those blocks from the payload into the envelope.
bool encryptRequest(AesCbcCipher& cipher, const RequestPlain& plain, uint8_t* bytes, int32_t from, int32_t n) {
  const int32_t end = from + n;
  while (from < end) {
    const bool inside = from >= plain.lo && from < plain.hi;
    const int32_t stop = std::min(end, inside ? plain.hi : (from < plain.lo ? plain.lo : end));
    const uint8_t* in = inside ? plain.payload + (from - plain.at) : bytes + from;
    if (!cipher.EncryptPiece(in, bytes + from, stop - from, from > 0 ? bytes + from - 16 : nullptr)) {
      std::memset(bytes + from, 0, static_cast<size_t>(end - from));
      return false;
    }
    from = stop;
  }
  return true;
}

int32_t sealRequest(AesCbcCipher& cipher, bStreamPlus* into, TransactionHeader& header, const uint8_t* payload,
                    int32_t length, const char*& error) {
  RequestPlain plain;
  const int32_t framed = frameRequest(into, header, payload, length, plain);
  if (framed <= 0) {
    error = kTxnOutOfMemory;
    return 0;
  }
  if (!encryptRequest(cipher, plain, into->Data(), 0, framed)) {
    error = kTxnEncryptionFailed;
    return 0;
  }
  return framed;
}
