// The controller commands over function code 70 against a scripted net:
// the request bytes and time-out of every command, the two reply checkers,
// the records filled from replies, the clock, the override scan and the
// model read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/commands/qvcommandframe.h"
#include "runtime/commands/qvcommands.h"
#include "runtime/tests/qvcmd_codes.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

using Bytes = std::vector<uint8_t>;
// An address other than 0, which is the one the broadcast below uses.
constexpr int32_t kAddr = 17;

// One command with a reply that lets it succeed, so the row can check the request the command put
// on the wire.
struct RequestCase {
  const char* what;
  std::function<RTStatus(FakeQvNet&)> call;
  Bytes reply;
  Bytes request;
  // The time-out the command hands to the net; 0 leaves the net's own in force.
  int32_t timeoutMs;
};

// A reply of code with n data bytes counting up from first.
Bytes dataReply(uint8_t code, int n, uint8_t first = 0) {
  // n counts the data alone: dataReply(67, 49) is 51 bytes long, 0x46, 67 and then 0 to 48.
  Bytes r = {0x46, code};
  for (int i = 0; i < n; ++i) r.push_back(static_cast<uint8_t>(first + i));
  return r;
}

// The commands fill a status given by reference and return that same reference. This turns them
// into calls that return a status by value, so a table row needs no status of its own.
RTStatus run(const std::function<RTStatus&(RTStatus&)>& f) {
  RTStatus st;
  f(st);
  return st;
}

}  // namespace

TEST(QvCommands, RequestBytesAndTimeOuts) {
  SYSTEMTIME lastSecond;  // Thursday 31 December 2099 23:59:58
  lastSecond.wYear = 2099;
  lastSecond.wMonth = 12;
  lastSecond.wDay = 31;
  lastSecond.wDayOfWeek = 4;
  lastSecond.wHour = 23;
  lastSecond.wMinute = 59;
  lastSecond.wSecond = 58;
  const uint8_t page[3] = {0xDE, 0xAD, 0x01};
  DeviceIdentRecord ident;
  PreConfigRecord pre;
  SYSTEMTIME clock;
  // Shared by the rows that scan into memory; what lands here is not checked in this test.
  uint8_t buf[64];
  int32_t count = 0;
  int32_t model = 0;

  // Several arguments go out as one byte: item 300 (0x12C) as 0x2C, address 258 as 0x02, mode
  // 0x1A5 as 0xA5. Floats go low byte first, 1.5 (0x3FC00000) as 00 00 C0 3F. The DevScan2 piece
  // is added to the command byte, 0x13 + 3 = 0x16. The clock is sent in BCD from the seconds up to
  // the two-digit year, with the weekday between day and month.
  const RequestCase cases[] = {
      {"Ident Scan", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdIdentScan(s, &n, kAddr, ident); }); },
       dataReply(67, 49), {0x46, 0x03}, 0},
      {"Ident check", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdIdentCheck(s, &n, kAddr); }); },
       dataReply(67, 49), {0x46, 0x03}, 3000},
      {"DevScan", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdDevScan(s, &n, kAddr, buf, 8, 4); }); },
       dataReply(68, 8), {0x46, 0x04}, 500},
      {"DevScan bytes", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdDevScanBytes(s, &n, kAddr, buf, 8, count); }); },
       dataReply(68, 8), {0x46, 0x04}, 500},
      {"DevScan2 piece 3", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdDevScan2(s, &n, kAddr, 3, buf, 8); }); },
       dataReply(73, 8), {0x46, 0x16}, 0},
      {"Set value 1.5 to item 300", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdSetValue(s, &n, kAddr, 300, 1.5f); }); },
       kAck, {0x46, 0x05, 0x2C, 0x00, 0x00, 0xC0, 0x3F}, 0},
      {"Set value -1e37", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdSetValue(s, &n, kAddr, 2, -1e37f); }); },
       kAck, {0x46, 0x05, 0x02, 0xC2, 0xBD, 0xF0, 0xFC}, 0},
      {"Program Upload", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdProgramUpload(s, &n, kAddr, page, 3, 5, 9); }); },
       kAck, {0x46, 0x06, 0x05, 0x09, 0x03, 0xDE, 0xAD, 0x01}, 1500},
      {"Device Reset", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdDeviceReset(s, &n, kAddr); }); },
       kAck, {0x46, 0x08}, 0},
      {"PreConfig", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdPreConfig(s, &n, kAddr, pre); }); },
       dataReply(69, 5), {0x46, 0x0A}, 0},
      {"Address Change to 258", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdAddressChange(s, &n, kAddr, 258); }); },
       kAck, {0x46, 0x0B, 0x02}, 0},
      {"Set ISP mode", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdSetISPMode(s, &n, kAddr); }); },
       kAck, {0x46, 0x0C}, 0},
      {"DoSetModbusMode", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdSetModbusMode(s, &n, kAddr, 0x1A5); }); },
       kAck, {0x46, 0x0E, 0xA5}, 0},
      {"Read clock", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdReadClock(s, &n, kAddr, clock); }); },
       {0x46, 0x10, 0, 0, 0, 1, 0, 1, 0}, {0x46, 0x10}, 0},
      {"DevWriteRTC", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdWriteClock(s, &n, kAddr, lastSecond); }); },
       kAck, {0x46, 0x11, 0x58, 0x59, 0x23, 0x31, 0x04, 0x12, 0x99}, 0},
      {"DoSetVDDMode", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdSetVDDMode(s, &n, kAddr, 3); }); },
       kAck, {0x46, 0x20, 0x03}, 0},
      {"DoWriteManOverride", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdWriteManOverride(s, &n, kAddr, 7, 1); }); },
       kAck, {0x46, 0x21, 0x07, 0x01}, 0},
      {"ScanManualOverride", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdScanManualOverride(s, &n, kAddr, buf, 4, count); }); },
       dataReply(83, 2), {0x46, 0x22}, 0},
      {"Clear NV", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdClearNV(s, &n, kAddr); }); },
       kAck, {0x46, 0x23}, 0},
      {"Read model", [&](FakeQvNet& n) { return run([&](RTStatus& s) -> RTStatus& { return cmdReadModel(s, &n, kAddr, model); }); },
       {0x03, 0x02, 0x00, 0x0E}, {0x03, 0x00, 0x07, 0x00, 0x01}, 0},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new net for each row, so its request list starts empty.
    FakeQvNet net;
    net.QueueReply(c.reply);
    const RTStatus st = c.call(net);
    EXPECT_EQ(st.code, kRtOk) << st.text;
    const auto sent = net.Requests();
    // At least one and not exactly one: Read model goes on to ask for the identification. That
    // second request has no reply queued, and the command still succeeds.
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kAddr);
    EXPECT_EQ(sent[0].pdu, c.request);
    EXPECT_EQ(sent[0].timeoutMs, c.timeoutMs);
    EXPECT_TRUE(sent[0].wait);
  }
}

