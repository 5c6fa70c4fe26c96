// The blob cipher's decryption over arbitrary ciphertext, and the round
// trip: what is encrypted decrypts to the bytes zero-filled to 16.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qvtoolslib/aesblob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  BlobRef in(data, static_cast<int32_t>(size));
  CountedPtr<Blob> plain(aesDecryptBlob(&in));
  if (plain.isSet() && plain->Size() % 16 != 0) __builtin_trap();
  CountedPtr<Blob> cipher(aesEncryptBlob(&in));
  if (cipher.isEmpty()) return 0;
  CountedPtr<Blob> back(aesDecryptBlob(cipher.get()));
  if (back.isEmpty() || back->Size() != static_cast<int32_t>((size + 15) / 16 * 16)) __builtin_trap();
  if (size > 0 && std::memcmp(back->Data(), data, size) != 0) __builtin_trap();
  for (int32_t i = static_cast<int32_t>(size); i < back->Size(); ++i)
    if (back->Data()[i] != 0) __builtin_trap();
  return 0;
}
