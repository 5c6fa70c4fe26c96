// The key store file is edited by hand: any text must parse without harm,
// and what it yields must survive a write and a second read.
#include <cstdint>
#include <string>

#include "platform/keystore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  platform::KeyStore store;
  store.Parse(std::string(reinterpret_cast<const char*>(data), size));
  std::string once = store.Serialize();
  platform::KeyStore again;
  again.Parse(once);
  std::string twice = again.Serialize();
  platform::KeyStore third;
  third.Parse(twice);
  if (third.Serialize() != twice) __builtin_trap();
  return 0;
}
