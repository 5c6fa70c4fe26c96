// The controller command set over the serial line, against emulated
// controllers: every command the runtime sends (program upload and ISP
// mode aside) reaches the device and its reply comes back whole, value
// tables in many pieces and pieces longer than a plain RTU frame included.
// Also the Lark Mesh shell around the same line.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/systime.h"
#include "qvtoolslib/mbresult.h"
#include "rtuline_fixture.h"
#include "runtime/larkmeshnet.h"
#include "runtime/commands/qvcommands.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the controller commands through a real serial transport against emulated devices on one
// line, then compares what each command returns with the state the device holds. A test adds and
// prepares its devices, opens the transport and sends commands, which report through a status that
// is reused from call to call. The device references point into the fixture's line, so they stay
// usable while the transport is working. The Lark Mesh tests map the port name to the line's
// terminal first, because that transport is opened by name.
class RtuCommandsTest : public RtuLineTest {
 protected:
  // digital blocks first, then analog ones; block 1 has a manual override.
  EmuDevice& AddController(uint8_t address, int digital, int analog) {
    EmuDevice& d = line_.Devices().Add(address, 41);
    std::vector<EmuBlock> blocks;
    for (int i = 0; i < digital; ++i) blocks.push_back({true, i == 1});
    // The first analog block gets an override too. With 3 digital blocks, the override items are
    // blocks 1 and 3, in that order.
    for (int i = 0; i < analog; ++i) blocks.push_back({false, i == 0});
    d.SetBlocks(blocks);
    // Analog values follow the index over all blocks: with 3 digital blocks, block 4 starts at
    // 0.25 * 4 = 1.0.
    for (int i = 0; i < digital + analog; ++i) d.SetValue(i, i < digital ? static_cast<float>(i % 3 == 0) : 0.25f * i);
    return d;
  }
};

TEST_F(RtuCommandsTest, IdentificationAndModel) {
  EmuDevice& d = AddController(5, 2, 2);
  d.SetVersion(3, 7);
  d.SetStamp(0x0102030405060708ull);
  d.SetTexts("Tivra5", "Main hall", "r2");
  auto net = Open();
  RTStatus st;
  DeviceIdentRecord ident;
  ASSERT_TRUE(cmdIdentScan(st, net.get(), 5, ident).IsOk()) << st.text;
  EXPECT_EQ(ident.model, 41);
  EXPECT_EQ(ident.versionMajor, 3);
  EXPECT_EQ(ident.versionMinor, 7);
  EXPECT_EQ(ident.stamp, 0x0102030405060708ull);
  EXPECT_STREQ(ident.text1, "Tivra5");
  EXPECT_STREQ(ident.text2, "Main hall");
  EXPECT_STREQ(ident.text3, "r2");
  EXPECT_TRUE(cmdIdentCheck(st, net.get(), 5).IsOk()) << st.text;
  int32_t model = 0;
  ASSERT_TRUE(cmdReadModel(st, net.get(), 5, model).IsOk()) << st.text;
  EXPECT_EQ(model, 41);
}

TEST_F(RtuCommandsTest, TwelvePieceScanWithRepliesAbove256Bytes) {
  EmuDevice& d = AddController(7, 40, 760);  // 8 bit bytes + 3040 float bytes
  // 3048 bytes in pieces of 260 take 11 full pieces (2860) and one of 188, just the twelve a scan
  // may use. 260 is a multiple of 4, so no piece ends inside a float, whose remainder the word
  // copy would skip.
  d.SetPieceSize(260);
  auto net = Open();
  const Bytes area = d.ValueArea();
  ASSERT_EQ(area.size(), 3048u);
  Bytes dest(area.size(), 0xEE);
  RTStatus st;
  ASSERT_TRUE(cmdDevScan(st, net.get(), 7, dest.data(), static_cast<int32_t>(dest.size()), 8).IsOk()) << st.text;
  EXPECT_EQ(dest, area);
  EXPECT_EQ(d.Log().devScans, 12);
  const auto sent = line_.Requests();
  ASSERT_EQ(sent.size(), 12u);
  // Byte 0 of a frame is the address and byte 1 the function code, so the command is byte 2.
  // Continuations count up from 0x13; the eleventh is 0x1D.
  EXPECT_EQ(sent[0][2], 0x04);
  EXPECT_EQ(sent[11][2], 0x1D);
}