TEST(QvCommands, ProgramUploadRefusesAPageItsLengthByteCannotName) {
  FakeQvNet net;
  std::vector<uint8_t> page(256, 0x11);
  RTStatus st;
  // 256 does not fit in the single length byte. The page is refused before anything is sent, which
  // the empty request list confirms.
  cmdProgramUpload(st, &net, 1, page.data(), 256, 0, 1);
  EXPECT_EQ(st.code, kRtBadReply);
  EXPECT_STREQ(st.text, "Program Upload page length(256) out of range");
  EXPECT_TRUE(net.Requests().empty());
  // 255 bytes is the longest page.
  net.QueueReply(kAck);
  cmdProgramUpload(st, &net, 1, page.data(), 255, 0, 1);
  EXPECT_TRUE(st.IsOk()) << st.text;
  ASSERT_EQ(net.Requests().size(), 1u);
  // Five bytes stand before the page: function code, command, the two page arguments and the
  // length.
  EXPECT_EQ(net.Requests()[0].pdu.size(), 5u + 255u);
}

TEST(QvCommandFrame, AppendsBytesRunsAndBigEndianWordsUpTo508Bytes) {
  // A new frame already holds the function code and the command, so its length starts at 2.
  QVCommandFrame f(QVCommand::kDevScan2);
  EXPECT_TRUE(f.AddWord(0x1234));
  const uint8_t run[] = {9, 8};
  EXPECT_TRUE(f.AddBytes(run, 2));
  EXPECT_EQ(Bytes(f.Data(), f.Data() + f.Length()), (Bytes{0x46, 0x13, 0x12, 0x34, 9, 8}));
  // Six bytes are in the frame by now: two from the start, two of the word and two of the run. 502
  // more fill it exactly.
  std::vector<uint8_t> fill(508 - 6, 0);
  EXPECT_TRUE(f.AddBytes(fill.data(), static_cast<int32_t>(fill.size())));
  EXPECT_EQ(f.Length(), 508);
  // A refused addition leaves the frame as it was, as the unchanged length below shows.
  EXPECT_FALSE(f.AddByte(1));
  EXPECT_FALSE(f.AddWord(1));
  EXPECT_EQ(f.Length(), 508);
}

namespace {

// One result judged by both checkers, which word and number the same failure differently.
struct CheckCase {
  const char* what;
  int32_t state;  // 1: the pdu came back
  Bytes pdu;
  // The transport's own words, used in the message when no PDU came back.
  const char* text;
  int32_t ackCode;
  std::string ackText;
  int32_t replyCode;
  std::string replyText;
};

}  // namespace

