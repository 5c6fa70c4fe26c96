/*
 * Checks the port settings of a comm: defaults, change notices, text limits and the saved record.
 * One COMMPortDef holds the settings of all port kinds side by side, and the kind merely selects
 * among them. The tests go through its setters and getters, or build record 5000 by hand from a
 * kind and a row of sub-records and load it. Hand-built records make it possible to try old
 * versions, wrong tags and short bodies that save would not write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/commportdef.h"
#include "model/tests/record_helpers.h"

namespace {

// Stands in for the owning comm and counts the notices it gets from the port.
struct CountingParent : COMMPortDefParent {
  int32_t changes = 0;
  void portChanged() override { ++changes; }
};

CountedPtr<COMMPortDef> newPort(int32_t kind, COMMPortDefParent* parent = nullptr) {
  return CountedPtr<COMMPortDef>(newCOMMPort(kind, parent));
}

// Sets every field of every kind to a value unlike its default.
void fillAll(COMMPortDef& p) {
  p.setPortKind(PK_VEYNET);
  p.serialPort()->setPortName("/dev/ttyUSB3");
  p.serialPort()->setBaudRate(9600);
  p.serialPort()->setTimeOut(1234);
  p.mbGateway()->setHost("gw.example");
  p.mbGateway()->setTcpPort(1502);
  p.veynet()->setUserName("vu");
  p.veynet()->setPassword("vpass");
  p.veynet()->setHost("veynet.example");
  p.veynet()->setTcpPort(8080);
  p.veynet()->setDriverId(7);
  p.veynet()->setUseTcp(1);
  p.larkmesh()->setCommPort("COM9");
  p.larkmesh()->setMacAddress(0xBEEF);
  p.serverGateway()->setHost("sg.example");
  p.serverGateway()->setTcpPort(1001);
  p.serverGateway()->setUserName("su");
  p.serverGateway()->setPassword("spass");
  p.serverGateway()->setNetworkId(42);
}

// Record 5000 with the given sub-records.
std::vector<uint8_t> portRecord(int32_t kind, const std::function<void(pStreamW&)>& subs) {
  // The child record must be closed before its bytes are complete, which happens when p leaves the
  // lambda.
  return recordBytes([&](pStreamW& top) {
    pStreamWChild p(top, kCommPortTag, kCommPortVersion);
    p.PutInt(kind);
    subs(p);
  });
}

// The body of a serial record is 32 bytes of name padded with zeros, then baud rate and time-out:
// 40 bytes. The name must fit into the 32 bytes, as the copy does not check it.
std::vector<uint8_t> serialBody(const char* name, int32_t baud, int32_t timeOut) {
  std::vector<uint8_t> b(32, 0);
  std::memcpy(b.data(), name, std::strlen(name));
  appendLE32(b, baud);
  appendLE32(b, timeOut);
  return b;
}

// The same idea with a 256-byte host field and the TCP port.
std::vector<uint8_t> gatewayBody(const char* host, int32_t port) {
  std::vector<uint8_t> b(256, 0);
  std::memcpy(b.data(), host, std::strlen(host));
  appendLE32(b, port);
  return b;
}

CountedPtr<COMMPortDef> readPort(const std::vector<uint8_t>& bytes) {
  CountedPtr<COMMPortDef> out;
  readRecord(bytes, [&](pStreamR& r) { out.reset(CreateCOMMPort(r, nullptr)); });
  return out;
}

}  // namespace

TEST(CommPortDef, NewDefinitionDefaults) {
  // Runs through all six kinds because the sub-settings exist, with the same defaults, whatever
  // kind is chosen.
  for (int32_t kind = 0; kind <= 5; ++kind) {
    auto p = newPort(kind);
    EXPECT_EQ(p->getPortKind(), kind);
    EXPECT_STREQ(p->serialPort()->getPortName(), "COM1");
    EXPECT_EQ(p->serialPort()->getBaudRate(), 19200);
    // The default time-out is obtained from a function, so the test compares with that function
    // rather than with a number.
    EXPECT_EQ(p->serialPort()->getTimeOut(), localCommTimeOut());
    EXPECT_STREQ(p->mbGateway()->getHost(), "");
    EXPECT_EQ(p->mbGateway()->getTcpPort(), 502);
    EXPECT_STREQ(p->veynet()->getUserName(), "");
    EXPECT_STREQ(p->veynet()->getPassword(), "");
    EXPECT_STREQ(p->veynet()->getHost(), "");
    EXPECT_EQ(p->veynet()->getTcpPort(), 0);
    EXPECT_EQ(p->veynet()->getDriverId(), 0);
    EXPECT_EQ(p->veynet()->getUseTcp(), 0);
    EXPECT_STREQ(p->larkmesh()->getCommPort(), "");
    EXPECT_EQ(p->larkmesh()->getMacAddress(), 0);
    EXPECT_STREQ(p->serverGateway()->getHost(), "");
    EXPECT_EQ(p->serverGateway()->getTcpPort(), 0);
    EXPECT_STREQ(p->serverGateway()->getUserName(), "");
    EXPECT_STREQ(p->serverGateway()->getPassword(), "");
    EXPECT_EQ(p->serverGateway()->getNetworkId(), 0);
  }
  EXPECT_STREQ(portKindName(0), "Local Comm Port");
  EXPECT_STREQ(portKindName(4), "TCP/IP Server Gateway");
  EXPECT_STREQ(portKindName(5), "Simulated");
  // A kind past the last one gives an empty text, not null.
  EXPECT_STREQ(portKindName(6), "");
}

TEST(CommPortDef, EverySetterTellsTheParentEvenWithoutChange) {
  CountingParent parent;
  auto p = newPort(PK_SERIAL, &parent);
  fillAll(*p);
  // fillAll makes 19 calls: one for the kind, 3 serial, 2 gateway, 6 VeyNet, 2 Larkmesh and 5
  // server gateway. A new setter added there changes this number.
  EXPECT_EQ(parent.changes, 19);
  p->mbGateway()->setTcpPort(p->mbGateway()->getTcpPort());
  p->setPortKind(p->getPortKind());
  p->veynet()->setPassword(p->veynet()->getPassword());
  // The three calls above write back the value already stored and still count, 19 + 3.
  EXPECT_EQ(parent.changes, 22);
}

TEST(CommPortDef, TextsAreCutToTheirFields) {
  auto p = newPort(PK_SERIAL);
  std::string longText(400, 'x');
  p->serialPort()->setPortName(longText.c_str());
  // The last byte of each field is kept for the terminating zero: 32 bytes hold 31 characters and
  // 256 hold 255. A null text empties the field.
  EXPECT_EQ(std::strlen(p->serialPort()->getPortName()), 31u);
  p->mbGateway()->setHost(longText.c_str());
  EXPECT_EQ(std::strlen(p->mbGateway()->getHost()), 255u);
  p->mbGateway()->setHost(nullptr);
  EXPECT_STREQ(p->mbGateway()->getHost(), "");
}

TEST(CommPortDef, SwitchingKindsKeepsTheOtherSettings) {
  auto p = newPort(PK_MBGATEWAY);
  p->mbGateway()->setHost("10.0.0.5");
  p->mbGateway()->setTcpPort(5020);
  // Changing the kind must not reset the settings of the kind being left, so the gateway address
  // is still there on return.
  p->setPortKind(PK_SERIAL);
  p->setPortKind(PK_MBGATEWAY);
  EXPECT_STREQ(p->mbGateway()->getHost(), "10.0.0.5");
  EXPECT_EQ(p->mbGateway()->getTcpPort(), 5020);
}

TEST(CommPortDef, RoundTripIsByteExact) {
  auto p = newPort(PK_SERIAL);
  fillAll(*p);
  auto bytes = recordBytes([&](pStreamW& w) { p->save(w); });
  // Header, kind, five sub-records.
  EXPECT_EQ(le32(bytes, 12), 5000);
  EXPECT_EQ(le32(bytes, 16), 105);
  EXPECT_EQ(le32(bytes, 24), PK_VEYNET);
  EXPECT_EQ(le32(bytes, 28), 5002);
  EXPECT_EQ(le32(bytes, 32), 103);
  // The third word of the sub-record header is its length: 32 + 4 + 4 = 40 bytes for the serial
  // settings.
  EXPECT_EQ(le32(bytes, 36), 40);
  auto back = readPort(bytes);
  EXPECT_EQ(recordBytes([&](pStreamW& w) { back->save(w); }), bytes);
  EXPECT_STREQ(back->veynet()->getPassword(), "vpass");
  EXPECT_STREQ(back->serverGateway()->getPassword(), "spass");
  EXPECT_EQ(back->larkmesh()->getMacAddress(), 0xBEEF);

  CountingParent parent;
  // The copy takes its own parent. One notice after setBaudRate shows that copying sent none, and
  // the source keeps its 9600.
  CountedPtr<COMMPortDef> copy(newCOMMPortCopy(p.get(), &parent));
  EXPECT_EQ(recordBytes([&](pStreamW& w) { copy->save(w); }), bytes);
  copy->serialPort()->setBaudRate(300);
  EXPECT_EQ(parent.changes, 1);
  EXPECT_EQ(p->serialPort()->getBaudRate(), 9600);
}

TEST(CommPortDef, ShorterPasswordLeavesNoTraceOfTheOld) {
  auto p = newPort(PK_VEYNET);
  p->veynet()->setPassword("longsecretpassword");
  // Text fields have a fixed width, so bytes behind the end of the text could be saved too. If
  // just "ab" and a zero were written over the old password, "gsecretpassword" would remain behind
  // them. The setter has to clear the rest.
  p->veynet()->setPassword("ab");
  auto bytes = recordBytes([&](pStreamW& w) { p->save(w); });
  std::string all(bytes.begin(), bytes.end());
  EXPECT_EQ(all.find("secret"), std::string::npos);
}

TEST(CommPortDef, SerialVersionRules) {
  struct Case {
    int32_t version;
    int32_t baud;
    int32_t timeOut;
  } cases[] = {{101, 19200, 500}, {102, 9600, 500}, {103, 9600, 300}};
  // Each body holds 9600 and 300, but the version decides what counts. Version 101 ignores both,
  // 102 takes the baud rate, and 103 takes the time-out as well. Before 103 the time-out becomes
  // 500.
  for (const Case& c : cases) {
    auto bytes = portRecord(PK_SERIAL, [&](pStreamW& p) {
      putRawChild(p, 5002, c.version, serialBody("COM4", 9600, 300));
    });
    auto port = readPort(bytes);
    EXPECT_STREQ(port->serialPort()->getPortName(), "COM4") << c.version;
    EXPECT_EQ(port->serialPort()->getBaudRate(), c.baud) << c.version;
    EXPECT_EQ(port->serialPort()->getTimeOut(), c.timeOut) << c.version;
  }
}

TEST(CommPortDef, UnexpectedSubRecordIsPassedOver) {
  // The serial slot holds a gateway record: serial keeps its defaults, and
  // the gateway reads the next record only because it carries 5003.
  auto bytes = portRecord(PK_MBGATEWAY, [&](pStreamW& p) {
    putRawChild(p, 5003, 101, gatewayBody("first", 1));
    putRawChild(p, 5003, 101, gatewayBody("second", 2));
  });
  auto port = readPort(bytes);
  EXPECT_EQ(port->getPortKind(), PK_MBGATEWAY);
  EXPECT_STREQ(port->serialPort()->getPortName(), "COM1");
  EXPECT_STREQ(port->mbGateway()->getHost(), "second");
  EXPECT_EQ(port->mbGateway()->getTcpPort(), 2);

  auto other = portRecord(PK_MBGATEWAY, [&](pStreamW& p) {
    putRawChild(p, 5003, 101, gatewayBody("first", 1));
    // The serial slot uses up the first record and the gateway slot meets 5004. The 5003 record
    // already passed over is not tried again, so the gateway keeps its defaults.
    putRawChild(p, 5004, 101, {});
  });
  port = readPort(other);
  EXPECT_STREQ(port->mbGateway()->getHost(), "");
  EXPECT_EQ(port->mbGateway()->getTcpPort(), 502);
}

TEST(CommPortDef, TruncatedRecordsKeepDefaults) {
  auto bytes = portRecord(PK_LARKMESH, [&](pStreamW& p) {
    putRawChild(p, 5002, 103, {'C', 'O'});  // far too short for the name
  });
  auto port = readPort(bytes);
  EXPECT_EQ(port->getPortKind(), PK_LARKMESH);
  // A name that cannot be read in full is not taken in part: the result is "COM1", not "CO".
  EXPECT_STREQ(port->serialPort()->getPortName(), "COM1");
  EXPECT_EQ(port->serialPort()->getBaudRate(), 19200);

  // Even without any bytes the loader returns a usable object with default settings.
  auto empty = readPort({});
  ASSERT_TRUE(empty.isSet());
  EXPECT_EQ(empty->getPortKind(), PK_SERIAL);
}

TEST(CommPortDef, TimeOutTextIsReadAsDecimal) {
  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit: "  +250ms" gives 250. No digits give 0, and values outside the int32_t range are held
  // at its limits.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"1500", 1500}, {"  +250ms", 250}, {"-40", -40}, {"abc", 0}, {"", 0},
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"\t12 34", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(parseTimeOutText(c.text), c.value) << c.text;
  EXPECT_EQ(parseTimeOutText(nullptr), 0);
}
