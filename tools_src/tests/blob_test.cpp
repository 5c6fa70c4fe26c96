/*
 * Checks that a copied blob has storage of its own, that register values are read high byte first,
 * and that floats scale into the 16-bit range with rounding and clamping.
 */
#include <cmath>
#include "qvtoolslib/blob.h"

#include <gtest/gtest.h>

TEST(Blob, CopyHoldsSameBytes) {
  const char text[] = "abcdef";
  CountedPtr<Blob> b(newBlobImplCopy(text, 6));
  ASSERT_TRUE(b.isSet());
  EXPECT_EQ(b->Size(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->Data()), 6), "abcdef");
  CountedPtr<Blob> c(newBlobImplCopy(b.get()));
  EXPECT_NE(c->Data(), b->Data());
  EXPECT_EQ(0, memcmp(c->Data(), b->Data(), 6));
}

TEST(Blob, RegisterValues) {
  const uint8_t bytes[] = {0xFF, 0xFE, 0x01, 0x02};
  // High byte first, 0xFF 0xFE is 65534 unsigned; as a signed value that is 65534 - 65536 = -2.
  EXPECT_EQ(ReadBEInt16At(bytes, 0), -2);
  EXPECT_EQ(ReadBEUInt16At(bytes, 0), 65534);
  EXPECT_EQ(ReadBEUInt16At(bytes, 2), 0x0102);
  EXPECT_EQ(ReadByteAt(bytes, 1), 0xFE);
}

TEST(Blob, ScaleToInt16) {
  struct Case { float value, factor; int16_t expected; };
  // Halves round away from zero, so 1.25 * 10 = 12.5 gives 13; 400 * 1000 clamps to 32767, and NaN
  // gives 0.
  const Case cases[] = {{2.5f, 1, 3},      {-2.5f, 1, -3},     {40000, 1, 32767}, {-40000, 1, -32768},
                        {0.49f, 1, 0},     {-0.5f, 1, -1},     {1.25f, 10, 13},   {32766.6f, 1, 32767},
                        {std::nanf(""), 100, 0}, {12.34f, 100, 1234}, {400.0f, 1000, 32767}};
  for (const auto& c : cases) EXPECT_EQ(scaleToInt16(c.value, c.factor), c.expected) << c.value << "*" << c.factor;
  EXPECT_FLOAT_EQ(unscaleFromInt(10, 255), 25.5f);
}
