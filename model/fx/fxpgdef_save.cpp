/*
 * Writes a compiled f(x) program to a stream as two counted lists of little-endian 32-bit values,
 * operands before instructions. Instructions refer to operands by index, so the list order has to
 * be kept.
 */
#include "model/fxcompiler.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/bytes.h"

namespace {

void putI32(bStream& out, int32_t v) {
  uint8_t b[4];
  storeLE32(b, static_cast<uint32_t>(v));
  out.Write(b, 4);
}

}  // namespace

void FxPgDef::save(bStream& out) const {
  putI32(out, static_cast<int32_t>(operands.size()));
  for (const auto& o : operands) {
    putI32(out, o->kind);
    out.Write(o->name, sizeof o->name);
    putI32(out, o->number);
    // The float goes out as its raw bit pattern, not rounded to an integer.
    putI32(out, static_cast<int32_t>(floatBits(o->value)));
  }
  putI32(out, static_cast<int32_t>(instructions.size()));
  for (const auto& i : instructions) {
    putI32(out, i->op);
    putI32(out, i->dest);
    putI32(out, i->src1);
    putI32(out, i->src2);
  }
}
