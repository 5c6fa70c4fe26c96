// Compiles arbitrary text as an f(x) expression: the result is a program or
// "Syntax error", never a crash or a hang. The reference scanner walks the
// same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/fxcompiler.h"
#include "model/fx/fxparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  CountedPtr<FxCompiler> compiler(newFxCompiler(text.c_str()));
  FxPgDef out;
  const char* error = nullptr;
  if (compiler->Compile(out, &error)) {
    // Every instruction refers to operands that exist.
    for (const auto& i : out.instructions) {
      const auto n = static_cast<int32_t>(out.operands.size());
      if (i->dest < 0 || i->dest >= n || i->src1 < 0 || i->src1 >= n || i->src2 < 0 || i->src2 >= n) __builtin_trap();
    }
  } else if (error == nullptr) {
    __builtin_trap();
  }
  CountedPtr<FxParser> scanner(newFxParser(text.c_str()));
  for (size_t steps = 0; steps <= size + 1; ++steps) {
    scanner->Next();
    if (scanner->Code() == 0) break;
  }
  if (scanner->Code() != 0) __builtin_trap();  // every step consumes at least one byte
  return 0;
}
