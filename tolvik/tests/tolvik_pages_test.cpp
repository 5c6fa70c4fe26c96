// The settings files byte for byte, and the three test pages' requests and
// texts through the utility's own transports against real peers: the
// libmodbus Modbus/TCP server, mbpoll reading back what was written, and a
// libmodbus RTU server on a socat pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/gatewaypeer.h"
#include "testing/modbusrtuserver.h"
#include "testing/modbusserver.h"
#include "testing/ptypair.h"
#include "testing/tempfolder.h"
#include "tolvik/mbpagework.h"
#include "tolvik/tolvikcomm.h"
#include "tolvik/tolvikfiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int modeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(TolvikFiles, SettingsRecordIsTag0Version200And1061BytesOwnerOnly) {
  TempFolder dir;
  TolvikSettings s;
  s.portIndex = 7;
  s.commKind = 1;
  std::snprintf(s.veyNetPassword, sizeof s.veyNetPassword, "pw");
  s.deviceFlag = 1;
  const std::string path = dir.file("Tolvik.dat");
  ASSERT_TRUE(writeTolvikSettings(path, s));
  const std::string bytes = fileBytes(path);
  ASSERT_EQ(bytes.size(), 12u + 1061u);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\0\0\xC8\0\0\0\x25\x04\0\0", 12));
  EXPECT_EQ(bytes[12], 7);
  EXPECT_EQ(bytes.substr(12 + 16, 10), std::string("localhost\0", 10));
  EXPECT_EQ(bytes[12 + 276], 1);             // comm kind
  EXPECT_EQ(bytes.substr(12 + 540, 3), std::string("pw\0", 3));
  EXPECT_EQ(bytes[12 + 1060], 1);            // device flag, the last byte
  EXPECT_EQ(modeOf(path), 0600);
  TolvikSettings back;
  readTolvikSettings(path, back);
  EXPECT_EQ(back.portIndex, 7);
  EXPECT_STREQ(back.veyNetPassword, "pw");
  EXPECT_EQ(back.deviceFlag, 1);
}

TEST(TolvikFiles, AnOlderBodyEndingAfterTheCommKindKeepsTheLaterDefaults) {
  TempFolder dir;
  TolvikSettings s;
  s.base = 1;
  s.veyNetPort = 9999;
  s.deviceFlag = 1;
  s.commKind = 2;
  const std::string path = dir.file("old.dat");
  ASSERT_TRUE(writeTolvikSettings(path, s));
  std::string bytes = fileBytes(path);
  // Cut after the comm kind (body offset 280) and say so in the header.
  for (size_t cut : {280u, 282u}) {
    std::string old = bytes.substr(0, 12 + cut);
    old[8] = static_cast<char>(cut & 0xFF);
    old[9] = static_cast<char>(cut >> 8);
    dir.write("old.dat", old);
    TolvikSettings back;
    readTolvikSettings(path, back);
    EXPECT_EQ(back.commKind, 2) << cut;
    EXPECT_EQ(back.base, 0) << cut;
    EXPECT_EQ(back.veyNetPort, 8651) << cut;
    EXPECT_EQ(back.deviceFlag, 0) << cut;
  }
  // Every truncation reads without a fault.
  for (size_t n = 0; n < bytes.size(); n += n < 300 ? 1 : 37) {
    dir.write("cut.dat", bytes.substr(0, n));
    TolvikSettings back;
    readTolvikSettings(dir.file("cut.dat"), back);
  }
}

TEST(TolvikFiles, PageFilesHaveTheirSizesAndShortFilesKeepTheFieldsTheyDoNotReach) {
  TempFolder dir;
  ASSERT_TRUE(writeMBGeneral(dir.file("g"), MBGeneralSettings()));
  ASSERT_TRUE(writeMBReadRegs(dir.file("r"), MBReadRegsSettings()));
  ASSERT_TRUE(writeMBWriteReg(dir.file("w"), MBWriteRegSettings()));
  ServerGatewaySettings srv;
  std::snprintf(srv.password, sizeof srv.password, "secret");
  ASSERT_TRUE(writeServerGatewaySettings(dir.file("s"), srv));
  EXPECT_EQ(fileBytes(dir.file("g")).size(), 2056u);
  EXPECT_EQ(fileBytes(dir.file("r")).size(), 16u);
  EXPECT_EQ(fileBytes(dir.file("w")).size(), 20u);
  EXPECT_EQ(fileBytes(dir.file("s")).size(), 516u);
  EXPECT_EQ(modeOf(dir.file("s")), 0600);
  EXPECT_EQ(fileBytes(dir.file("s")).substr(0, 4), std::string("\xE9\x03\0\0", 4));  // 1001

  dir.write("short", std::string("\x03\0\0\0\x07\0\0", 7));
  MBReadRegsSettings r;
  EXPECT_TRUE(readMBReadRegs(dir.file("short"), r));
  EXPECT_EQ(r.functionIndex, 3);
  EXPECT_EQ(r.startRegister, 101);  // 3 bytes are not a field
  EXPECT_EQ(r.count, 5);
  EXPECT_FALSE(readMBReadRegs(dir.file("none"), r));
}

