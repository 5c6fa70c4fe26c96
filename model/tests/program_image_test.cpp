// Whole program images of a small device of each family, byte by byte,
// worked out by hand: the 9-byte record image and the PIC18 family's image
// for each of its device types.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/tests/image_examples.h"
#include "model/tests/prog_helpers.h"

namespace {

// ---- both families ----

struct ImageCase {
  const char* name;
  int32_t devType;
  int32_t requested;  // the format asked of compileDevice
  int32_t format;     // the format built
  size_t size;
  int32_t analog, digital;
  int32_t workBytes;      // with the f(x) temporaries (and the manual bits)
  const Variant* pic18;   // null for the 9-byte image
};

const ImageCase kImages[] = {
    {"9-byte, type 3", 3, 14, 14, 258, 3, 4, 22 + 4 * 2, nullptr},  // two FX temporaries behind the blocks
    // FX temporaries, then one word of manual bits
    {"PIC18, type 19", 19, 17, 17, 242 + 4, 3, 1, 27 + 8 + 4, &kVariants[0]},
    {"PIC18, type 20", 20, 19, 19, 244 + 4, 3, 1, 29 + 8 + 4, &kVariants[1]},
    {"PIC18, type 22", 22, 0, 22, 248 + 4, 3, 1, 29 + 8 + 4, &kVariants[2]},
};

std::unique_ptr<DeviceDefImpl> deviceOf(const ImageCase& c) {
  return c.pic18 == nullptr ? nineByteDevice() : pic18Device(c.devType);
}

std::vector<uint8_t> expectedOf(const ImageCase& c, const uint8_t stamp[8]) {
  return c.pic18 == nullptr ? nineByteImage(stamp) : pic18Image(*c.pic18, stamp);
}

TEST(ProgramImage, SmallDeviceOfEachFamilyByteByByte) {
  for (const ImageCase& c : kImages) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DeviceDefImpl> device = deviceOf(c);
    ImagePtr image = compile(*device, c.requested);
    ASSERT_TRUE(image);
    uint8_t stamp[16];
    device->getStamp(stamp);
    const std::vector<uint8_t> expected = expectedOf(c, stamp + 8);
    const std::vector<uint8_t> actual = bytesOf(*image);
    ASSERT_EQ(actual.size(), c.size);
    ASSERT_EQ(expected.size(), c.size);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;

    EXPECT_EQ(image->deviceType(), c.devType);
    EXPECT_EQ(image->formatNumber(), c.format);
    EXPECT_EQ(image->getStamp(), loadLE64(stamp + 8));
    EXPECT_EQ(image->analogCount(), c.analog);
    EXPECT_EQ(image->digitalCount(), c.digital);
    EXPECT_EQ(image->workBytes(), c.workBytes);
  }
}

// The percentages against the capacities of the image's format and type.
struct UsageCase {
  size_t image;  // in kImages
  int32_t count;
  float figures[kUsageCount];
};

const UsageCase kUsage[] = {
    {0, 4, {100.0f * 3 / 60, 100.0f * 4 / 128, 100.0f * 258 / 5632, 100.0f * 30 / 255}},
    // the last: AV and FX, 8 non-volatile bytes each
    {2, 5, {100.0f * 3 / 120, 100.0f * 1 / 128, 100.0f * 248 / 16384, 100.0f * 41 / 768, 100.0f * 16 / 736}},
};

TEST(ProgramImage, UsageAgainstTheCapacities) {
  for (const UsageCase& u : kUsage) {
    const ImageCase& c = kImages[u.image];
    SCOPED_TRACE(c.name);
    std::unique_ptr<DeviceDefImpl> device = deviceOf(c);
    ImagePtr image = compile(*device, c.requested);
    ASSERT_TRUE(image);
    float usage[kUsageCount];
    ASSERT_EQ(image->getUsage(usage), u.count);
    for (int32_t i = 0; i < u.count; ++i) EXPECT_FLOAT_EQ(usage[i], u.figures[i]) << "figure " << i;
  }
}

// The password field (identification bytes 52..59, 53..60 in the PIC18
// image), the input count behind it.
struct PasswordCase {
  size_t image;  // in kImages
  int32_t field;
};