TEST(QvCommands, ReplyCheckers) {
  const char* busy = "Busy uploading program or flashing firmware";
  // A request not sent is 101003 for CheckAck but 101008 for CheckReply, while a broken reply is
  // 101009 for both. "too short" gives the length of the whole PDU, but "Unexpected rsp length"
  // counts the data after the code, so {0x46, 0x43, 1} is reported as 1. Codes are printed in hex.
  const CheckCase cases[] = {
      {"broken reply", 5, {}, "CRC error", 101009, "Clear NV error:CRC error", 101009, "Clear NV error:CRC error"},
      {"not sent", 4, {}, "Cannot open port", 101003, "Clear NV Cannot open port", 101008,
       "Clear NV error:Cannot open port"},
      {"line busy", 2, {}, busy, 101003, std::string("Clear NV ") + busy, 101003,
       std::string("Clear NV error:") + busy},
      {"net error", 3, {}, "reset by peer", 101003, "Clear NV reset by peer", 101003,
       "Clear NV error:reset by peer"},
      {"exception", 1, {0xC6, 0x02}, "", 101003, "Clear NV error:Exception Response(02)  len=2", 101003,
       "Clear NV error:Exception Response(02)  len=2"},
      {"too short", 1, {0x46}, "", 101003, "Clear NV error:Rsp len(1), too short.", 101003,
       "Clear NV error:Rsp len(1), too short."},
      {"accepted", 1, {0x46, 'A'}, "", 101001, "", 101003, "Unexpected rsp code(41) for Clear NV"},
      {"refused", 1, {0x46, 'B'}, "", 101003, "Clear NV not accepted", 101003,
       "Unexpected rsp code(42) for Clear NV"},
      {"other code", 1, {0x46, 0x43, 1}, "", 101003, "Clear NV not acknowledged  rsp code=(43)", 101003,
       "Unexpected rsp length(1) for Clear NV"},
      {"expected code, long enough", 1, {0x46, 0x43, 1, 2}, "", 101003, "Clear NV not acknowledged  rsp code=(43)",
       101001, ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MBResult> r(newScriptedResult(c.state, c.pdu, c.text));
    const RTStatus ack = CheckAck(r.get(), "Clear NV");
    EXPECT_EQ(ack.code, c.ackCode);
    EXPECT_EQ(std::string(ack.text), c.ackText);
    std::unique_ptr<ModbusRsp> rsp;
    // Wants code 0x43 and at least 2 data bytes, which of all the rows only the last can satisfy.
    const RTStatus reply = CheckReply(r.get(), "Clear NV", 0x43, 2, rsp);
    EXPECT_EQ(reply.code, c.replyCode);
    EXPECT_EQ(std::string(reply.text), c.replyText);
    // The response is handed out on success alone, so a caller must look at the status before
    // using it.
    EXPECT_EQ(rsp != nullptr, reply.IsOk());
  }
}

// The two checkers disagree on a null result: CheckAck calls it a bad reply, CheckReply calls it
// busy.
TEST(QvCommands, AMissingResultCountsAsARequestThatNeverWentOut) {
  EXPECT_EQ(CheckAck(nullptr, "Device Reset").code, kRtBadReply);
  EXPECT_STREQ(CheckAck(nullptr, "Device Reset").text, "Device Reset no result");
  std::unique_ptr<ModbusRsp> rsp;
  EXPECT_EQ(CheckReply(nullptr, "PreConfig", 69, 5, rsp).code, kRtBusy);
  FakeQvNet net;
  // The same case through a real command, with a net that returns no result for the request.
  net.QueueNoResult();
  RTStatus st;
  EXPECT_STREQ(cmdDeviceReset(st, &net, 1).text, "Device Reset no result");
}

TEST(QvCommands, TheTransportsFailureReachesTheCallerWithTheCommandsName) {
  FakeQvNet net;
  net.QueueFailure(kMBTimeOut, "Busy uploading program or flashing firmware");
  DeviceIdentRecord ident;
  RTStatus st;
  cmdIdentScan(st, &net, 3, ident);
  EXPECT_EQ(st.code, kRtBadReply);
  EXPECT_STREQ(st.text, "Ident Scan error:Busy uploading program or flashing firmware");
  // The status is used again without a reset; the second command replaces the text of the first.
  net.QueueReply({0x46, 'B'});
  cmdClearNV(st, &net, 3);
  EXPECT_STREQ(st.text, "Clear NV not accepted");
}

// ---- identification ----

namespace {

// 16-byte texts "ABC", a full one, and the last; byte 57 = 0x5A when long
// enough.
Bytes identData(int n) {
  // Starts all zero, which also ends the first text. n must be at least 20, because the copy below
  // writes bytes 16 to 19 without looking at n.
  Bytes d(static_cast<size_t>(n), 0);
  // The first word with its low byte first (0x12345678), model 14, one plain byte, the minor
  // version 5 ahead of the major 2, and then the eight bytes of the stamp.
  const uint8_t head[16] = {0x78, 0x56, 0x34, 0x12, 14, 0x99, 0x05, 0x02, 1, 2, 3, 4, 5, 6, 7, 0x80};
  for (int i = 0; i < 16 && i < n; ++i) d[i] = head[i];
  // The literal is split because C is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  const char* t1 = "AB\xFF" "C";
  std::memcpy(d.data() + 16, t1, 4);
  for (int i = 32; i < 48 && i < n; ++i) d[i] = static_cast<uint8_t>('a' + i - 32);  // no NUL in 16 bytes
  for (int i = 48; i < 56 && i < n; ++i) d[i] = static_cast<uint8_t>('0' + i - 48);
  // Exists from a length of 58 on; with 57 bytes the last index is 56.
  if (n > 57) d[57] = 0x5A;
  return d;
}

}  // namespace

TEST(QvCommands, IdentScanFillsTheRecord) {
  // With 49 bytes only the first character of the third text arrives. From 57 bytes on its field
  // of eight is full and shows seven. The extra value stays 13 until the reply is long enough to
  // hold byte 57.
  struct Case {
    int length;
    uint8_t extra;
    const char* text3;
  } cases[] = {{49, 13, "0"}, {57, 13, "0123456"}, {58, 0x5A, "0123456"}, {80, 0x5A, "0123456"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    FakeQvNet net;
    Bytes reply = {0x46, 67};
    const Bytes d = identData(c.length);
    reply.insert(reply.end(), d.begin(), d.end());
    net.QueueReply(reply);
    DeviceIdentRecord ident;
    // A marker: the scan must leave this field to the caller, so it has to be 7 afterwards as
    // well.
    ident.dataReady = 7;
    RTStatus st;
    ASSERT_TRUE(cmdIdentScan(st, &net, 1, ident).IsOk()) << st.text;
    EXPECT_EQ(ident.word0, 0x12345678u);
    EXPECT_EQ(ident.model, 14);
    EXPECT_EQ(ident.byte5, 0x99);
    EXPECT_EQ(ident.versionMajor, 2);
    EXPECT_EQ(ident.versionMinor, 5);
    // Low byte first, so the last byte sent, 0x80, becomes the top one.
    EXPECT_EQ(ident.stamp, 0x8007060504030201ull);
    // The unprintable 0xFF between B and C is shown as a dash.
    EXPECT_STREQ(ident.text1, "AB-C");
    // A full field keeps its last byte for the NUL.
    EXPECT_STREQ(ident.text2, "abcdefghijklmno");
    EXPECT_STREQ(ident.text3, c.text3);
    EXPECT_EQ(ident.extra, c.extra);
    EXPECT_EQ(ident.dataReady, 7);
  }
}

TEST(QvCommands, IdentScanWantsCode67AndAtLeast49Bytes) {
  FakeQvNet net;
  // One byte short of the minimum under the right code; the next reply is long enough but has the
  // wrong code, 68, printed as hex 44.
  net.QueueReply(dataReply(67, 48));
  net.QueueReply(dataReply(68, 60));
  DeviceIdentRecord ident;
  ident.model = 9;
  RTStatus st;
  EXPECT_STREQ(cmdIdentScan(st, &net, 1, ident).text, "Unexpected rsp length(48) for Ident Scan");
  EXPECT_STREQ(cmdIdentScan(st, &net, 1, ident).text, "Unexpected rsp code(44) for Ident Scan");
  EXPECT_EQ(ident.model, 9);  // untouched by a failed scan
}

// ---- pre-configuration ----

namespace {

// Runs the command on one scripted reply. The record is returned and the outcome goes to st, so
// callers can look at failures too.
PreConfigRecord preConfig(const Bytes& data, RTStatus& st) {
  FakeQvNet net;
  Bytes reply = {0x46, 69};
  reply.insert(reply.end(), data.begin(), data.end());
  net.QueueReply(reply);
  PreConfigRecord rec;
  // Filled without a NUL, so a correct or empty password afterwards proves that the command wrote
  // the field and ended it.
  std::memset(rec.password, 'x', sizeof rec.password);
  cmdPreConfig(st, &net, 1, rec);
  return rec;
}

// The password's bytes as the device sends them: XORed with the key.
Bytes withPassword(Bytes head, const std::string& pw, uint8_t key, size_t total) {
  // Only the password is XORed: with key 0x5C, 'p' (0x70) is sent as 0x2C. The 0xFF filler goes
  // out as it is. A total smaller than what is already there cuts nothing.
  for (char c : pw) head.push_back(static_cast<uint8_t>(c ^ key));
  while (head.size() < total) head.push_back(0xFF);
  return head;
}

}  // namespace

TEST(QvCommands, PreConfigKindSumAndValidation) {
  // The kind is the sum of bytes 0, 2 and 3, kept in one byte: 30 + 40 + 2 = 72, and 100 + 100 +
  // 91 = 291 becomes 35. Byte 1 is the key and byte 4 the model, and neither is added. Model 12
  // keeps its sum, while the other models here get 255 for a sum that is not a kind.
  struct Case {
    Bytes data;
    uint8_t kind;
  } cases[] = {
      {{30, 0x10, 40, 2, 12}, 72},    // model 12: any sum stays
      {{30, 0x10, 40, 2, 11}, 255},   // model 11: 72 is not a kind
      {{30, 0x10, 40, 1, 11}, 71},    // 71 is
      {{100, 0, 100, 91, 5}, 255},    // 291 wraps to 35: no kind for model 5
      {{100, 0, 100, 91, 12}, 35},
      {{0, 0, 90, 0, 0}, 90},
      {{127, 0, 0, 0, 3}, 127},
  };
  for (const Case& c : cases) {
    RTStatus st;
    const PreConfigRecord rec = preConfig(c.data, st);
    ASSERT_TRUE(st.IsOk()) << st.text;
    EXPECT_EQ(rec.kind, c.kind) << int(c.data[4]);
    EXPECT_EQ(rec.model, c.data[4]);
    EXPECT_EQ(rec.key, c.data[1]);
  }
}

TEST(QvCommands, PreConfigPassword) {
  const uint8_t key = 0x5C;
  // Five bytes stand before the password, so its eight characters need a reply of at least 5 + 8 =
  // 13 data bytes. With 12 the password is left empty instead of being read in part.
  const Bytes head = {1, key, 2, 3, 12};
  struct Case {
    const char* what;
    Bytes data;
    const char* password;
  } cases[] = {
      {"ended by 0xFF", withPassword(head, "pw1", key, 20), "pw1"},
      {"eight without 0xFF, cut at 8", withPassword(head, "ABCDEFGHIJ", key, 15), "ABCDEFGH"},
      {"13 bytes", withPassword(head, "ABCDEFGH", key, 13), "ABCDEFGH"},
      {"12 bytes: none", withPassword(head, "ABCDEFG", key, 12), ""},
      {"5 bytes: none", head, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RTStatus st;
    const PreConfigRecord rec = preConfig(c.data, st);
    ASSERT_TRUE(st.IsOk()) << st.text;
    EXPECT_STREQ(rec.password, c.password);
    // The ninth byte was 'x' before the call, so a zero here shows that the text is ended in every
    // row.
    EXPECT_EQ(rec.password[8], 0);
  }
  RTStatus st;
  // Four bytes lack the model, so the reply as a whole is refused.
  preConfig({1, 2, 3, 4}, st);
  EXPECT_STREQ(st.text, "Unexpected rsp length(4) for PreConfig");
}

TEST(QvCommands, TheDevicePasswordNeverReachesALogLineOrAStatusText) {
  LogCapture capture;
  AppLogCapture appLog;
  const std::string secret = "Kq7#zP2w";
  const uint8_t key = 0x21;
  // 14 bytes: five of head, eight of password and one 0xFF to end it.
  const Bytes good = withPassword({1, key, 2, 3, 12}, secret, key, 14);
  // The same data under a code the command does not expect, so the password bytes are present in a
  // reply that fails.
  Bytes wrongCode = {0x46, 70};
  wrongCode.insert(wrongCode.end(), good.begin(), good.end());
  Bytes goodReply = {0x46, 69};
  goodReply.insert(goodReply.end(), good.begin(), good.end());

  FakeQvNet net;
  // The three replies are used in this order by the loop below: a good one, one with the wrong
  // code, and an exception that carries the first data bytes.
  net.QueueReply(goodReply);
  net.QueueReply(wrongCode);
  net.QueueReply({0xC6, 69, good[0], good[1]});
  MsgBase caller("CommRTDev", 1);
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    PreConfigRecord rec;
    RTStatus st;
    cmdPreConfig(st, &net, 1, rec);
    if (i == 0) {
      // The first round must really decode the password; otherwise the searches below would look
      // for something the command had never held.
      ASSERT_TRUE(st.IsOk());
      ASSERT_EQ(std::string(rec.password), secret);
    }
    // What callers do with a status: log it and show it.
    caller.Log(kLogErr, "PreConfig: %d %s", st.code, st.text);
    // A second log with a capture of its own, so both sinks are searched afterwards.
    theLogger().Log(0, "PreConfig", st.text);
    shown.push_back(st.text);
  }
  // Written last and waited for, so the earlier lines have arrived before the log is searched for
  // something that must be absent.
  caller.Log(kLogMsg, "done");
  ASSERT_TRUE(capture->WaitFor("done"));
  EXPECT_FALSE(capture->Contains(secret));
  EXPECT_FALSE(appLog.Contains(secret));
  for (const std::string& s : shown) EXPECT_EQ(s.find(secret), std::string::npos) << s;
}

// ---- clock ----

TEST(QvCommands, ReadClockGivesTheFullYear) {
  FakeQvNet net;
  // After the code come second, minute, hour, day, weekday, month and year in BCD. 2000 is added
  // to the year: 0x99 gives 2099, and 0x24 below gives 2024.
  net.QueueReply({0x46, 0x10, 0x58, 0x59, 0x23, 0x31, 0x04, 0x12, 0x99});
  net.QueueReply({0x46, 0x10, 0x00, 0x00, 0x00, 0x01, 0x06, 0x01, 0x24});
  SYSTEMTIME t;
  // The reply has no milliseconds, so the caller's value must survive.
  t.wMilliseconds = 123;
  RTStatus st;
  ASSERT_TRUE(cmdReadClock(st, &net, 1, t).IsOk());
  EXPECT_EQ(t.wYear, 2099);
  EXPECT_EQ(t.wMonth, 12);
  EXPECT_EQ(t.wDay, 31);
  EXPECT_EQ(t.wDayOfWeek, 4);
  EXPECT_EQ(t.wHour, 23);
  EXPECT_EQ(t.wMinute, 59);
  EXPECT_EQ(t.wSecond, 58);
  EXPECT_EQ(t.wMilliseconds, 123);
  ASSERT_TRUE(cmdReadClock(st, &net, 1, t).IsOk());
  EXPECT_EQ(t.wYear, 2024);
  EXPECT_EQ(t.wDayOfWeek, 6);
}

TEST(QvCommands, ReadClockFailures) {
  FakeQvNet net;
  net.QueueFailure(kMBTimeOut, "TCPIP Network Time-out");
  // Six data bytes, one fewer than the seven a clock reply needs.
  net.QueueReply({0x46, 0x10, 1, 2, 3, 4, 5, 6});
  SYSTEMTIME t;
  // A marker to show that neither failure writes to the caller's time.
  t.wYear = 1999;
  RTStatus st;
  cmdReadClock(st, &net, 1, t);
  EXPECT_EQ(st.code, kRtBadReply);
  // Here the transport's text comes through as it is, without the command's name that other
  // commands put before it.
  EXPECT_STREQ(st.text, "TCPIP Network Time-out");
  cmdReadClock(st, &net, 1, t);
  EXPECT_EQ(st.code, kRtBadReply);
  EXPECT_STREQ(st.text, "Response length too short.");
  EXPECT_EQ(t.wYear, 1999);
}

TEST(QvCommands, BcdDigits) {
  EXPECT_EQ(bcdToBin(0x99), 99);
  EXPECT_EQ(bcdToBin(0x07), 7);
  EXPECT_EQ(bcdToBin(0xFA), 160);  // no range check: 15 tens and 10
  EXPECT_EQ(binToBcd(59), 0x59);
  // 2147 is 8 x 256 + 99, so 99 is what gets converted. Adding 48 to a year from 2000 to 2099
  // leaves its last two digits in the low byte: 2024 + 48 = 2072 = 8 x 256 + 24.
  EXPECT_EQ(binToBcd(2147), 0x99);  // the low byte of 2099 + 48
}

// ---- manual overrides ----

TEST(QvCommands, ScanManualOverride) {
  FakeQvNet net;
  // Three bytes for an area of four: the count tells how many came, and the 0xEE behind them must
  // stay.
  net.QueueReply({0x46, 83, 0xA1, 0xB2, 0xC3});
  net.QueueReply({0x46, 83, 1, 2, 3, 4, 5});
  // Code 84 where 83 is expected; the message prints it as hex 54.
  net.QueueReply({0x46, 84, 1});
  uint8_t area[4] = {0, 0, 0, 0xEE};
  int32_t count = -1;
  RTStatus st;
  ASSERT_TRUE(cmdScanManualOverride(st, &net, 1, area, 4, count).IsOk());
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Bytes(area, area + 4), (Bytes{0xA1, 0xB2, 0xC3, 0xEE}));
  // More than the area holds: an error, and the area keeps its bytes.
  cmdScanManualOverride(st, &net, 1, area, 4, count);
  EXPECT_EQ(st.code, kRtBadReply);
  EXPECT_STREQ(st.text, "ScanManualOverride count(5) exceeds capacity(4)");
  EXPECT_EQ(Bytes(area, area + 4), (Bytes{0xA1, 0xB2, 0xC3, 0xEE}));
  cmdScanManualOverride(st, &net, 1, area, 4, count);
  EXPECT_STREQ(st.text, "Unexpected rsp code(54) for ScanManualOverride");
}

// ---- model ----

TEST(QvCommands, ReadModel) {
  struct Case {
    const char* what;
    // What the net does with the first request and, where there is a second step, with the
    // identification that follows.
    std::vector<std::function<void(FakeQvNet&)>> script;
    int32_t code;
    const char* text;
    int32_t model;
    size_t requests;
  };
  // Captures the bytes by value, because the step runs after this call's argument is gone.
  auto reply = [](Bytes b) { return [b](FakeQvNet& n) { n.QueueReply(b); }; };
  auto fail = [](int32_t s, const char* t) { return [s, t](FakeQvNet& n) { n.QueueFailure(s, t); }; };
  Bytes ident = dataReply(67, 49);
  // Skips 0x46 and the code; data byte 4 is the model, here 21.
  ident[2 + 4] = 21;
  // The number in the error text is the second byte of the PDU, whatever it means there: for
  // {0x03, 0x02, 0x00} it is the byte count 2, and a PDU of one byte gives 0. A good register
  // value is kept whole, 0x010E as 270, unless the identification succeeds and its model takes
  // over.
  const Case cases[] = {
      {"exception PDU", {reply({0x83, 0x02})}, kRtBadReply, "MB Read response error: ExceptionCode:2", -1, 1},
      {"three bytes", {reply({0x03, 0x02, 0x00})}, kRtBadReply, "MB Read response error: ExceptionCode:2", -1, 1},
      {"one byte", {reply({0x83})}, kRtBadReply, "MB Read response error: ExceptionCode:0", -1, 1},
      {"time-out", {fail(kMBTimeOut, "TCPIP Network Time-out")}, kRtBadReply, "MB Read error: TCPIP Network Time-out",
       -1, 1},
      {"identification fails", {reply({0x03, 0x02, 0x01, 0x0E}), fail(kMBTimeOut, "Time-out")}, kRtOk, "", 0x10E, 2},
      {"the register's top bit stays", {reply({0x03, 0x02, 0x00, 0x95}), fail(kMBTimeOut, "Time-out")}, kRtOk, "",
       0x95, 2},
      {"identification names the model", {reply({0x03, 0x02, 0x01, 0x0E}), reply(ident)}, kRtOk, "", 21, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQvNet net;
    for (const auto& step : c.script) step(net);
    // Stays -1 when the register read fails, since the command then leaves the model alone.
    int32_t model = -1;
    RTStatus st;
    cmdReadModel(st, &net, 4, model);
    EXPECT_EQ(st.code, c.code);
    EXPECT_STREQ(st.text, c.text);
    EXPECT_EQ(model, c.model);
    const auto sent = net.Requests();
    ASSERT_EQ(sent.size(), c.requests);
    // The identification is asked for only after a good register read, which is why the failing
    // rows stop at one request.
    if (sent.size() == 2) {
      EXPECT_EQ(sent[1].pdu, (Bytes{0x46, 0x03}));
    }
  }
}

// ---- the vocabulary ----

TEST(QvCommandFrame, TellsACommandByItsFirstTwoBytes) {
  struct Case {
    const char* what;
    Bytes pdu;
    bool upload;
  };
  // Both bytes must match: the plain write has the upload code as its second byte but the wrong
  // function code before it. Two bytes are enough, and a shorter PDU is no command.
  const Case cases[] = {
      {"a page", {0x46, kUploadCmd, 0, 1, 1, 0xAA}, true},
      {"the bare command", {0x46, kUploadCmd}, true},
      {"another command", {0x46, kIdentCmd}, false},
      {"a plain write", {0x06, kUploadCmd, 0, 1, 0, 2}, false},
      {"one byte", {0x46}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCommandFrame(c.pdu.data(), static_cast<int32_t>(c.pdu.size()), QVCommand::kProgramUpload), c.upload)
        << c.what;
  }
  // The length says two bytes, so it is the null pointer itself that must be caught.
  EXPECT_FALSE(isCommandFrame(nullptr, 2, QVCommand::kProgramUpload));
}

TEST(QvCommands, TheReaderTellsWhatCameBack) {
  struct Case {
    const char* what;
    int32_t state;  // 0: no result
    Bytes pdu;
    QVReplyStatus status;
  };
  // An exception, a PDU of one byte and a reply to another function did arrive but are no
  // controller replies, hence kInvalid. The reader does not judge the code: an acknowledgement and
  // data are both kOk.
  const Case cases[] = {
      {"no result", 0, {}, QVReplyStatus::kNoResult},
      {"not sent", kMBNotSent, {}, QVReplyStatus::kNotSent},
      {"broken", kMBBadReply, {}, QVReplyStatus::kBroken},
      {"time-out", kMBTimeOut, {}, QVReplyStatus::kFailed},
      {"net error", kMBNetError, {}, QVReplyStatus::kFailed},
      {"exception", kMBComplete, {0xC6, 0x02}, QVReplyStatus::kInvalid},
      {"too short", kMBComplete, {0x46}, QVReplyStatus::kInvalid},
      {"a plain reply", kMBComplete, {0x03, 0x02, 0x00, 0x01}, QVReplyStatus::kInvalid},
      {"an acknowledge", kMBComplete, kAck, QVReplyStatus::kOk},
      {"data", kMBComplete, dataReply(67, 3), QVReplyStatus::kOk},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MBResult> r(c.state == 0 ? nullptr : newScriptedResult(c.state, c.pdu, "why"));
    std::unique_ptr<ModbusRsp> rsp;
    EXPECT_EQ(readQVReply(r.get(), rsp), c.status) << c.what;
    // Unlike CheckReply, the reader hands out the response whenever a PDU came back, even an
    // invalid one, so a caller can still look into it.
    EXPECT_EQ(rsp != nullptr, c.state == kMBComplete) << c.what;
  }
}

TEST(QvCommands, SetISPModeUnwordedKeepsTheCallersTimeOut) {
  FakeQvNet net;
  // 'N' is not the acknowledgement 'A'. This form reports kOk all the same and leaves the code to
  // the caller.
  net.QueueReply({0x46, 'N'});
  QVReply reply;
  EXPECT_EQ(cmdSetISPMode(&net, kAddr, 100, reply).status, QVReplyStatus::kOk);
  EXPECT_EQ(reply.rsp->GetCode(), 'N');
  net.QueueFailure(kMBTimeOut, "gone");
  EXPECT_EQ(cmdSetISPMode(&net, kAddr, 100, reply).status, QVReplyStatus::kFailed);
  // The same reply object serves all three calls, and its text is that of the latest one, without
  // a command name.
  EXPECT_STREQ(reply.Text(), "gone");
  net.QueueReply({0xC6, 0x01});
  EXPECT_EQ(cmdSetISPMode(&net, kAddr, 100, reply).status, QVReplyStatus::kInvalid);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(std::string(reply.Text()).rfind("Exception Response(01)", 0), 0u) << reply.Text();
  const auto sent = net.Requests();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& s : sent) {
    EXPECT_EQ(s.pdu, (Bytes{0x46, 0x0C}));
    EXPECT_EQ(s.timeoutMs, 100);
    EXPECT_EQ(s.address, kAddr);
    EXPECT_TRUE(s.wait);
  }
  // The worded form: the command set's texts, the net's own time-out.
  net.QueueReply({0x46, 'B'});
  RTStatus st;
  EXPECT_STREQ(cmdSetISPMode(st, &net, kAddr).text, "Set ISP mode not accepted");
  EXPECT_EQ(net.Requests().back().timeoutMs, 0);
}

TEST(QvCommands, BroadcastValueGoesToEveryDeviceWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<void(FakeQvNet&)> script;
    int32_t code;
    const char* text;
  };
  // No device answers a broadcast, so neither a missing result nor an empty PDU is an error. Only
  // a failure of the line is reported, in the transport's own words.
  const Case cases[] = {
      {"no result", [](FakeQvNet& n) { n.QueueNoResult(); }, kRtOk, ""},
      {"sent", [](FakeQvNet& n) { n.QueueReply({}); }, kRtOk, ""},
      {"line failed", [](FakeQvNet& n) { n.QueueFailure(kMBNetError, "COMM TX error"); }, kRtDeviceComm,
       "COMM TX error"},
  };
  for (const Case& c : cases) {
    FakeQvNet net;
    c.script(net);
    RTStatus st;
    cmdBroadcastValue(st, &net, 0x0102, 21.5f);
    EXPECT_EQ(st.code, c.code) << c.what;
    EXPECT_STREQ(st.text, c.text) << c.what;
    const auto sent = net.Requests();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    // The item takes two bytes here, high byte first, where the single set-value command sends
    // one. The value follows low byte first: 21.5 is 0x41AC0000.
    EXPECT_EQ(sent[0].pdu, (Bytes{0x46, 0x0D, 0x01, 0x02, 0x00, 0x00, 0xAC, 0x41})) << c.what;
    // Address 0 is the Modbus broadcast address.
    EXPECT_EQ(sent[0].address, 0) << c.what;
    EXPECT_FALSE(sent[0].wait) << c.what;
  }
}
