/*
 * Checks how typed text becomes a number within a range or a list of device addresses, and which
 * message a refusal gives. Both table tests start from a marker value in the output, so they can
 * tell an untouched result from one that was written.
 */
#include "qvtoolslib/fieldcheck.h"

#include <gtest/gtest.h>

namespace {

constexpr FieldRange kRegister{"Register", 0, 65535};

TEST(FieldCheck, TypedNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
    const char* message;
  };
  const Case cases[] = {
      {"0", true, 0, ""},
      {" 65535 ", true, 65535, ""},
      {"65536", false, 0, "Register 65536 is out of range (0 to 65535)."},
      {"-1", false, 0, "Register -1 is out of range (0 to 65535)."},
      {"12a", false, 0, "Register \"12a\" is not a number (0 to 65535)."},
      {"", false, 0, "Register \"\" is not a number (0 to 65535)."},
      {"99999999999999999999", false, 0, "Register 99999999999999999999 is out of range (0 to 65535)."},
  };
  for (const Case& c : cases) {
    // The marker lies outside the range 0 to 65535, so no accepted entry could produce it.
    int64_t v = -7;
    std::string message;
    EXPECT_EQ(readFieldNumber(c.text, kRegister, v, message), c.ok) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value);
    else EXPECT_EQ(v, -7) << "a refused number leaves the value alone";
  }
  std::string message;
  EXPECT_FALSE(checkFieldNumber(248, kDeviceAddressRange, message));
  EXPECT_EQ(message, "Device address 248 is out of range (1 to 247).");
}

// Entries that read as 0 or as no number, and ranges that run backwards,
// name nothing; only an address past 247 (which a byte would wrap onto
// another unit) refuses the list.
TEST(FieldCheck, AddressLists) {
  // A refusal empties the whole list, even when other entries are good: 1,300,abc,5-2,4 yields
  // nothing and names only 300. The entry 4294967340 is 2^32 + 44, so a 32-bit read would wrap it
  // to 44; it must be refused instead. A backward range such as 300-5 is skipped before its size
  // matters.
  struct Case {
    const char* text;
    std::vector<int32_t> list;
    const char* bad;  // the named entries, or null when accepted
  };
  const Case cases[] = {
      {"1,3,5-7,3", {1, 3, 5, 6, 7}, nullptr},
      {"5:7, 2", {5, 6, 7, 2}, nullptr},
      {"1-3, 5, 7:8, abc, 0", {1, 2, 3, 5, 7, 8}, nullptr},
      {"5-3", {}, nullptr},
      {"", {}, nullptr},
      {"1,,2, ", {1, 2}, nullptr},
      {"0", {}, nullptr},
      {"abc", {}, nullptr},
      {"3x", {3}, nullptr},
      {"1-2-3", {1, 2}, nullptr},
      {"247", {247}, nullptr},
      {"300-5", {}, nullptr},
      {"300", {}, "300"},
      {"1,300,abc,5-2,4", {}, "300"},
      {"1-248", {}, "1-248"},
      {"44, 4294967340", {}, "4294967340"},
      {"2, 99999999999999999999", {}, "99999999999999999999"},
  };
  for (const Case& c : cases) {
    // The old content 99 must be gone afterwards, whether the text is accepted, empty or refused.
    std::vector<int32_t> list{99};
    std::string message;
    EXPECT_EQ(splitAddressList(list, c.text, message), c.bad == nullptr) << c.text;
    EXPECT_EQ(list, c.list) << c.text;
    if (c.bad != nullptr) {
      EXPECT_EQ(message, std::string("Invalid device address(es): ") + c.bad + " (addresses are 1 to 247).");
    } else {
      EXPECT_EQ(message, "");
    }
  }
}

}  // namespace
