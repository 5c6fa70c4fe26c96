/*
 * Checks how Modbus PDUs are built and read, apart from any transport. The request builders return
 * the bytes to send, or an empty PDU when the arguments can't be expressed. The reply parsers take
 * the function that was asked for together with the received bytes, and return a status along with
 * whatever fields could be read, so a failed reply may still carry data. Most tests are tables of
 * cases, and the case name is printed when a check fails.
 */
#include "qvtoolslib/mbmessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using S = MBReplyStatus;

// The PDU is built while the table is being filled, so a row holds a finished result beside the
// bytes expected of it.
struct RequestCase {
  const char* name;
  MBPdu pdu;
  Bytes want;
};

// Register values are in host order here; the builder has to send them high byte first, as 12 34
// AB CD.
const uint16_t kTwoRegs[] = {0x1234, 0xABCD};
const uint8_t kPage[] = {0xDE, 0xAD, 0xBE};
const uint8_t kCoilBits[] = {0xCD, 0x01};

TEST(MBMessage, RequestBytes) {
  // Addresses and quantities go out as two bytes, high byte first. For two registers at 99 that is
  // 00 63 and 00 02, followed by the byte count 4 and the data. Writing no registers still sends a
  // byte count of 0.
  const std::vector<RequestCase> cases = {
      {"read coils", mbReadRequest(kMBReadCoils, 0x0013, 0x0013), {0x01, 0x00, 0x13, 0x00, 0x13}},
      {"read inputs", mbReadRequest(kMBReadDiscreteInputs, 0x00C4, 0x0016), {0x02, 0x00, 0xC4, 0x00, 0x16}},
      {"read holding", mbReadRequest(kMBReadHoldingRegs, 100, 1), {0x03, 0x00, 0x64, 0x00, 0x01}},
      {"read input regs", mbReadRequest(kMBReadInputRegs, 0xFFFF, 125), {0x04, 0xFF, 0xFF, 0x00, 0x7D}},
      {"coil on", mbWriteSingleRequest(kMBWriteSingleCoil, 0x00AC, kMBCoilOn), {0x05, 0x00, 0xAC, 0xFF, 0x00}},
      {"coil off", mbWriteSingleRequest(kMBWriteSingleCoil, 1, kMBCoilOff), {0x05, 0x00, 0x01, 0x00, 0x00}},
      {"single register", mbWriteSingleRequest(kMBWriteSingleReg, 0x0110, 0x8001), {0x06, 0x01, 0x10, 0x80, 0x01}},
      {"registers", mbWriteRegistersRequest(99, kTwoRegs, 2),
       {0x10, 0x00, 0x63, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD}},
      {"no registers", mbWriteRegistersRequest(7, nullptr, 0), {0x10, 0x00, 0x07, 0x00, 0x00, 0x00}},
      {"coils", mbWriteMultipleRequest(kMBWriteMultipleCoils, 0x0013, 10, kCoilBits, 2),
       {0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}},
      // A quantity in bytes, as a boot loader counts its page.
      {"bytes counted", mbWriteMultipleRequest(kMBWriteMultipleRegs, 0x0102, 3, kPage, 3),
       {0x10, 0x01, 0x02, 0x00, 0x03, 0x03, 0xDE, 0xAD, 0xBE}},
  };
  for (const RequestCase& c : cases) EXPECT_EQ(c.pdu, c.want) << c.name;
}

TEST(MBMessage, RequestsThatDoNotFitTheByteCount) {
  // The byte count is a single byte. 127 registers take 254 bytes and fit, while 128 would take
  // 256 and give an empty PDU.
  const std::vector<uint16_t> regs(128, 1);
  EXPECT_TRUE(mbWriteRegistersRequest(0, regs.data(), 128).empty());
  EXPECT_TRUE(mbWriteRegistersRequest(0, regs.data(), -1).empty());
  EXPECT_EQ(mbWriteRegistersRequest(0, regs.data(), 127).size(), 6u + 254u);
  const Bytes data(256, 0);
  EXPECT_TRUE(mbWriteMultipleRequest(kMBWriteMultipleRegs, 0, 1, data.data(), 256).empty());
  // Null data is refused when the count is not 0.
  EXPECT_TRUE(mbWriteMultipleRequest(kMBWriteMultipleRegs, 0, 1, nullptr, 2).empty());
  EXPECT_EQ(mbWriteMultipleRequest(kMBWriteMultipleRegs, 0, 1, data.data(), 255).size(), 6u + 255u);
}

// dataLength is the number of data bytes that are usable, which can be less than the reply's own
// count.
struct ReadCase {
  const char* name;
  uint8_t function;
  Bytes reply;
  S status;
  int32_t exceptionCode;
  int32_t dataLength;
};