TEST(TolvikFiles, CopyToFileAddsTxtAndWritesTheTextWithoutNul) {
  TempFolder dir;
  ASSERT_TRUE(saveOutputText(dir.file("out").c_str(), "[0] = 0000  0x0000\r\n"));
  EXPECT_EQ(fileBytes(dir.file("out.txt")), "[0] = 0000  0x0000\r\n");
  ASSERT_TRUE(saveOutputText(dir.file("out.log").c_str(), "x"));
  EXPECT_EQ(fileBytes(dir.file("out.log")), "x");
  EXPECT_FALSE(saveOutputText(dir.file("missing/out").c_str(), "x"));
}

// The utility's transports against the libmodbus Modbus/TCP server; every
// request PDU is recorded from the OUT line.
class TolvikPages : public ::testing::Test {
 protected:
  void SetUp() override {
    qvNet::SetRequestPauseMs(0);
    ASSERT_TRUE(server_.IsValid());
    comm_.SetGateway("127.0.0.1", server_.Port());
    comm_.SetKind(kTolvikGateway);
    comm_.SetLinesObserver([this](const std::string& out, const std::string& in) {
      std::lock_guard<std::mutex> g(mutex_);
      outs_.push_back(out);
      ins_.push_back(in);
    });
  }
  void TearDown() override {
    comm_.CloseAll();
    qvNet::SetRequestPauseMs(20);
  }
  std::vector<std::string> Outs() {
    std::lock_guard<std::mutex> g(mutex_);
    return outs_;
  }
  std::vector<std::string> Ins() {
    std::lock_guard<std::mutex> g(mutex_);
    return ins_;
  }

  ModbusTestServer server_{200};
  TolvikComm comm_;
  std::mutex mutex_;
  std::vector<std::string> outs_, ins_;
};

TEST_F(TolvikPages, GeneralSendsCodeAndDataAndShowsTheReply) {
  MBGeneralSettings g;
  g.functionCode = 3;
  std::snprintf(g.data, sizeof g.data, "0000000A");
  MbPageOutcome o = runGeneral(comm_, g);
  ASSERT_TRUE(o.complete);
  EXPECT_EQ(Outs().back(), "030000000A");
  EXPECT_EQ(o.text.substr(0, 4), "0314");  // 10 registers, 20 bytes
  EXPECT_EQ(o.text.size(), 2u * 22u);
  EXPECT_EQ(Ins().back().substr(Ins().back().size() - 8), "0050005A");  // the whole frame; its last two registers

  g.data[0] = '\0';  // an empty data text sends the function code alone
  runGeneral(comm_, g);
  EXPECT_EQ(Outs().back(), "03");
  std::string tooLong(600, 'A');
  std::snprintf(g.data, sizeof g.data, "%s", tooLong.c_str());
  o = runGeneral(comm_, g);
  EXPECT_FALSE(o.sent);
  EXPECT_NE(o.message.find("too long"), std::string::npos);
}

