#include "runtime/transports/rtureply.h"

#include "runtime/commnet.h"

namespace {

constexpr uint8_t kExceptionBit = 0x80;
constexpr int32_t kExceptionFrame = 5;   // address, function, code, CRC
constexpr int32_t kWriteEchoFrame = 8;   // address, function, two words, CRC
constexpr int32_t kByteCountFrame = 5;   // address, function, count, CRC around the data

}  // namespace

int32_t rtuReplyFrameLength(uint8_t requestFunction, int32_t replyPduLength, const uint8_t* bytes, int32_t count) {
  if (bytes == nullptr || count < 2) return kRtuLengthPending;
  const uint8_t function = bytes[1];
  if ((requestFunction & kExceptionBit) == 0 && function == (requestFunction | kExceptionBit)) return kExceptionFrame;
  if (function != requestFunction) return kRtuLengthUnknown;
  switch (function) {
    case 0x01:  // coils
    case 0x02:  // discrete inputs
    case 0x03:  // holding registers
    case 0x04:  // input registers
    case 0x17:  // read/write registers
      if (count < 3) return kRtuLengthPending;
      return kByteCountFrame + bytes[2];
    case 0x05:  // single coil
    case 0x06:  // single register
    case 0x0F:  // multiple coils
    case 0x10:  // multiple registers
      return kWriteEchoFrame;
    default:
      break;
  }
  // A frame past the reply store can only end by silence (and is refused).
  if (replyPduLength > 0 && replyPduLength <= kCommNetFrameSize - 3) return replyPduLength + 3;
  return kRtuLengthUnknown;
}
