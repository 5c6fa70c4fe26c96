// The live value scan against a scripted net: one piece or up to twelve,
// the word copy's whole floats, the byte copy's continuation rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A reply of code with n data bytes counting up from first.
Bytes piece(uint8_t code, int n, int first) {
  Bytes r = {0x46, code};
  for (int i = 0; i < n; ++i) r.push_back(static_cast<uint8_t>(first + i));
  return r;
}

// The first reply (code 68) and then continuation pieces (codes 70, 71, ..)
// of the given lengths, numbered on through the table.
void script(FakeQvNet& net, const std::vector<int>& lengths) {
  int at = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    net.QueueReply(piece(static_cast<uint8_t>(i == 0 ? 68 : 70 + (i - 1)), lengths[i], at));
    at += lengths[i];
  }
}

Bytes countingRegs(int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

// The command bytes of the requests sent.
Bytes commands(FakeQvNet& net) {
  Bytes c;
  for (const auto& s : net.Requests()) c.push_back(s.pdu.size() == 2 ? s.pdu[1] : 0);
  return c;
}

}  // namespace

TEST(QvScan, ATableThatFitsOneReplyCostsOneTransaction) {
  FakeQvNet net;
  script(net, {24});
  Bytes table(24, 0xEE);
  RTStatus st;
  ASSERT_TRUE(cmdDevScan(st, &net, 5, table.data(), 24, 8).IsOk()) << st.text;
  EXPECT_EQ(table, countingRegs(24));
  EXPECT_EQ(commands(net), Bytes{0x04});
  // A longer reply fills the table and no more.
  script(net, {40});
  Bytes small(12, 0xEE);
  ASSERT_TRUE(cmdDevScan(st, &net, 5, small.data(), 12, 4).IsOk());
  EXPECT_EQ(small, countingRegs(12));
}

TEST(QvScan, TwelvePiecesSucceedAndAThirteenthFails) {
  FakeQvNet net;
  script(net, std::vector<int>(12, 8));
  Bytes table(96, 0xEE);
  RTStatus st;
  ASSERT_TRUE(cmdDevScan(st, &net, 5, table.data(), 96, 16).IsOk()) << st.text;
  EXPECT_EQ(table, countingRegs(96));
  EXPECT_EQ(commands(net), (Bytes{0x04, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D}));
  for (const auto& s : net.Requests()) EXPECT_EQ(s.timeoutMs, s.pdu[1] == 0x04 ? 500 : 0);

  FakeQvNet more;
  script(more, std::vector<int>(13, 8));
  Bytes big(104, 0xEE);
  cmdDevScan(st, &more, 5, big.data(), 104, 16);
  EXPECT_EQ(st.code, kRtDeviceComm);
  EXPECT_STREQ(st.text, "Cannot fill scan buffer of requested size");
  EXPECT_EQ(more.Requests().size(), 12u);  // nothing more went out
}

TEST(QvScan, OnlyWholeFloatsAreCopiedBehindTheBits) {
  FakeQvNet net;
  // 4 bytes of bits, then 6 bytes: one float and a 2-byte remainder.
  script(net, {10, 4});
  Bytes table(12, 0xEE);
  RTStatus st;
  ASSERT_TRUE(cmdDevScan(st, &net, 5, table.data(), 12, 4).IsOk()) << st.text;
  // The remainder is skipped; the next piece lands behind it, where only
  // the 2 bytes that were wanted remain - no whole float.
  EXPECT_EQ(table, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(net.Requests().size(), 2u);
}

TEST(QvScan, BitsAreCopiedAsBytes) {
  FakeQvNet net;
  script(net, {3, 5});  // shorter than the bit area
  Bytes table(8, 0xEE);
  RTStatus st;
  ASSERT_TRUE(cmdDevScan(st, &net, 5, table.data(), 8, 4).IsOk()) << st.text;
  // 3 bytes of bits; the continuation piece (5 bytes for the 5 wanted)
  // copies one whole float from offset 3.
  EXPECT_EQ(table, (Bytes{0, 1, 2, 3, 4, 5, 6, 0xEE}));
  EXPECT_EQ(net.Requests().size(), 2u);
}

TEST(QvScan, AFailedPieceEndsTheScanWithItsStatus) {
  FakeQvNet net;
  net.QueueReply(piece(68, 8, 0));
  net.QueueReply(piece(71, 8, 0));  // piece 0 must answer 70
  Bytes table(16, 0xEE);
  RTStatus st;
  cmdDevScan(st, &net, 5, table.data(), 16, 0);
  EXPECT_EQ(st.code, kRtBadReply);
  EXPECT_STREQ(st.text, "Unexpected rsp code(47) for DevScan2");
  FakeQvNet dead;
  cmdDevScan(st, &dead, 5, table.data(), 16, 0);
  EXPECT_STREQ(st.text, "DevScan error:Time-out: no scripted reply");
}

TEST(QvScan, ByteCopyContinuesOnlyOnPiecesOf120BytesOrMore) {
  struct Case {
    const char* what;
    std::vector<int> pieces;
    int32_t size;
    int32_t count;
    size_t requests;
    int32_t code;
  } cases[] = {
      {"first piece 119", {119}, 5000, 119, 1, kRtOk},
      {"first piece 120, then short", {120, 130, 10}, 5000, 260, 3, kRtOk},
      {"empty piece ends", {120, 0}, 5000, 120, 2, kRtOk},
      {"buffer full ends", {120, 130}, 200, 200, 2, kRtOk},
      {"size below 120 never continues", {150}, 100, 100, 1, kRtOk},
      {"twelve full pieces, then a thirteenth wanted", std::vector<int>(12, 120), 5000, 1440, 12, kRtDeviceComm},
      {"eleventh continuation short", [] { std::vector<int> v(11, 120); v.push_back(7); return v; }(), 5000,
       11 * 120 + 7, 12, kRtOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQvNet net;
    script(net, c.pieces);
    Bytes image(static_cast<size_t>(c.size), 0xEE);
    int32_t count = -1;
    RTStatus st;
    cmdDevScanBytes(st, &net, 5, image.data(), c.size, count);
    EXPECT_EQ(st.code, c.code) << st.text;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(net.Requests().size(), c.requests);
    // Byte for byte, remainders included.
    const Bytes want = countingRegs(c.count);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), image.begin()));
    if (c.count < c.size) {
      EXPECT_EQ(image[static_cast<size_t>(c.count)], 0xEE);
    }
  }
}
