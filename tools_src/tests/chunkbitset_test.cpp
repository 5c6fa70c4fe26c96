/*
 * Tests a bit set that starts with 1024 bits and grows by whole chunks of 1024, on Test as well as
 * Set.
 */
#include "qvtoolslib/chunkbitset.h"

#include <gtest/gtest.h>

TEST(ChunkBitSet, FirstChunkHolds1024Bits) {
  ChunkBitSet s;
  EXPECT_EQ(s.Size(), 1024);
  s.Set(0);
  s.Set(1023);
  EXPECT_TRUE(s.Test(0));
  EXPECT_TRUE(s.Test(1023));
  EXPECT_FALSE(s.Test(1));
  EXPECT_FALSE(s.Test(1022));
  EXPECT_EQ(s.Size(), 1024);
}

TEST(ChunkBitSet, TestAndSetGrowTheChain) {
  ChunkBitSet s;
  EXPECT_FALSE(s.Test(1024));
  EXPECT_EQ(s.Size(), 2048) << "a test past the end also grows the set";
  // 5000 / 1024 = 4, the fifth chunk, so the size becomes 5 * 1024 = 5120.
  s.Set(5000);
  EXPECT_EQ(s.Size(), 5120);
  EXPECT_TRUE(s.Test(5000));
  EXPECT_FALSE(s.Test(4999));
  EXPECT_FALSE(s.Test(5001));
  // These bits lie at the edges of 32-bit groups and of chunks, where a wrong index would show.
  for (int bit : {31, 32, 63, 2047, 2048, 4095}) {
    EXPECT_FALSE(s.Test(bit)) << bit;
    s.Set(bit);
    EXPECT_TRUE(s.Test(bit)) << bit;
  }
  EXPECT_EQ(s.Size(), 5120);
}

TEST(ChunkBitSet, NegativeBitsAreIgnored) {
  ChunkBitSet s;
  s.Set(-1);
  EXPECT_FALSE(s.Test(-1));
  EXPECT_FALSE(s.Test(INT32_MIN));
  EXPECT_EQ(s.Size(), 1024);
  for (int bit = 0; bit < 1024; ++bit) ASSERT_FALSE(s.Test(bit));
}
