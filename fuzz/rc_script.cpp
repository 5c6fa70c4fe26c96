// The resource compiler over arbitrary scripts: it compiles or refuses with
// a "file:line: message" text, and what it compiles generates its source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rc/rccompiler.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  qvrc::RcScript script;
  std::string error;
  if (!qvrc::compileRcText(text, fuzzscratch::folder(), {}, script, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const qvrc::CompiledResource& r : script.resources)
    if (r.id < 0 || r.id > 65535) __builtin_trap();
  const std::string source = qvrc::generateResourceSource(script, fuzzscratch::folder() + "/fuzz.rc", "fuzz");
  if (source.empty()) __builtin_trap();
  return 0;
}