TEST_F(TolvikPages, ReadRegistersInBlocksColumnsAndBases) {
  struct Case {
    const char* name;
    MBReadRegsSettings s;
    int32_t base;
    int32_t columns;
    std::vector<std::string> requests;
    std::string starts;  // what the output begins with
    int lines;
  };
  const std::vector<Case> cases = {
      {"150 in 64s", {2, 0, 150, 1}, 0, 1, {"0300000040", "0300400040", "0300800016"}, "[0] = 0000  0x0000\r\n", 150},
      {"columns of 10", {2, 0, 150, 2}, 0, 10, {}, "     0,    10,    20,", 15},
      {"start 101 base 1", {2, 101, 2, 1}, 1, 1, {"0300640002"}, "[101] = 1000  0x03E8\r\n", 2},
      {"8 bit hex base 1", {2, 101, 2, 0}, 1, 1, {"0300640002"}, "[0066]: E8 F2\r\n", 1},
      {"columns of 125", {2, 0, 130, 2}, 0, 125, {"030000007D", "03007D0005"}, "     0,", 2},
      {"coils", {0, 0, 5, 1}, 0, 1, {"0100000005"}, "[0] = 0000  0x0000\r\n[1] = 0001  0x0001\r\n", 5},
      {"input registers", {3, 0, 2, 0}, 0, 1, {"0400000002"}, "[0000]: E8 E9\r\n", 1},
  };
  for (const Case& c : cases) {
    comm_.SetBase(c.base);
    const size_t before = Outs().size();
    MbPageOutcome o = runReadRegisters(comm_, c.s, c.columns);
    ASSERT_TRUE(o.complete) << c.name;
    const std::vector<std::string> all = Outs();
    std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
    if (!c.requests.empty()) {
      EXPECT_EQ(sent, c.requests) << c.name;
    }
    if (c.s.display == 2 && c.columns == 10) {
      EXPECT_EQ(sent.size(), 15u) << c.name;
    }
    EXPECT_EQ(o.text.rfind(c.starts, 0), 0u) << c.name << "\n" << o.text.substr(0, 200);
    int lines = 0;
    for (char ch : o.text) lines += ch == '\n';
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST_F(TolvikPages, AnExceptionReplyEndsTheRunAfterTheEarlierBlocks) {
  MBReadRegsSettings s{2, 100, 150, 1};  // the second block passes the map's end
  MbPageOutcome o = runReadRegisters(comm_, s, 1);
  ASSERT_TRUE(o.complete);
  const std::string tail = "[163] = 1630  0x065E\r\nBad Rsponse, ExceptionCode:2( ILLEGAL DATA ADDRESS )";
  EXPECT_EQ(o.text.substr(o.text.size() - tail.size()), tail);
  EXPECT_EQ(o.text.rfind("[100] = 1000  0x03E8\r\n", 0), 0u);
  EXPECT_EQ(Outs().size(), 2u);
}

TEST_F(TolvikPages, WriteRegistersSendsThePartsBytesAndMbpollReadsThemBack) {
  MBWriteRegSettings w{3, 10, 1, 3, 2};
  {
    // A transport of its own: the server takes one client at a time, and a
    // gateway transport keeps its connection until it goes.
    TolvikComm once;
    once.SetGateway("127.0.0.1", server_.Port());
    once.SetKind(kTolvikGateway);
    std::string out;
    once.SetLinesObserver([&out](const std::string& o, const std::string&) { out = o; });
    MbPageOutcome o = runWriteRegister(once, w);
    ASSERT_TRUE(o.complete);
    EXPECT_EQ(out, "100003000306000A000B000C");
    EXPECT_EQ(o.text, "3 registers  6 bytes written.\r\n");
  }
  const std::string cmd = "mbpoll -m tcp -a 1 -0 -r 3 -c 3 -1 -p " + std::to_string(server_.Port()) +
                          " 127.0.0.1 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  EXPECT_NE(out.find("[3]: \t10"), std::string::npos) << out;
  EXPECT_NE(out.find("[4]: \t11"), std::string::npos) << out;
  EXPECT_NE(out.find("[5]: \t12"), std::string::npos) << out;
  MbPageOutcome o;

  w.width = 1;  // single bytes
  runWriteRegister(comm_, w);
  EXPECT_EQ(Outs().back(), "1000030003030A0B0C");

  w.count = 1;
  o = runWriteRegister(comm_, w);
  EXPECT_EQ(Outs().back(), "060003000A");
  EXPECT_EQ(o.text, "[3] = 10  0x000A\r\n");

  w.count = 124;
  o = runWriteRegister(comm_, w);
  EXPECT_FALSE(o.sent);
  EXPECT_NE(o.message.find("123"), std::string::npos);
  w.count = 3;
  w.width = 2;
  w.registerNumber = 199;  // past the map: an exception
  o = runWriteRegister(comm_, w);
  EXPECT_EQ(o.text, "Bad Rsponse: ExceptionCode:2");
}

// On the libmodbus server: the coil chosen changes, the holding register of
// the same number does not.
TEST_F(TolvikPages, WriteSingleCoilSwitchesTheCoilAndLeavesTheRegister) {
  ASSERT_FALSE(server_.Coil(30));
  MbPageOutcome o = runWriteRegister(comm_, MBWriteRegSettings{30, 1, 0, 1, 2});
  ASSERT_TRUE(o.complete) << o.message;
  EXPECT_EQ(Outs().back(), "05001EFF00");
  EXPECT_EQ(o.text, "[30] = 1  0xFF00\r\n");
  EXPECT_TRUE(server_.Coil(30));
  EXPECT_EQ(server_.HoldingRegister(30), 300);
  o = runWriteRegister(comm_, MBWriteRegSettings{30, 0, 0, 1, 2});
  EXPECT_EQ(o.text, "[30] = 0  0x0000\r\n");
  EXPECT_FALSE(server_.Coil(30));
  EXPECT_EQ(server_.HoldingRegister(30), 300);
  EXPECT_EQ(server_.Requests(), 2);
}

// A unit behind a Modbus/TCP gateway answers a read of 4 holding registers
// with 6: the page tells it, and the IN line shows the frame as it came.
TEST_F(TolvikPages, AReplyOfAnotherCountIsToldAndTheInLineShowsItWhole) {
  ModbusGatewayPeer unit([](uint8_t, const Bytes& pdu) -> std::optional<Bytes> {
    Bytes reply{pdu[0], 12};
    for (int i = 0; i < 6; ++i) reply.insert(reply.end(), {0x12, static_cast<uint8_t>(i)});
    return reply;
  });
  comm_.SetGateway("127.0.0.1", unit.Port());
  const MbPageOutcome o = runReadRegisters(comm_, MBReadRegsSettings{2, 0, 4, 1}, 1);
  ASSERT_TRUE(o.complete);
  EXPECT_EQ(o.text, "Bad Rsponse, Wrong number of registers:6 (4 asked)");
  EXPECT_EQ(Outs().back(), "0300000004");
  // MBAP header (transaction id, protocol 0, length 15, unit 1), then the PDU.
  EXPECT_EQ(Ins().back().substr(4), "0000000F01030C120012011202120312041205");
}

TEST_F(TolvikPages, AFailedTransactionShowsTheCommErrorInTheInLine) {
  comm_.SetGateway("127.0.0.1", 1);  // nobody listens there
  MBReadRegsSettings s{2, 0, 10, 1};
  MbPageOutcome o = runReadRegisters(comm_, s, 1);
  EXPECT_FALSE(o.complete);
  EXPECT_TRUE(o.text.empty());
  EXPECT_EQ(Ins().back().rfind("len=0 Comm Error: ", 0), 0u) << Ins().back();
  MBWriteRegSettings w;
  o = runWriteRegister(comm_, w);
  EXPECT_EQ(o.text.rfind("Bad Rsponse: ", 0), 0u);
}

// Every unit address the request's address byte holds goes out as it is,
// 248 to 255 among them, as the device address or named by the caller.
TEST_F(TolvikPages, UnitAddressesUpTo255GoOutAsTheyAre) {
  const Bytes pdu = {3, 0, 0, 0, 1};
  for (int32_t address : {248, 250, 255}) {
    comm_.SetDeviceAddress(address);
    std::unique_ptr<MBResult> r(comm_.Transact(pdu.data(), 5, 0));
    ASSERT_EQ(r->GetState(), kMBComplete) << address << " " << r->GetErrorText();
    char unit[3];
    std::snprintf(unit, sizeof unit, "%02X", static_cast<unsigned>(address));
    EXPECT_EQ(Ins().back().substr(12, 2), unit);  // the MBAP unit id of the reply
    comm_.SetDeviceAddress(1);
    std::unique_ptr<MBResult> named(comm_.Transact(pdu.data(), 5, address));
    ASSERT_EQ(named->GetState(), kMBComplete) << address;
    EXPECT_EQ(Ins().back().substr(12, 2), unit);
  }
}

// A register's value goes out typed signed or unsigned (-1 as FFFF, shown
// signed in the echo), a byte's likewise (-128 as 80).
TEST_F(TolvikPages, ValuesAreTypedSignedOrUnsigned) {
  struct Case {
    MBWriteRegSettings s;
    const char* request;
    const char* shown;  // null: not looked at
  };
  const Case cases[] = {
      {{3, -1, 1, 1, 2}, "060003FFFF", "[3] = -1  0xFFFF\r\n"},
      {{3, -32768, 1, 1, 2}, "0600038000", "[3] = -32768  0x8000\r\n"},
      {{3, 65535, 1, 1, 2}, "060003FFFF", "[3] = -1  0xFFFF\r\n"},
      // The server takes no byte-wide registers: only the request counts.
      {{3, -128, 1, 2, 1}, "100003000202" "8081", nullptr},
      {{3, 254, 1, 2, 1}, "100003000202" "FEFF", nullptr},
      {{3, -2, 1, 3, 2}, "100003000306" "FFFEFFFF0000", "3 registers  6 bytes written.\r\n"},
  };
  for (const Case& c : cases) {
    const MbPageOutcome o = runWriteRegister(comm_, c.s);
    ASSERT_TRUE(o.sent) << c.request << " " << o.message;
    EXPECT_EQ(Outs().back(), c.request);
    if (c.shown != nullptr) {
      EXPECT_EQ(o.text, c.shown) << c.request;
    }
  }
}

TEST_F(TolvikPages, AddressZeroGoesToTheDeviceAddress) {
  comm_.SetDeviceAddress(9);
  const Bytes pdu = {3, 0, 0, 0, 1};
  std::unique_ptr<MBResult> r(comm_.Transact(pdu.data(), 5, 0));
  ASSERT_EQ(r->GetState(), kMBComplete);
  EXPECT_EQ(Ins().back().substr(12, 2), "09");  // the MBAP unit id of the reply
}

// Every field out of the range of what it goes into: the message names the
// field and its range, and nothing reaches the server.
TEST_F(TolvikPages, FieldsOutOfRangeAreRefusedAndNothingIsSent) {
  struct Case {
    const char* name;
    std::function<MbPageOutcome()> run;
    const char* message;
  };
  auto write = [this](int32_t reg, int32_t value, int32_t count, int32_t width, int32_t base) {
    return [this, reg, value, count, width, base] {
      comm_.SetBase(base);
      return runWriteRegister(comm_, MBWriteRegSettings{reg, value, 1, count, width});
    };
  };
  auto read = [this](int32_t start, int32_t count, int32_t display, int32_t columns, int32_t base) {
    return [this, start, count, display, columns, base] {
      comm_.SetBase(base);
      return runReadRegisters(comm_, MBReadRegsSettings{2, start, count, display}, columns);
    };
  };
  const Case cases[] = {
      {"register 65539", write(65539, 1, 1, 2, 0), "Reg No. 65539 is out of range (0 to 65535)."},
      {"register 0 at base 1", write(0, 1, 1, 2, 1), "Reg No. 0 is out of range (1 to 65536)."},
      {"value 70000", write(3, 70000, 1, 2, 0), "Value 70000 is out of range (-32768 to 65535)."},
      {"value 65536", write(3, 65536, 1, 2, 0), "Value 65536 is out of range (-32768 to 65535)."},
      {"value -32769", write(3, -32769, 1, 2, 0), "Value -32769 is out of range (-32768 to 65535)."},
      {"bytes past 255", write(3, 254, 3, 1, 0), "Value 254 is out of range (-128 to 253)."},
      {"bytes below -128", write(3, -129, 3, 1, 0), "Value -129 is out of range (-128 to 253)."},
      {"words past 65535", write(3, 65535, 2, 2, 0), "Value 65535 is out of range (-32768 to 65534)."},
      {"words below -32768", write(3, -32769, 2, 2, 0), "Value -32769 is out of range (-32768 to 65534)."},
      {"registers past the end", write(65534, 1, 3, 2, 0), "Reg No. 65534 is out of range (0 to 65533)."},
      {"not a number", write(kMbNotANumber, 1, 1, 2, 0), "Reg No. is not a number (0 to 65535)."},
      {"start 65536", read(65536, 1, 1, 1, 0), "Start Reg No. 65536 is out of range (0 to 65535)."},
      {"start 0 at base 1", read(0, 1, 1, 1, 1), "Start Reg No. 0 is out of range (1 to 65536)."},
      {"count past the end", read(65530, 10, 1, 1, 0), "Number of Registers 10 is out of range (0 to 6)."},
      {"columns 0", read(0, 3, 2, 0, 0), "Columns 0 is out of range (1 to 125)."},
      {"columns 200", read(0, 130, 2, 200, 0), "Columns 200 is out of range (1 to 125)."},
      {"function code 0146", [this] {
         MBGeneralSettings g;
         g.functionCode = 0x146;
         return runGeneral(comm_, g);
       },
       "Func Code 0146 is out of range (00 to FF)."},
  };
  for (const Case& c : cases) {
    const int before = server_.Requests();
    const size_t outs = Outs().size();
    const MbPageOutcome o = c.run();
    EXPECT_FALSE(o.sent) << c.name;
    EXPECT_EQ(o.message, c.message) << c.name;
    EXPECT_EQ(server_.Requests(), before) << c.name;
    EXPECT_EQ(Outs().size(), outs) << c.name;
  }
  comm_.SetBase(0);
  // The unit address and the gateway's port are the window's: refused at
  // the transaction, the IN line says why.
  const Bytes pdu = {3, 0, 0, 0, 1};
  for (int32_t address : {258, 256, -5}) {
    comm_.SetDeviceAddress(address);
    std::unique_ptr<MBResult> r(comm_.Transact(pdu.data(), 5, 0));
    EXPECT_EQ(r->GetState(), kMBNotSent);
    EXPECT_EQ(Ins().back(),
              "len=0 Comm Error: Device Addr " + std::to_string(address) + " is out of range (0 to 255).");
    EXPECT_EQ(Outs().back(), "");
  }
  comm_.SetDeviceAddress(1);
  comm_.SetGateway("127.0.0.1", 70000);
  std::unique_ptr<MBResult> r(comm_.Transact(pdu.data(), 5, 0));
  EXPECT_EQ(Ins().back(), "len=0 Comm Error: TCP Port 70000 is out of range (1 to 65535).");
  EXPECT_EQ(server_.Requests(), 0);
}

TEST(TolvikTyped, NumbersAsTyped) {
  EXPECT_EQ(typedNumber("65539"), 65539);
  EXPECT_EQ(typedNumber(" 12 "), 12);
  EXPECT_EQ(typedNumber("12a"), kMbNotANumber);
  EXPECT_EQ(typedNumber(""), kMbNotANumber);
  EXPECT_EQ(typedNumber("4294967299"), INT32_MAX);  // never wraps to 3
  EXPECT_EQ(typedNumber("-99999999999999999999"), INT32_MIN + 1);
}

// As a request leaves, the sending observer has its OUT text before the
// answer comes.
TEST_F(TolvikPages, TheOutTextIsToldAsTheRequestLeaves) {
  std::vector<std::string> sending;
  comm_.SetSendingObserver([&](const std::string& out) {
    sending.push_back(out);
    EXPECT_EQ(server_.Requests(), 0) << "told before the server had it";
  });
  MBGeneralSettings g;
  g.functionCode = 3;
  std::snprintf(g.data, sizeof g.data, "00000001");
  ASSERT_TRUE(runGeneral(comm_, g).complete);
  EXPECT_EQ(sending, std::vector<std::string>{"0300000001"});
  EXPECT_EQ(server_.Requests(), 1);
  comm_.SetSendingObserver(nullptr);
}

TEST(TolvikSerial, ReadRegistersOverTheSerialKindAgainstAnRtuServer) {
  qvNet::SetRequestPauseMs(0);
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  ModbusRtuTestServer server(pty.b(), 1, 100);
  ASSERT_TRUE(server.running());
  for (int i = 0; i < 100; ++i) server.SetHoldingRegister(i, static_cast<uint16_t>(7 * i));
  TolvikComm comm;
  comm.SetKind(kTolvikSerial);
  comm.SetSerial(pty.a().c_str(), 19200);
  std::string in;
  comm.SetLinesObserver([&in](const std::string&, const std::string& i) { in = i; });
  MBReadRegsSettings s{2, 1, 3, 1};
  MbPageOutcome o = runReadRegisters(comm, s, 1);
  ASSERT_TRUE(o.complete) << in;
  EXPECT_EQ(o.text, "[1] = 0007  0x0007\r\n[2] = 0014  0x000E\r\n[3] = 0021  0x0015\r\n");
  EXPECT_EQ(in.substr(0, 6), "010306");  // the RTU frame: address, function, byte count
  comm.ClearSerial();
  std::unique_ptr<MBResult> r(comm.Transact(reinterpret_cast<const uint8_t*>("\x03\0\0\0\1"), 5, 0));
  EXPECT_EQ(r->GetState(), kMBNotSent);
  qvNet::SetRequestPauseMs(20);
}

// Answers every request with the one reply it was given.
class OneReplyTransactor : public MbTransactor {
 public:
  explicit OneReplyTransactor(Bytes reply) : reply_(std::move(reply)) {}
  MBResult* Transact(const uint8_t*, int32_t, int32_t) override { return newScriptedResult(kMBComplete, reply_, ""); }
  void ReleasePort() override {}
  int32_t GetBase() override { return 0; }

 private:
  Bytes reply_;
};

// The device as a transactor: each request is recorded and answered by the
// function given (the request and how many came before it).
class DeviceTransactor : public MbTransactor {
 public:
  using Answer = std::function<Bytes(const Bytes& request, int call)>;
  explicit DeviceTransactor(Answer answer, int32_t base = 0) : answer_(std::move(answer)), base_(base) {}
  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t) override {
    requests_.emplace_back(pdu, pdu + length);
    return newScriptedResult(kMBComplete, answer_(requests_.back(), static_cast<int>(requests_.size()) - 1), "");
  }
  void ReleasePort() override {}
  int32_t GetBase() override { return base_; }
  std::vector<std::string> Requests() const {
    std::vector<std::string> hex;
    for (const Bytes& r : requests_) hex.push_back(hexText(r.data(), static_cast<int32_t>(r.size())));
    return hex;
  }

 private:
  Answer answer_;
  int32_t base_;
  std::vector<Bytes> requests_;
};

// Functions 5 and 6 answer with the request itself.
Bytes echo(const Bytes& request, int) { return request; }

// "(05) Write Single Coil" (index 0) writes one coil, FF00 for any value but
// 0, and shows its echo; several registers are refused before anything is
// sent. "(06) Write Single Register" (index 1) writes registers as ever.
TEST(TolvikWriteCoil, TheFunctionChosenIsTheFunctionOnTheWire) {
  struct Case {
    const char* what;
    MBWriteRegSettings s;
    int32_t base;
    const char* request;  // null: nothing sent
    const char* text;     // the response box
  };
  const Case cases[] = {
      {"coil on", {31, 1, 0, 1, 2}, 0, "05001FFF00", "[31] = 1  0xFF00\r\n"},
      {"coil off", {31, 0, 0, 1, 2}, 0, "05001F0000", "[31] = 0  0x0000\r\n"},
      {"coil by -1", {31, -1, 0, 1, 2}, 0, "05001FFF00", "[31] = 1  0xFF00\r\n"},
      {"coil by 2 at base 1", {32, 2, 0, 1, 1}, 1, "05001FFF00", "[32] = 1  0xFF00\r\n"},
      {"coil, number 0", {31, 1, 0, 0, 2}, 0, "05001FFF00", "[31] = 1  0xFF00\r\n"},
      {"three coils", {31, 1, 0, 3, 2}, 0, nullptr,
       "(05) Write Single Coil writes one coil: Number of Registers 3 is more than 1. Nothing was sent."},
      {"two hundred coils", {31, 1, 0, 200, 2}, 0, nullptr,
       "(05) Write Single Coil writes one coil: Number of Registers 200 is more than 1. Nothing was sent."},
      {"register", {31, 1, 1, 1, 2}, 0, "06001F0001", "[31] = 1  0x0001\r\n"},
      {"register 0", {31, 0, 1, 1, 2}, 0, "06001F0000", "[31] = 0  0x0000\r\n"},
  };
  for (const Case& c : cases) {
    DeviceTransactor device(echo, c.base);
    const MbPageOutcome o = runWriteRegister(device, c.s);
    if (c.request == nullptr) {
      EXPECT_FALSE(o.sent) << c.what;
      EXPECT_TRUE(device.Requests().empty()) << c.what;
      EXPECT_EQ(o.message, c.text) << c.what;
      continue;
    }
    ASSERT_TRUE(o.complete) << c.what << " " << o.message;
    EXPECT_EQ(device.Requests(), std::vector<std::string>{c.request}) << c.what;
    EXPECT_EQ(o.text, c.text) << c.what;
  }
  // Several registers: function 16 whatever the list says, as before.
  DeviceTransactor device([](const Bytes& r, int) { return Bytes(r.begin(), r.begin() + 5); });
  const MbPageOutcome o = runWriteRegister(device, MBWriteRegSettings{3, 10, 1, 3, 2});
  EXPECT_EQ(device.Requests(), std::vector<std::string>{"100003000306000A000B000C"});
  EXPECT_EQ(o.text, "3 registers  6 bytes written.\r\n");
  // An echo that names no coil state is not shown as one.
  DeviceTransactor odd([](const Bytes&, int) { return Bytes{0x05, 0x00, 0x1F, 0x00, 0x01}; });
  EXPECT_EQ(runWriteRegister(odd, MBWriteRegSettings{31, 1, 0, 1, 2}).text,
            "Bad Response: Coil echo 0x0001, not FF00 or 0000");
}

// A device that answers each read with `deltas[k]` more registers (coils'
// and inputs' data bytes) than the k-th request asked (the last delta for
// later ones). Register a holds 0x1000 + a, coil or input a is on for a
// multiple of 3; what a reply carries beyond the block is 0xBEEF or 0xFF.
Bytes readAnswer(const Bytes& request, int call, const std::vector<int>& deltas) {
  const int delta = deltas[std::min(static_cast<size_t>(call), deltas.size() - 1)];
  const int function = request[0];
  const int start = request[1] << 8 | request[2];
  const int asked = request[3] << 8 | request[4];
  Bytes reply{static_cast<uint8_t>(function), 0};
  if (function <= 2) {
    const int bytes = (asked + 7) / 8 + delta;
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int k = 8 * i + bit;
        const bool on = k < asked ? (start + k) % 3 == 0 : true;
        if (on) b = static_cast<uint8_t>(b | 1 << bit);
      }
      reply.push_back(b);
    }
  } else {
    for (int i = 0; i < asked + delta; ++i) {
      const int value = i < asked ? 0x1000 + start + i : 0xBEEF;
      reply.push_back(static_cast<uint8_t>(value >> 8));
      reply.push_back(static_cast<uint8_t>(value));
    }
  }
  reply[1] = static_cast<uint8_t>(reply.size() - 2);
  return reply;
}

