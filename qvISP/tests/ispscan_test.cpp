// The device scan against the emulated controller line: the address list,
// the identification line, the register's top bit, exceptions and silence.
#include <memory>

#include "qvISP/ispmodels.h"
#include "qvISP/ispscan.h"
#include "qvISP/tests/isp_fixture.h"
#include "qvtoolslib/tokens.h"

namespace {

class IspScanTest : public ispfix::LineTest {
 protected:
  std::string Scan(int32_t address, bool* found = nullptr) {
    std::unique_ptr<DevScanner> scanner(newDevScanner(net_.get(), &oem_));
    std::unique_ptr<DeviceIdent> ident(scanner->scan(address));
    if (found != nullptr) *found = ident->found();
    return ident->text();
  }
  IspOem oem_;
};

TEST_F(IspScanTest, ListVisitsEachAddressOnceInOrder) {
  for (uint8_t a : {1, 3, 5, 6, 7}) {
    EmuDevice& d = line_.Devices().Add(a, 61);
    d.SetVersion(4, 12);
  }
  std::vector<int32_t> addresses;
  splitToList(addresses, "1,3,5-7,3");
  ASSERT_EQ(addresses, (std::vector<int32_t>{1, 3, 5, 6, 7}));
  for (int32_t a : addresses) {
    bool found = false;
    EXPECT_EQ(Scan(a, &found), "Device(" + std::to_string(a) + ")\tTarvo6\tQuorvel:4.12");
    EXPECT_TRUE(found);
  }
  std::vector<int> asked;
  for (const auto& f : line_.Requests())
    if (f.size() > 2 && f[1] == 0x03) asked.push_back(f[0]);
  EXPECT_EQ(asked, (std::vector<int>{1, 3, 5, 6, 7}));
}

// The scan looks 0x82 up as it stands (no model has that code).
TEST_F(IspScanTest, RegisterWithTopBitIsLookedUpUnchanged) {
  line_.Devices().Add(4, 0x82).IgnoreIdentifications(10);
  EXPECT_EQ(Scan(4), "Device(4), Unknown Device");
  line_.Devices().Add(5, 0x02).IgnoreIdentifications(10);
  EXPECT_EQ(Scan(5), "Device(5), Vevoz5U");
}

TEST_F(IspScanTest, ExceptionAndSilence) {
  line_.Devices().Add(8).FailNext(2);
  bool found = true;
  EXPECT_EQ(Scan(8, &found), "Device(8), ExceptionCode 2");
  EXPECT_FALSE(found);
  const std::string silent = Scan(9, &found);
  EXPECT_FALSE(found);
  EXPECT_FALSE(silent.empty());
}

}  // namespace