TEST_F(RtuCommandsTest, ByteScanReadsUntilAShortPiece) {
  EmuDevice& d = AddController(7, 0, 75);  // 300 bytes
  // The byte scan asks for more only after a piece of at least 120 bytes. Here 120, 120 and 60
  // arrive, and the 60 ends it; a piece size of 119 would stop after the first piece.
  d.SetPieceSize(120);
  auto net = Open();
  // Larger than the 300 bytes on the device, so the short piece ends the scan and not a full
  // buffer.
  Bytes dest(400, 0);
  int32_t count = 0;
  RTStatus st;
  ASSERT_TRUE(cmdDevScanBytes(st, net.get(), 7, dest.data(), 400, count).IsOk()) << st.text;
  ASSERT_EQ(count, 300);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 300), d.ValueArea());
}

TEST_F(RtuCommandsTest, ValueAndOverrideWrites) {
  EmuDevice& d = AddController(4, 3, 3);  // blocks 0-2 digital, 3-5 analog
  auto net = Open();
  RTStatus st;
  ASSERT_TRUE(cmdSetValue(st, net.get(), 4, 4, 21.5f).IsOk()) << st.text;
  EXPECT_EQ(d.Value(4), 21.5f);
  // Only blocks 0 to 5 exist, so the device refuses block 9 and the command reports that as a bad
  // reply.
  EXPECT_EQ(cmdSetValue(st, net.get(), 4, 9, 1.0f).code, kRtBadReply);
  EXPECT_STREQ(st.text, "Set value not accepted");
  ASSERT_TRUE(cmdWriteManOverride(st, net.get(), 4, 1, 1).IsOk()) << st.text;
  EXPECT_TRUE(d.Override(1));
  uint8_t bits[8] = {};
  int32_t count = 0;
  ASSERT_TRUE(cmdScanManualOverride(st, net.get(), 4, bits, sizeof bits, count).IsOk()) << st.text;
  // The bits are numbered by override item, not by block, and two items still fill 4 bytes.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(Bytes(bits, bits + 4), d.OverrideArea());
  EXPECT_EQ(bits[0], 0x01);  // block 1 is the first override item
}

