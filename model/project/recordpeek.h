// A look at the next child record of a reader without taking it.
#pragma once

#include <cstdint>

#include "qvtoolslib/pstream.h"

// The tag of the child record that starts skip bytes past the reader's
// position, or -1 when fewer bytes than a record header remain there.
inline int32_t nextChildTag(const pStreamR& r, int32_t skip = 0) {
  if (skip < 0 || r.Remaining() - skip < kRecordHeaderSize || r.Cursor() == nullptr) return -1;
  const uint8_t* p = r.Cursor() + skip;
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
