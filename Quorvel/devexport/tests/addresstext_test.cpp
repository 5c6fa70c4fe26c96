// The address text of Add Device(s) and the free unit addresses.
#include <gtest/gtest.h>

#include <vector>

#include "Quorvel/devexport/addresstext.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/countedptr.h"

namespace {

// A range is not handled alike at both ends: "0-5" starts at 0 and gives nothing at all, while
// "245-250" keeps its part up to 247. A repeated address keeps its first place, so "2,1-3" gives
// 2, 1, 3.
TEST(AddressText, ParsesNumbersAndRanges) {
  struct Case {
    const char* text;
    std::vector<int32_t> addresses;
  } cases[] = {
      {"3,3,0,5-4,7:9", {3, 7, 8, 9}},
      {"3,10, 101:110", {3, 10, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
      {"", {}},
      {" \t,\r\n", {}},
      {"0-5", {}},
      {"5-0", {}},
      {"2,1-3", {2, 1, 3}},
      // Outside the unit addresses: left out like 0.
      {"248,255,1000,247", {247}},
      {"245-250", {245, 246, 247}},
      {"x,4", {4}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseAddressText(c.text), c.addresses) << c.text;
  EXPECT_TRUE(parseAddressText(nullptr).empty());
}

class FreeAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    node = CountedPtr<ControllerDef>(newControllerDef(CT_NETWORK, 0, "Node"));
    // addComm answers the index that getCommAt needs. comm is a plain pointer, so node has to stay
    // alive as long as a test uses it.
    comm = node->getCommAt(node->addComm(CountedPtr<CommDef>(newCommDef(0, 0, "line")), -1));
    ASSERT_NE(comm, nullptr);
  }
  // Both ends are included, so fill(10, 10) takes just address 10.
  void fill(int32_t from, int32_t to) {
    for (int32_t a = from; a <= to; ++a) {
      comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(19, "IO", a, 0)), -1);
    }
  }
  CountedPtr<ControllerDef> node;
  CommDef* comm = nullptr;
};

TEST_F(FreeAddress, FromStartThenFromOne) {
  fill(1, 3);
  fill(10, 10);
  EXPECT_EQ(nextFreeUnitAddress(comm, 1), 4);
  EXPECT_EQ(nextFreeUnitAddress(comm, 10), 11);
  // 0 and 250 are no unit addresses, so both searches begin at 1 and pass the taken 1 to 3.
  EXPECT_EQ(nextFreeUnitAddress(comm, 0), 4);
  EXPECT_EQ(nextFreeUnitAddress(comm, 250), 4);
  fill(11, 247);
  // Now only 4 to 9 are free: nothing is found from 200 to 247, and the search wraps to 4.
  EXPECT_EQ(nextFreeUnitAddress(comm, 200), 4);
}

TEST_F(FreeAddress, NoneAbove247) {
  fill(1, 247);
  // 248 to 254 are free on the line but are no unit addresses.
  EXPECT_EQ(comm->nextFreeAddress(1), 248);
  EXPECT_EQ(nextFreeUnitAddress(comm, 1), 0);
  EXPECT_EQ(nextFreeUnitAddress(comm, 12), 0);
}

TEST_F(FreeAddress, NullComm) { EXPECT_EQ(nextFreeUnitAddress(nullptr, 1), 0); }

}  // namespace