TEST_F(RtuCommandsTest, DeviceSettingsCommands) {
  EmuDevice& d = AddController(5, 1, 1);
  d.SetPreConfig({0x10, 0x5A, 0x20, 0x17, 41}, "secret12");
  auto net = Open();
  RTStatus st;
  PreConfigRecord pre;
  ASSERT_TRUE(cmdPreConfig(st, net.get(), 5, pre).IsOk()) << st.text;
  EXPECT_EQ(pre.model, 41);
  EXPECT_EQ(pre.key, 0x5A);
  EXPECT_EQ(pre.kind, 71);
  EXPECT_STREQ(pre.password, "secret12");
  ASSERT_TRUE(cmdSetModbusMode(st, net.get(), 5, 3).IsOk()) << st.text;
  ASSERT_TRUE(cmdSetVDDMode(st, net.get(), 5, 1).IsOk()) << st.text;
  ASSERT_TRUE(cmdDeviceReset(st, net.get(), 5).IsOk()) << st.text;
  ASSERT_TRUE(cmdClearNV(st, net.get(), 5).IsOk()) << st.text;
  // Taken after the four commands, since the log is copied here and does not follow later ones.
  const EmuDeviceLog log = d.Log();
  EXPECT_EQ(log.modbusMode, 3);
  EXPECT_EQ(log.vddMode, 1);
  EXPECT_EQ(log.resets, 1);
  EXPECT_EQ(log.clearNV, 1);

  SYSTEMTIME t;
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDayOfWeek = 1;
  t.wDay = 14;
  t.wHour = 13;
  t.wMinute = 5;
  t.wSecond = 24;
  ASSERT_TRUE(cmdWriteClock(st, net.get(), 5, t).IsOk()) << st.text;
  // Seconds come first and the year last, each as two decimal digits in one byte: 24 is stored as
  // 0x24. Only 26 of 2026 is kept, so the read has to add the century again.
  EXPECT_EQ(d.Clock(), (std::array<uint8_t, 7>{0x24, 0x05, 0x13, 0x14, 0x01, 0x12, 0x26}));
  SYSTEMTIME back;
  ASSERT_TRUE(cmdReadClock(st, net.get(), 5, back).IsOk()) << st.text;
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wMonth, 12);
  EXPECT_EQ(back.wDay, 14);
  EXPECT_EQ(back.wHour, 13);
  EXPECT_EQ(back.wSecond, 24);

  // From here on the device answers at 9, and the commands below must use that address.
  ASSERT_TRUE(cmdAddressChange(st, net.get(), 5, 9).IsOk()) << st.text;
  DeviceIdentRecord ident;
  EXPECT_TRUE(cmdIdentScan(st, net.get(), 9, ident).IsOk()) << st.text;

  // Applies to the next request only, so nothing may be sent between this and the command meant to
  // fail.
  d.FailNext(4);
  EXPECT_EQ(cmdClearNV(st, net.get(), 9).code, kRtBadReply);
  EXPECT_STREQ(st.text, "Clear NV error:Exception Response(04)  len=2");
}

TEST_F(RtuCommandsTest, LarkMeshIsNamedByPortAndMac) {
  // Each call rewrites the whole key, so COM1 has to be listed again beside COM3.
  MapPorts({{"COM1", folder_.file("none")}, {"COM3", line_.path()}});
  CountedPtr<LarkmeshNet> net(newLarkmeshNet("COM3", 0x1A2));
  // The number appears as four lower-case hex digits, padded with zeros.
  EXPECT_STREQ(net->GetName(), "Lark MESH(COM3/01a2)");
}

TEST_F(RtuCommandsTest, LarkMeshKeepsItsLineSettingsWhateverTheDefinitionSays) {
  MapPorts({{"COM1", folder_.file("none")}, {"COM3", line_.path()}});
  // A device that never answers, so that the time-out in use can be read from the error text.
  line_.Devices().Add(2).SetSilent(true);
  AddController(6, 1, 1);
  CountedPtr<LarkmeshNet> net(newLarkmeshNet("COM3", 0x1A2));
  qvNetSettings s;
  s.name = "COM3";
  s.number = 9600;
  s.timeoutMs = 100;
  // 418 is 0x1A2 in decimal (256 + 160 + 2), so the name stays the same after SetServer.
  s.id = "418";
  net->SetServer(s);
  EXPECT_STREQ(net->GetName(), "Lark MESH(COM3/01a2)");
  const EmuLineSettings line = line_.Settings();
  EXPECT_EQ(line.baud, 19200);
  EXPECT_EQ(line.parity, 'N');
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.stopBits, 1);
  auto r = Send(net.get(), 2, {0x03, 0x00, 0x07, 0x00, 0x01});
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  // The definition asked for 100 ms and the request named no time-out, yet 500 ms applies.
  EXPECT_STREQ(r->GetErrorText(), "COMM Receive timeout after(500ms).");
  RTStatus st;
  DeviceIdentRecord ident;
  // The transport must still work after the time-out, now with a device that answers.
  EXPECT_TRUE(cmdIdentScan(st, net.get(), 6, ident).IsOk()) << st.text;
}

}  // namespace
