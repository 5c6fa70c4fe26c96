// The length of a reply frame as the serial transport tells it from the
// request and the reply's first bytes.
#include "runtime/transports/rtureply.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row gives the first bytes of a reply, beginning with the address, and the length expected
// from them alone.
struct Case {
  const char* what;
  uint8_t requestFunction;
  int32_t replyPdu;  // the caller's reply PDU length
  std::vector<uint8_t> bytes;
  int32_t want;
};

// Lengths count a whole Modbus RTU frame: address, PDU and two CRC bytes. A read reply is its byte
// count plus 5, so 0xFA gives 250 + 5 = 255; a write echo is 8 and an exception 5. For a command
// such as 0x46 the caller's PDU length plus 3 decides, so 42 gives 45, and 0 means that the caller
// gave no length.
TEST(RtuReplyFrameLength, FromFunctionByteCountExceptionOrCaller) {
  const Case cases[] = {
      {"nothing yet", 0x03, 0, {}, kRtuLengthPending},
      {"address only", 0x03, 0, {0x01}, kRtuLengthPending},
      {"read before its count", 0x03, 0, {0x01, 0x03}, kRtuLengthPending},
      {"read holding, 2 bytes", 0x03, 0, {0x01, 0x03, 0x02}, 7},
      {"read input, 250 bytes", 0x04, 0, {0x01, 0x04, 0xFA}, 255},
      {"read coils", 0x01, 0, {0x01, 0x01, 0x01, 0x05}, 6},
      {"read discrete inputs", 0x02, 0, {0x01, 0x02, 0x03}, 8},
      {"read/write registers", 0x17, 0, {0x01, 0x17, 0x04}, 9},
      {"write coil echo", 0x05, 0, {0x01, 0x05}, 8},
      {"write register echo", 0x06, 0, {0x01, 0x06}, 8},
      {"write coils", 0x0F, 0, {0x01, 0x0F}, 8},
      {"write registers", 0x10, 0, {0x01, 0x10}, 8},
      {"exception to a read", 0x03, 0, {0x01, 0x83}, 5},
      {"exception to a command", 0x46, 4, {0x01, 0xC6}, 5},
      {"command with the caller's length", 0x46, 42, {0x01, 0x46}, 45},
      {"command without one", 0x46, 0, {0x01, 0x46}, kRtuLengthUnknown},
      {"the caller's length past the store", 0x46, 1022, {0x01, 0x46}, kRtuLengthUnknown},
      {"a standard function ignores the caller", 0x03, 42, {0x01, 0x03, 0x02}, 7},
      {"another function", 0x03, 0, {0x01, 0x04, 0x02}, kRtuLengthUnknown},
      {"another function, the caller's length", 0x46, 4, {0x01, 0x03, 0x02}, kRtuLengthUnknown},
      {"exception of another function", 0x03, 0, {0x01, 0x84}, kRtuLengthUnknown},
      {"an unknown standard function", 0x2B, 0, {0x01, 0x2B, 0x0E}, kRtuLengthUnknown},
      {"a request function with the high bit", 0x83, 0, {0x01, 0x83}, kRtuLengthUnknown},
  };
  for (const Case& c : cases) {
    // data() of an empty vector may or may not be null, so the row without bytes passes null
    // explicitly and expects pending for a null pointer with size 0.
    EXPECT_EQ(rtuReplyFrameLength(c.requestFunction, c.replyPdu, c.bytes.empty() ? nullptr : c.bytes.data(),
                                  static_cast<int32_t>(c.bytes.size())),
              c.want)
        << c.what;
  }
}

}  // namespace
