// The Modbus/TCP gateway transport in front of emulated controllers: the
// gateway peer forwards each request by unit id to the controllers of a
// device set, so plain Modbus functions and controller commands cross the
// gateway to the device the unit id names.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/gatewaynet.h"
#include "runtime/commands/qvcommands.h"
#include "testing/gatewaypeer.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/emugateway.h"

namespace {

using Bytes = std::vector<uint8_t>;

class GatewayToControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = peer_.Port();
    net_->SetServer(s);
  }
  std::unique_ptr<MBResult> Transact(uint8_t unit, const Bytes& pdu) {
    return std::unique_ptr<MBResult>(
        net_->Transaction(unit, pdu.data(), static_cast<int32_t>(pdu.size()), true, 0));
  }
  static Bytes Pdu(MBResult& r) { return Bytes(r.GetPdu(), r.GetPdu() + r.GetPduLength()); }

  EmuDeviceSet devices_;  // outlives the peer that serves it
  ModbusGatewayPeer peer_{emuGatewayForwarder(devices_)};
  std::unique_ptr<GatewayNet> net_{newGatewayNet()};
};

struct UnitExchange {
  uint8_t unit;
  Bytes request;
  Bytes reply;
};

}  // namespace

TEST_F(GatewayToControllers, FunctionsOneToSixReachTheControllerTheUnitIdNames) {
  EmuDevice& nine = devices_.Add(9, 41);
  nine.SetRegister(0, 0x1234);
  nine.SetRegister(1, 0xBEEF);
  nine.SetBit(3, true);
  nine.SetBit(9, true);
  devices_.Add(10, 12).SetRegister(0, 0x0A0B);
  // Requests and replies as the function descriptions give them (words
  // big-endian, bits packed from the low bit of the first byte).
  const std::vector<UnitExchange> table = {
      {9, {1, 0, 0, 0, 10}, {1, 2, 0x08, 0x02}},  // coils 0..9: 3 and 9 on
      {9, {2, 0, 9, 0, 1}, {2, 1, 1}},
      {9, {3, 0, 0, 0, 2}, {3, 4, 0x12, 0x34, 0xBE, 0xEF}},
      {9, {4, 0, 7, 0, 1}, {4, 2, 0, 41}},  // register 7: the model
      {10, {3, 0, 0, 0, 1}, {3, 2, 0x0A, 0x0B}},
      {10, {4, 0, 7, 0, 1}, {4, 2, 0, 12}},
      {9, {5, 0, 4, 0xFF, 0x00}, {5, 0, 4, 0xFF, 0x00}},
      {9, {1, 0, 4, 0, 1}, {1, 1, 1}},
      {9, {6, 0, 1, 0x56, 0x78}, {6, 0, 1, 0x56, 0x78}},
      {9, {3, 0, 1, 0, 1}, {3, 2, 0x56, 0x78}},
      {9, {5, 0, 3, 0x00, 0x00}, {5, 0, 3, 0x00, 0x00}},
      {9, {3, 0x01, 0x00, 0, 1}, {0x83, 0x02}},  // register 256: past the table
      {9, {7}, {0x87, 0x01}},                    // not a function of the device
  };
  for (const UnitExchange& e : table) {
    std::unique_ptr<MBResult> r = Transact(e.unit, e.request);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
    EXPECT_EQ(Pdu(*r), e.reply) << "unit " << int(e.unit) << " function " << int(e.request[0]);
    EXPECT_EQ(r->GetHeaderField(), e.unit);
  }
  EXPECT_TRUE(nine.Bit(4));
  EXPECT_FALSE(nine.Bit(3));
  EXPECT_EQ(nine.Register(1), 0x5678);
  EXPECT_EQ(devices_.Find(10)->Register(1), 0);
  EXPECT_EQ(peer_.Requests(), static_cast<int>(table.size()));
  EXPECT_EQ(peer_.Connections(), 1);
}

TEST_F(GatewayToControllers, IdentificationCrossesTheGateway) {
  devices_.Add(9, 12);
  EmuDevice& d = devices_.Add(17, 41);
  d.SetVersion(2, 5);
  d.SetStamp(0x1122334455667788ull);
  d.SetTexts("Tivra5", "Boiler room", "r7");
  RTStatus st;
  DeviceIdentRecord ident;
  ASSERT_TRUE(cmdIdentScan(st, net_.get(), 17, ident).IsOk()) << st.text;
  EXPECT_EQ(ident.model, 41);
  EXPECT_EQ(ident.versionMajor, 2);
  EXPECT_EQ(ident.versionMinor, 5);
  EXPECT_EQ(ident.stamp, 0x1122334455667788ull);
  EXPECT_STREQ(ident.text1, "Tivra5");
  EXPECT_STREQ(ident.text2, "Boiler room");
  EXPECT_STREQ(ident.text3, "r7");
  // The request went out as 0x46 0x03 to unit 17 in one MBAP frame.
  int32_t length = 0;
  const uint8_t* request = net_->GetLastRequest(length);
  ASSERT_EQ(length, 9);
  EXPECT_EQ(Bytes(request + 2, request + length), (Bytes{0, 0, 0, 3, 17, 0x46, 0x03}));
}
