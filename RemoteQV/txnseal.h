// Sealing a request for the wire: its envelope written and encrypted. The
// whole cipher blocks of a payload of 4 KB or more are read where the
// caller keeps them and only its ragged first and last blocks are copied
// into the envelope; a shorter payload is copied whole.
#pragma once

#include <cstdint>

#include "RemoteQV/txnenvelope.h"
#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/bstream.h"

inline constexpr const char kTxnOutOfMemory[] = "out of memory";
inline constexpr const char kTxnEncryptionFailed[] = "Encryption failed";

// A request's plaintext as the cipher reads it: the envelope's bytes, but
// for the blocks from lo to hi, which hold payload bytes only and are read
// where the caller keeps the payload (no copy of it is made).
struct RequestPlain {
  const uint8_t* payload = nullptr;
  int32_t at = 0;  // the payload's offset in the envelope
  int32_t lo = 0;
  int32_t hi = 0;
};

// The envelope of length payload bytes written plain into `into` under
// header (its sum is set here), padded to the cipher's blocks: its padded
// length, 0 when out of memory. plain tells where the cipher reads.
int32_t frameRequest(bStreamPlus* into, TransactionHeader& header, const uint8_t* payload, int32_t length,
                     RequestPlain& plain);
// Encrypts n bytes of the framed envelope from `from` where they lie. Bytes
// the cipher could not run over are zeroed: a piece that goes unreadied
// carries neither the request in plain nor what its room held before.
bool encryptRequest(AesCbcCipher& cipher, const RequestPlain& plain, uint8_t* bytes, int32_t from, int32_t n);
// Both at once: the sealed length; 0 on a failure, with its text in error.
int32_t sealRequest(AesCbcCipher& cipher, bStreamPlus* into, TransactionHeader& header, const uint8_t* payload,
                    int32_t length, const char*& error);