const PasswordCase kPasswords[] = {{0, 24 + 52}, {3, 24 + 53}};

TEST(ProgramImage, PasswordCharsAndReloadThroughTheBuffer) {
  for (const PasswordCase& pc : kPasswords) {
    const ImageCase& c = kImages[pc.image];
    SCOPED_TRACE(c.name);
    std::unique_ptr<DeviceDefImpl> device = deviceOf(c);
    device->setPassword("abc");
    ImagePtr image = compile(*device, c.requested);
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->password(), "abc");
    image->setPasswordChars("abc");
    EXPECT_EQ(span(image->data() + pc.field, 9), (std::vector<uint8_t>{'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2}));

    std::unique_ptr<HwProgBufImpl> back(newHwProgBufImpl(image->data(), image->size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), image->size());
    EXPECT_EQ(back->deviceType(), c.devType);
    EXPECT_EQ(back->formatNumber(), c.format);
    EXPECT_EQ(back->getStamp(), image->getStamp());
    EXPECT_STREQ(back->password(), "abc");

    image->setPasswordChars("12345678");
    back.reset(newHwProgBufImpl(image->data(), image->size()));
    EXPECT_STREQ(back->password(), "12345678");
    EXPECT_EQ(image->data()[pc.field + 8], 2);  // the input count after the password is untouched
  }
}

// ---- what one family's image alone offers ----

TEST(ProgramImage, PagesForTheUpload) {
  std::unique_ptr<DeviceDefImpl> device = nineByteDevice();
  ImagePtr image = compile(*device);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->pageCount(), 5);  // 258 bytes: 4 x 64 + 2
  for (int32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(image->pageLength(n), 64);
    EXPECT_EQ(image->pageData(n), image->data() + 64 * n);
  }
  EXPECT_EQ(image->pageLength(4), 2);
  EXPECT_EQ(image->pageData(4)[0], 0x0B);  // the second input entry
  EXPECT_EQ(image->pageData(5), nullptr);
  EXPECT_EQ(image->pageLength(-1), 0);
}

TEST(ProgramImage, DisplayPointAtReadsTheBlockTable) {
  std::unique_ptr<DeviceDefImpl> device = nineByteDevice();
  std::unique_ptr<ZudavProgImpl_3> image(new ZudavProgImpl_3("", device.get(), 14, 0));
  ASSERT_FALSE(image->failed());
  int32_t index = -1, area = -1;
  bool digital = true;
  ASSERT_TRUE(image->displayPointAt(2, index, area, digital));  // AV
  EXPECT_EQ(index, 1);
  EXPECT_EQ(area, 4);  // behind the 4 bytes of digital data
  EXPECT_FALSE(digital);
  ASSERT_TRUE(image->displayPointAt(5, index, area, digital));  // AND
  EXPECT_EQ(index, 2);
  EXPECT_EQ(area, 0);
  EXPECT_TRUE(digital);
  index = 99;
  EXPECT_FALSE(image->displayPointAt(7, index, area, digital));
  EXPECT_FALSE(image->displayPointAt(-1, index, area, digital));
  EXPECT_EQ(index, 99);
}

TEST(Pic18Image, ListingReadsTheLongerRecords) {
  std::unique_ptr<DeviceDefImpl> device = pic18Device(19);
  ImagePtr image = compile(*device, 17);
  ASSERT_TRUE(image);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  image->dump(f);
  std::rewind(f);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f) != nullptr) text += buf;
  std::fclose(f);
  EXPECT_EQ(text.rfind("Program V3\n", 0), 0u);
  EXPECT_NE(text.find("Number of blocks:4\n"), std::string::npos);
  // A 15-byte block record at 89 = 0xE059 and its fields.
  EXPECT_NE(text.find("E059(57434) [ 10 01 00 00 00 00 00 FF FF FF 00 44 33 22 11 ] 10,1,00,65535,0000,0000 (Temp):AI\n"),
            std::string::npos);
  EXPECT_NE(text.find("21,5,01,00,0009,0023 (Set):AV\n"), std::string::npos);
  // Two input entries, counted by identification byte 61.
  EXPECT_NE(text.find("Input Def table\nport, blk\n11, 0\n12, 1\n\n"), std::string::npos);
}

}  // namespace
