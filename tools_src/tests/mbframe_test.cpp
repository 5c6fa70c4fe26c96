/*
 * Exercises Modbus framing in both directions, for TCP and for serial lines. Requests are written
 * into an MBFrameBuffer, and replies are gathered by ModbusRecieveBuffer, which first asks for the
 * 7 header bytes and then for as many as the header's length field calls for. The caller copies
 * bytes to WritePosition and reports them with Add, in that order and for no more than
 * BytesWanted. The rest covers the CRC, the serial frame built on it, the name tables and the
 * big-endian register writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qvtoolslib/mbframe.h"

namespace {

// Feeds bytes to the assembler in pieces of the given sizes, each piece
// written at WritePosition the way the socket loop does.
bool feed(RecieveBuffer& b, const std::vector<uint8_t>& bytes, const std::vector<int>& pieces) {
  size_t pos = 0;
  for (int n : pieces) {
    // Checked before the copy, so that nothing is written beyond what the buffer asked for.
    if (n > b.BytesWanted()) return false;
    std::memcpy(b.WritePosition(), bytes.data() + pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    if (!b.Add(n)) return false;
  }
  return true;
}

// Builds the 7 header bytes, high byte first. The length field counts the unit byte as well as the
// PDU, so a 4-byte PDU needs len 5.
std::vector<uint8_t> header(uint16_t tid, uint16_t proto, uint16_t len, uint8_t unit) {
  return {static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), static_cast<uint8_t>(proto >> 8),
          static_cast<uint8_t>(proto), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), unit};
}

}  // namespace

TEST(ModbusRequest, WritesHeaderAndPdu) {
  MBFrameBuffer f;
  const uint8_t pdu[] = {3, 0x00, 0x10, 0x00, 0x02};
  ASSERT_TRUE(writeModbusRequest(f, 0x1234, 17, pdu, 5));
  // The length field is 6: one unit byte and five PDU bytes.
  const std::vector<uint8_t> want = {0x12, 0x34, 0, 0, 0, 6, 17, 3, 0x00, 0x10, 0x00, 0x02};
  ASSERT_EQ(f.count, 12);
  EXPECT_EQ(std::vector<uint8_t>(f.frame, f.frame + 12), want);
}

TEST(ModbusRequest, PduLimits) {
  MBFrameBuffer f;
  std::vector<uint8_t> pdu(506, 0xAB);
  // 505 is the largest PDU: with the 7 header bytes it makes a frame of 512. One byte more is
  // refused, and the refusal also sets count to 0.
  ASSERT_TRUE(writeModbusRequest(f, 1, 1, pdu.data(), 505));
  EXPECT_EQ(f.count, 512);
  EXPECT_EQ((f.frame[4] << 8) | f.frame[5], 506);
  EXPECT_FALSE(writeModbusRequest(f, 1, 1, pdu.data(), 506));
  EXPECT_EQ(f.count, 0);
  EXPECT_FALSE(writeModbusRequest(f, 1, 1, pdu.data(), -1));
  // A null PDU is accepted when its length is 0, leaving a bare header.
  ASSERT_TRUE(writeModbusRequest(f, 1, 1, nullptr, 0));
  EXPECT_EQ(f.count, 7);
}

TEST(ModbusRecieveBuffer, HeaderInPiecesThenBody) {
  ModbusRecieveBuffer b;
  std::vector<uint8_t> bytes = header(7, 0, 5, 9);
  for (uint8_t x : {3, 4, 0, 1}) bytes.push_back(x);
  EXPECT_EQ(b.BytesWanted(), 7);
  ASSERT_TRUE(feed(b, bytes, {3}));
  EXPECT_EQ(b.BytesWanted(), 4);
  ASSERT_TRUE(feed(b, {bytes.begin() + 3, bytes.end()}, {4}));
  // The length field counts from the unit byte, which is the header's seventh. The whole frame is
  // therefore 5 + 6 = 11 bytes, of which 7 have arrived.
  EXPECT_EQ(b.BytesWanted(), 5 + 6 - 7);
  ASSERT_TRUE(feed(b, {bytes.begin() + 7, bytes.end()}, {2, 2}));
  ASSERT_TRUE(b.IsComplete());
  EXPECT_EQ(b.BytesWanted(), 0);
  EXPECT_EQ(b.Count(), 11);
  EXPECT_EQ(b.TransactionId(), 7);
  EXPECT_EQ(b.UnitId(), 9);
  EXPECT_EQ(b.PduLength(), 4);
  EXPECT_EQ(b.Pdu()[0], 3);
  // A completed buffer refuses even an empty addition; it has to be Reset before it is used again.
  EXPECT_FALSE(b.Add(0));
  EXPECT_STREQ(b.GetErrorText(), "Attempt to add data to completed buffer.");
}

TEST(ModbusRecieveBuffer, HeaderChecks) {
  struct Case {
    uint16_t proto, len;
    bool ok, complete;
    const char* text;
  };
  // Lengths 0 and 1 both complete with the header alone. 506 is the largest length accepted, as
  // 506 + 6 fills 512 bytes. Protocol 0x100 shows that the high byte of that word is checked too.
  const Case cases[] = {
      {0, 1, true, true, ""},
      {0, 0, true, true, ""},
      {1, 5, false, false, "Bad Modbus header start word."},
      {0x100, 5, false, false, "Bad Modbus header start word."},
      {0, 506, true, false, ""},
      {0, 507, false, false, "Bad Modbus header length=507"},
      {0, 512, false, false, "Bad Modbus header length=512"},
      {0, 0xFFFF, false, false, "Bad Modbus header length=65535"},
  };
  for (const Case& c : cases) {
    ModbusRecieveBuffer b;
    EXPECT_EQ(feed(b, header(1, c.proto, c.len, 1), {7}), c.ok) << c.len;
    EXPECT_EQ(b.IsComplete(), c.complete) << c.len;
    if (!c.ok) {
      EXPECT_STREQ(b.GetErrorText(), c.text);
    }
    if (c.complete) {
      EXPECT_EQ(b.PduLength(), 0);
    }
  }
}

TEST(ModbusRecieveBuffer, LargestFrameFillsStore) {
  ModbusRecieveBuffer b;
  std::vector<uint8_t> bytes = header(1, 0, 506, 1);
  bytes.resize(512, 0x55);
  ASSERT_TRUE(feed(b, bytes, {7, 505}));
  EXPECT_TRUE(b.IsComplete());
  EXPECT_EQ(b.Count(), 512);
}

TEST(ModbusRecieveBuffer, RefusesMoreThanWanted) {
  ModbusRecieveBuffer b;
  // A fresh buffer wants 7 bytes, so 8 is already one too many.
  EXPECT_FALSE(b.Add(8));
  EXPECT_FALSE(b.Add(-1));
}

TEST(ModbusRecieveBuffer, CopyAndReset) {
  ModbusRecieveBuffer b;
  std::vector<uint8_t> bytes = header(42, 0, 3, 5);
  bytes.push_back(6);
  bytes.push_back(7);
  ASSERT_TRUE(feed(b, bytes, {7, 2}));
  // The copy must keep its frame after the source is reset, and its Pdu pointer must lie in its
  // own storage, 7 bytes past its own Frame.
  ModbusRecieveBuffer c(b);
  b.Reset();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_FALSE(b.IsComplete());
  EXPECT_TRUE(c.IsComplete());
  EXPECT_EQ(c.TransactionId(), 42);
  EXPECT_EQ(c.Pdu()[1], 7);
  EXPECT_EQ(c.Frame(), c.Pdu() - 7);
}

TEST(ModbusCrc, CheckValues) {
  ModbusCrc empty;
  EXPECT_EQ(empty.Value(), 0xFFFF);
  ModbusCrc c;
  const char* digits = "123456789";
  c.Update(reinterpret_cast<const uint8_t*>(digits), 9);
  EXPECT_EQ(c.Value(), 0x4B37);
  ModbusCrc d;
  d.Update(reinterpret_cast<const uint8_t*>(digits), 0);
  // A zero or negative count leaves the starting value 0xFFFF untouched.
  d.Update(reinterpret_cast<const uint8_t*>(digits), -3);
  EXPECT_EQ(d.Value(), 0xFFFF);
  // A read-holding-registers request: 01 03 00 00 00 0A goes out with C5 CD.
  const uint8_t req[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
  ModbusCrc r;
  uint8_t hi = 0;
  // After the last byte the value returned by UpdateByte equals the high byte of the CRC.
  for (uint8_t x : req) hi = r.UpdateByte(x);
  EXPECT_EQ(r.Value() & 0xFF, 0xC5);
  EXPECT_EQ(r.Value() >> 8, 0xCD);
  EXPECT_EQ(hi, 0xCD);
}

// Address, PDU and CRC low byte first; the CRC only while the frame fits
// the limit; the CRC check over the frame as it came.
TEST(RtuFrame, BuildAndCheck) {
  const uint8_t pdu[] = {0x03, 0x00, 0x00, 0x00, 0x0A};
  struct Case {
    int32_t length;
    int32_t limit;
    int32_t written;
  } cases[] = {
      {5, 8, 8},    // just fits with its CRC
      {5, 256, 8},  // room to spare
      {5, 7, 6},    // no room for the CRC: the frame goes without it
      {0, 3, 3},    // the address alone
      {-4, 3, 3},   // a negative length is an empty PDU
  };
  for (const Case& c : cases) {
    uint8_t out[16];
    // The 0xEE fill lets the check at out[c.written] catch a write past the end of the frame.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(writeRtuFrame(out, c.limit, 0x01, pdu, c.length), c.written) << c.length << "/" << c.limit;
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[c.written], 0xEE) << "nothing written past the frame";
    // A match is expected only when the address, the PDU and two CRC bytes were all written.
    // Length 5 with limit 7 writes 6 bytes, not 8, so it must not match.
    EXPECT_EQ(rtuCrcMatches(out, c.written), c.written == std::max(c.length, 0) + 3);
  }
  uint8_t out[16];
  ASSERT_EQ(writeRtuFrame(out, 16, 0x01, pdu, 5), 8);
  EXPECT_EQ(out[6], 0xC5);  // 01 03 00 00 00 0A goes out with C5 CD
  EXPECT_EQ(out[7], 0xCD);
  out[7] ^= 1;
  EXPECT_FALSE(rtuCrcMatches(out, 8));
  EXPECT_EQ(writeRtuFrame(out, 16, 0x07, nullptr, 3), 3);  // a null PDU is empty
  EXPECT_TRUE(rtuCrcMatches(out, 3));
  const uint8_t ffff[] = {0xFF, 0xFF};  // the CRC of no bytes
  // No bytes precede the CRC here, so its value is still the initial 0xFFFF.
  EXPECT_TRUE(rtuCrcMatches(ffff, 2));
  EXPECT_FALSE(rtuCrcMatches(ffff, 1));
  EXPECT_FALSE(rtuCrcMatches(nullptr, 8));
}

TEST(ModbusNames, Tables) {
  EXPECT_STREQ(modbusFunctionName(70), "QUORVEL_CMD");
  // Codes 0 to 16 give either a name or "Undefined Function" with two digits. 17, 69 and -1 fall
  // outside that range, while 70 has a name of its own.
  EXPECT_STREQ(modbusFunctionName(17), "Unknown Function code");
  EXPECT_STREQ(modbusFunctionName(69), "Unknown Function code");
  EXPECT_STREQ(modbusFunctionName(-1), "Unknown Function code");
  EXPECT_STREQ(modbusFunctionName(0), "Undefined Function 00");
  EXPECT_STREQ(modbusFunctionName(3), "READ_HOLDING_REG");
  EXPECT_STREQ(modbusFunctionName(16), "WRITE_MULTIPLE_REG");
  EXPECT_STREQ(modbusFunctionName(15), "Undefined Function 15");
  EXPECT_STREQ(modbusExceptionName(2), "ILLEGAL DATA ADDRESS");
  EXPECT_STREQ(modbusExceptionName(7), "Unknown Exception 07");
  EXPECT_STREQ(modbusExceptionName(11), "No Responce");
  EXPECT_STREQ(modbusExceptionName(12), "Unknown Exception code");
  EXPECT_STREQ(modbusExceptionName(-2), "Unknown Exception code");
}

TEST(MBRegWriter, BigEndianStores) {
  uint8_t bytes[6] = {};
  MBRegWriter w{bytes};
  // The second argument is a byte offset, not a register number: the 16-bit store at 1 fills bytes
  // 1 and 2, and the next starts at 3.
  w.putRegByte(0x11, 0);
  w.putRegU16(0xABCD, 1);
  w.putRegS16(-2, 3);
  const uint8_t want[6] = {0x11, 0xAB, 0xCD, 0xFF, 0xFE, 0};
  EXPECT_EQ(0, std::memcmp(bytes, want, 6));
}