// The lines "[n] = v  0xV" at the start of a text, as (n, V), and the text
// after them.
struct Listing {
  std::vector<std::pair<int, int>> lines;
  std::string rest;
};
Listing listingOf(const std::string& text) {
  Listing l;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    int number = -1, value = -1;
    unsigned hex = 0;
    if (std::sscanf(text.substr(at, end - at).c_str(), "[%d] = %d  0x%X", &number, &value, &hex) != 3) break;
    l.lines.emplace_back(number, static_cast<int>(hex));
  }
  l.rest = text.substr(at);
  return l;
}

// What a register or bit of a number holds on that device.
int ownValue(int function, int number) { return function <= 2 ? (number % 3 == 0 ? 1 : 0) : 0x1000 + number; }

// A block answered with more or fewer registers (or bytes of coils and
// inputs) than it asked is told with both counts and ends the run; only the
// blocks answered exactly are listed, each number once, with its own value.
TEST(TolvikReadCounts, OnlyRepliesOfTheCountAskedAreListed) {
  struct Case {
    const char* what;
    int32_t functionIndex;
    int32_t count;
    std::vector<int> deltas;
    int listed;         // numbers listed
    int requests;       // requests sent
    const char* fault;  // the end of the text; null: none
  };
  const Case cases[] = {
      {"4 registers, 2 more", 2, 4, {2}, 0, 1, "Bad Rsponse, Wrong number of registers:6 (4 asked)"},
      {"4 registers, 1 fewer", 2, 4, {-1}, 0, 1, "Bad Rsponse, Wrong number of registers:3 (4 asked)"},
      {"4 registers", 2, 4, {0}, 4, 1, nullptr},
      {"70 registers, the first block 2 more", 2, 70, {2}, 0, 1, "Bad Rsponse, Wrong number of registers:66 (64 asked)"},
      {"70 registers, the first block 1 fewer", 2, 70, {-1}, 0, 1, "Bad Rsponse, Wrong number of registers:63 (64 asked)"},
      {"70 registers, the second block 2 more", 2, 70, {0, 2}, 64, 2, "Bad Rsponse, Wrong number of registers:8 (6 asked)"},
      {"70 registers, the second block 1 fewer", 2, 70, {0, -1}, 64, 2,
       "Bad Rsponse, Wrong number of registers:5 (6 asked)"},
      {"70 registers", 2, 70, {0}, 70, 2, nullptr},
      {"input registers, 2 more", 3, 4, {2}, 0, 1, "Bad Rsponse, Wrong number of registers:6 (4 asked)"},
      {"70 input registers, the second block 1 fewer", 3, 70, {0, -1}, 64, 2,
       "Bad Rsponse, Wrong number of registers:5 (6 asked)"},
      {"70 input registers", 3, 70, {0}, 70, 2, nullptr},
      {"10 coils, 2 bytes more", 0, 10, {2}, 0, 1, "Bad Rsponse, Wrong byte count:4 (2 for 10 coils)"},
      {"10 coils, 1 byte fewer", 0, 10, {-1}, 0, 1, "Bad Rsponse, Wrong byte count:1 (2 for 10 coils)"},
      {"10 coils", 0, 10, {0}, 10, 1, nullptr},
      {"70 coils, the second block 2 bytes more", 0, 70, {0, 2}, 64, 2, "Bad Rsponse, Wrong byte count:3 (1 for 6 coils)"},
      {"70 coils", 0, 70, {0}, 70, 2, nullptr},
      {"10 inputs, 1 byte fewer", 1, 10, {-1}, 0, 1, "Bad Rsponse, Wrong byte count:1 (2 for 10 inputs)"},
      {"70 inputs, the first block 1 byte more", 1, 70, {1}, 0, 1, "Bad Rsponse, Wrong byte count:9 (8 for 64 inputs)"},
      {"70 inputs", 1, 70, {0}, 70, 2, nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<int> deltas = c.deltas;
    DeviceTransactor device([deltas](const Bytes& r, int call) { return readAnswer(r, call, deltas); });
    const MBReadRegsSettings s{c.functionIndex, 0, c.count, 1};
    const MbPageOutcome o = runReadRegisters(device, s, 1);
    EXPECT_TRUE(o.complete) << c.what;
    EXPECT_EQ(static_cast<int>(device.Requests().size()), c.requests) << c.what;
    const Listing l = listingOf(o.text);
    EXPECT_EQ(l.rest, c.fault != nullptr ? c.fault : "") << c.what;
    // The numbers in turn from 0, each once, each with its own value.
    std::vector<std::pair<int, int>> own;
    for (int n = 0; n < c.listed; ++n) own.emplace_back(n, ownValue(readFunctionCode(c.functionIndex), n));
    EXPECT_EQ(l.lines, own) << c.what;
  }
}

// The other displays list nothing of a block with another count either.
TEST(TolvikReadCounts, HexAndColumnsListNothingOfABlockWithAnotherCount) {
  struct Case {
    const char* what;
    MBReadRegsSettings s;
    int32_t columns;
    std::vector<int> deltas;
    std::string text;
  };
  const Case cases[] = {
      {"hex, 2 more", {2, 0, 4, 0}, 1, {2}, "Bad Rsponse, Wrong number of registers:6 (4 asked)"},
      {"hex", {2, 0, 4, 0}, 1, {0}, "[0000]: 00 01 02 03\r\n"},
      {"columns of 2, the second row 1 fewer", {2, 0, 4, 2}, 2, {0, -1},
       "  4096,  4097,\r\nBad Rsponse, Wrong number of registers:1 (2 asked)"},
      {"coils in hex, 1 byte more", {0, 0, 16, 0}, 1, {1}, "Bad Rsponse, Wrong byte count:3 (2 for 16 coils)"},
      {"coils in hex", {0, 0, 16, 0}, 1, {0}, "[0000]: 49 92\r\n"},
  };
  for (const Case& c : cases) {
    const std::vector<int> deltas = c.deltas;
    DeviceTransactor device([deltas](const Bytes& r, int call) { return readAnswer(r, call, deltas); });
    EXPECT_EQ(runReadRegisters(device, c.s, c.columns).text, c.text) << c.what;
  }
}

// Up to the pages' short-reply lengths (3 bytes read, 4 written) a reply
// the reader refuses is shown as an exception with its second byte, as
// always; a longer one the reader refuses is no exception, and the page
// says what is wrong with it. A reply the reader passes is shown whatever
// its length.
TEST(TolvikReplies, TheReadersStatusDecidesWhatThePageShows) {
  struct Case {
    const char* what;
    bool write;
    Bytes reply;
    std::string text;
  };
  const Case cases[] = {
      {"read exception", false, {0x83, 0x02}, "Bad Rsponse, ExceptionCode:2( ILLEGAL DATA ADDRESS )"},
      {"read exception of three bytes", false, {0x83, 0x02, 0x00},
        "Bad Rsponse, ExceptionCode:2( ILLEGAL DATA ADDRESS )"},
      {"read of one byte", false, {0x03}, "Bad Rsponse, ExceptionCode:0( Unknown Exception 00 )"},
      {"read short of three bytes", false, {0x03, 0x02, 0x00}, "Bad Rsponse, ExceptionCode:2( ILLEGAL DATA ADDRESS )"},
      {"read exception of four bytes", false, {0x83, 0x02, 0x00, 0x00},
        "Bad Response: Exception reply of 4 bytes, not 2"},
      {"read of function 4", false, {0x04, 0x02, 0x00, 0x0A}, "Bad Response: Reply of function 4 to function 3"},
      {"read byte count 0", false, {0x03, 0x00, 0x00, 0x0A}, "Bad Response: Byte count 0"},
      {"read odd byte count", false, {0x03, 0x03, 0x00, 0x0A, 0x00}, "Bad Response: Odd byte count 3 for registers"},
      {"read past the reply", false, {0x03, 0x04, 0x00, 0x0A}, "Bad Response: Byte count 4, only 2 data bytes"},
      {"read", false, {0x03, 0x02, 0x00, 0x0A}, "[5] = 0010  0x000A\r\n"},
      {"write exception", true, {0x86, 0x02}, "Bad Rsponse: ExceptionCode:2"},
      {"write short", true, {0x06, 0x00, 0x05}, "Bad Rsponse: ExceptionCode:0"},
      {"write exception of four bytes", true, {0x86, 0x03, 0x00, 0x05}, "Bad Rsponse: ExceptionCode:3"},
      {"write exception of five bytes", true, {0x86, 0x03, 0x00, 0x05, 0x00},
        "Bad Response: Exception reply of 5 bytes, not 2"},
      {"write of function 16", true, {0x10, 0x00, 0x05, 0x00, 0x01},
        "Bad Response: Reply of function 16 to function 6"},
      {"write echo", true, {0x06, 0x00, 0x05, 0x00, 0x0A}, "[5] = 10  0x000A\r\n"},
  };
  for (const Case& c : cases) {
    OneReplyTransactor t(c.reply);
    const MbPageOutcome o = c.write ? runWriteRegister(t, MBWriteRegSettings{5, 10, 1, 1, 2})
                                    : runReadRegisters(t, MBReadRegsSettings{2, 5, 1, 1}, 1);
    EXPECT_TRUE(o.complete) << c.what;
    EXPECT_EQ(o.text, c.text) << c.what;
  }
}

}  // namespace
