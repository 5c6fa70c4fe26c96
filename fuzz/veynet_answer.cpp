// The VeyNet transport's reading of a service answer over arbitrary bytes:
// the first byte picks device or driver mode, the rest is the answer text
// (JSON with hexadecimal reply data); the masking of logged lines runs over
// it as well.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/transports/veynetanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool deviceMode = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  VeyNetAnswer a = readVeyNetAnswer(text.c_str(), deviceMode);
  if (a.frame.size() > 1024 || a.pdu.size() > 256) __builtin_trap();
  const std::string session = text.substr(0, text.size() < 6 ? text.size() : 6);
  maskVeyNetSecrets(text.c_str(), session.c_str());
  return 0;
}
