/*
 * Builds a command's request PDU in a fixed buffer and recognises one by its first two bytes;
 * AddByte and AddWord go through AddBytes, the one place that checks the room.
 */
#include "runtime/commands/qvcommandframe.h"

#include <cstring>

#include "qvtoolslib/bytes.h"

QVCommandFrame::QVCommandFrame(QVCommand command) {
  bytes_[0] = kFunction;
  bytes_[1] = static_cast<uint8_t>(command);
  length_ = 2;
}

bool QVCommandFrame::AddByte(uint8_t b) { return AddBytes(&b, 1); }

bool QVCommandFrame::AddBytes(const uint8_t* bytes, int32_t count) {
  // Comparing with the room left avoids overflow in the sum: after the 2 header bytes 506 fit.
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

bool isCommandFrame(const uint8_t* pdu, int32_t length, QVCommand command) {
  return pdu != nullptr && length >= 2 && pdu[0] == QVCommandFrame::kFunction &&
         pdu[1] == static_cast<uint8_t>(command);
}