TEST(MBMessage, ReadReplies) {
  // The high bit of the first byte marks an exception, whichever function it names: 0x84 is taken
  // as an exception to function 3. When the count says 4 but two bytes follow, the status is
  // kShort and dataLength is 2. Bytes beyond the count are ignored. Register replies need an even
  // count, coil replies a count above 0.
  const std::vector<ReadCase> cases = {
      {"registers", 3, {0x03, 0x04, 0x00, 0x0A, 0xFF, 0xFE}, S::kOk, 0, 4},
      {"input registers", 4, {0x04, 0x02, 0x12, 0x34}, S::kOk, 0, 2},
      {"one coil byte", 1, {0x01, 0x01, 0x05}, S::kOk, 0, 1},
      {"inputs", 2, {0x02, 0x03, 0xAC, 0xDB, 0x35}, S::kOk, 0, 3},
      {"bytes after the count", 3, {0x03, 0x02, 0x00, 0x01, 0x99}, S::kOk, 0, 2},
      {"exception", 3, {0x83, 0x02}, S::kException, 2, 0},
      {"exception of another function", 3, {0x84, 0x0B}, S::kException, 11, 0},
      {"exception without its code", 3, {0x83}, S::kShort, 0, 0},
      {"empty", 3, {}, S::kEmpty, 0, 0},
      {"function only", 3, {0x03}, S::kShort, 0, 0},
      {"data short of the count", 3, {0x03, 0x04, 0x00, 0x0A}, S::kShort, 0, 2},
      {"odd register count", 3, {0x03, 0x01, 0x07}, S::kBadByteCount, 0, 1},
      {"no data", 1, {0x01, 0x00}, S::kBadByteCount, 0, 0},
      {"another function", 1, {0x02, 0x01, 0x01}, S::kWrongFunction, 0, 1},
  };
  for (const ReadCase& c : cases) {
    const MBReadReply r = mbReadReply(c.function, c.reply.data(), static_cast<int32_t>(c.reply.size()));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.exceptionCode, c.exceptionCode) << c.name;
    EXPECT_EQ(r.dataLength, c.dataLength) << c.name;
  }
  // With a null pointer the given length is not believed.
  EXPECT_EQ(mbReadReply(3, nullptr, 5).status, S::kEmpty);
}

TEST(MBMessage, ReadValues) {
  const Bytes regs = {0x03, 0x04, 0x00, 0x0A, 0xFF, 0xFE};
  const MBReadReply r = mbReadReply(3, regs.data(), 6);
  ASSERT_EQ(r.registerCount(), 2);
  EXPECT_EQ(r.reg(0), 10);
  EXPECT_EQ(r.reg(1), 0xFFFE);
  // An index outside the reply reads as 0, both below and above the range.
  EXPECT_EQ(r.reg(2), 0);
  EXPECT_EQ(r.reg(-1), 0);
  const Bytes bits = {0x01, 0x02, 0b10000101, 0b00000010};
  const MBReadReply b = mbReadReply(1, bits.data(), 4);
  std::string seen;
  // Bits count from the lowest of each byte. 0x85 gives 10100001 and 0x02 gives 01000000; the 0 at
  // either end of the string comes from the out-of-range indexes -1 and 16.
  for (int32_t i = -1; i <= 16; ++i) seen += static_cast<char>('0' + b.bit(i));
  EXPECT_EQ(seen, "010100001010000000");
}

// Address and value are the two words after the function code.
struct WriteCase {
  const char* name;
  uint8_t function;
  Bytes reply;
  S status;
  int32_t exceptionCode;
  uint16_t address;
  uint16_t value;
};

TEST(MBMessage, WriteReplies) {
  // The two words are filled in whenever five bytes are present, whatever the status. In the
  // five-byte exception the 04 is therefore both the exception code and the high byte of address
  // 0x0400. The four-byte reply leaves both words 0.
  const std::vector<WriteCase> cases = {
      {"coil echo", 5, {0x05, 0x00, 0xAC, 0xFF, 0x00}, S::kOk, 0, 0xAC, 0xFF00},
      {"register echo", 6, {0x06, 0x00, 0x01, 0x00, 0x03}, S::kOk, 0, 1, 3},
      {"registers written", 16, {0x10, 0x00, 0x63, 0x00, 0x02}, S::kOk, 0, 99, 2},
      {"coils written", 15, {0x0F, 0x00, 0x13, 0x00, 0x0A}, S::kOk, 0, 0x13, 10},
      {"exception", 16, {0x90, 0x03}, S::kException, 3, 0, 0},
      {"exception with five bytes", 6, {0x86, 0x04, 0x00, 0x01, 0x02}, S::kException, 4, 0x0400, 0x0102},
      {"short", 6, {0x06, 0x00, 0x01, 0x00}, S::kShort, 0, 0, 0},
      {"empty", 6, {}, S::kEmpty, 0, 0, 0},
      {"another function", 6, {0x05, 0x00, 0x01, 0x00, 0x03}, S::kWrongFunction, 0, 1, 3},
  };
  for (const WriteCase& c : cases) {
    const MBWriteReply r = mbWriteReply(c.function, c.reply.data(), static_cast<int32_t>(c.reply.size()));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.exceptionCode, c.exceptionCode) << c.name;
    EXPECT_EQ(r.address, c.address) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
  }
}

TEST(MBMessage, ExceptionOfAnyReply) {
  const Bytes exception = {0x83, 0x02};
  const Bytes plain = {0x03, 0x02, 0x00, 0x01};
  EXPECT_EQ(mbExceptionOf(exception.data(), 2), 2);
  // An exception reply without its code byte counts as no exception, so the result is -1, not 0.
  EXPECT_EQ(mbExceptionOf(exception.data(), 1), -1);
  EXPECT_EQ(mbExceptionOf(plain.data(), 4), -1);
  EXPECT_EQ(mbExceptionOf(nullptr, 2), -1);
}

TEST(MBMessage, TheCodeShownForARefusedReplyIsItsSecondByte) {
  const std::vector<std::pair<Bytes, int32_t>> cases = {
      {{0x90, 0x04}, 4},        // an exception: its code
      {{0x03, 0x02, 0x00}, 2},  // too short: what stands there
      {{0x83}, 0},
      {{}, 0},
  };
  // Unlike mbExceptionOf, this does not look at the high bit. It gives the second byte of any
  // reply, or 0 when there is none.
  for (const auto& [pdu, code] : cases) EXPECT_EQ(mbRefusalCode(pdu.data(), static_cast<int32_t>(pdu.size())), code);
  EXPECT_EQ(mbRefusalCode(nullptr, 2), 0);
}

}  // namespace
