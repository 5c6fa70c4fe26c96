#include "runtime/commands/qvcommandframe.h"

#include <cstring>

#include "qvtoolslib/bytes.h"

QVCommandFrame::QVCommandFrame(uint8_t command) {
  bytes_[0] = kFunction;
  bytes_[1] = command;
  length_ = 2;
}

bool QVCommandFrame::AddByte(uint8_t b) { return AddBytes(&b, 1); }

bool QVCommandFrame::AddBytes(const uint8_t* bytes, int32_t count) {
  if (count < 0 || count > kSize - length_ || (bytes == nullptr && count > 0)) return false;
  if (count > 0) std::memcpy(bytes_ + length_, bytes, static_cast<size_t>(count));
  length_ += count;
  return true;
}

bool QVCommandFrame::AddWord(uint16_t w) {
  uint8_t b[2];
  storeBE16(b, w);
  return AddBytes(b, 2);
}
