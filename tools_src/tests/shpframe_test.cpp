/*
 * Checks SHP frames, a 12-byte header of start word, type and payload length with the payload
 * behind it, and the buffer that assembles them from arriving bytes. Callers copy at most
 * BytesWanted bytes to WritePosition and report them with Add, first for the header and then for
 * the body. A complete frame is read or taken out, and Reset readies the buffer for the next one.
 * A bad start word makes Add fail, whereas an impossible length turns the buffer into a readable
 * error frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvtoolslib/shpframe.h"

namespace {

std::vector<uint8_t> shpHeader(uint32_t start, uint32_t type, int32_t len) {
  std::vector<uint8_t> h(12);
  shpWriteU32(h.data(), start);
  shpWriteU32(h.data() + 4, type);
  // A length of -1 is written as 0xFFFFFFFF, which lets the tests send negative lengths.
  shpWriteU32(h.data() + 8, static_cast<uint32_t>(len));
  return h;
}

bool put(shpRecieveBuffer& b, const uint8_t* bytes, int n) {
  // Copying more than is wanted could run past the block, so the check stands before the copy.
  if (n > b.BytesWanted()) return false;
  std::memcpy(b.WritePosition(), bytes, static_cast<size_t>(n));
  return b.Add(n);
}

}  // namespace

TEST(SHPBuffer, EmptyAndCopy) {
  SHPBuffer b(10);
  EXPECT_EQ(b.StartWord(), kSHPStartWord);
  EXPECT_EQ(b.Type(), 0u);
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.BlockSize(), 22);
  shpRecieveBuffer r(100);
  auto h = shpHeader(kSHPStartWord, 7, 3);
  ASSERT_TRUE(put(r, h.data(), 12));
  const uint8_t p[] = {1, 2, 3};
  ASSERT_TRUE(put(r, p, 3));
  // The cast picks the constructor that copies a frame. The copy's block is 12 + 3 = 15 bytes, not
  // the 112 the source has room for.
  SHPBuffer copy(static_cast<const SHPFrame&>(r));
  EXPECT_EQ(copy.BlockSize(), 15);
  EXPECT_EQ(copy.Type(), 7u);
  EXPECT_EQ(copy.Payload()[2], 3);
}

TEST(shpRecieveBuffer, ZeroLengthCompletesWithHeader) {
  shpRecieveBuffer b(100);
  auto h = shpHeader(kSHPStartWord, 101, 0);
  ASSERT_TRUE(put(b, h.data(), 12));
  EXPECT_TRUE(b.IsComplete());
  EXPECT_EQ(b.BytesWanted(), 0);
  // Even zero bytes are refused once the frame is complete; Reset has to come first.
  EXPECT_FALSE(b.Add(0));
  EXPECT_STREQ(b.GetErrorText(), "Attempt to add data to completed buffer.");
}

TEST(shpRecieveBuffer, SplitHeaderCheckedOnceWhole) {
  shpRecieveBuffer b(100);
  auto h = shpHeader(0x11111111, 1, 4);
  ASSERT_TRUE(put(b, h.data(), 5));  // a bad start word is not seen yet
  EXPECT_EQ(b.BytesWanted(), 7);
  EXPECT_FALSE(put(b, h.data() + 5, 7));
  EXPECT_STREQ(b.GetErrorText(), "Bad SHP packet start word.");
}

TEST(shpRecieveBuffer, LengthLimits) {
  shpRecieveBuffer b(100);
  auto ok = shpHeader(kSHPStartWord, 9, kSHPMaxPayload);
  ASSERT_TRUE(put(b, ok.data(), 12));
  EXPECT_EQ(b.State(), RecieveState::kBody);
  EXPECT_EQ(b.BytesWanted(), kSHPMaxPayload);
  EXPECT_FALSE(b.HeaderRefused());
  for (int32_t bad : {kSHPMaxPayload + 1, -1}) {
    // With no room for a body, the error text can only fit if the buffer makes room for it.
    shpRecieveBuffer e(0);
    auto h = shpHeader(kSHPStartWord, 9, bad);
    // Add succeeds here, unlike with a bad start word: the refusal is told by the frame's type,
    // not by the return value.
    ASSERT_TRUE(put(e, h.data(), 12));
    ASSERT_TRUE(e.IsComplete());
    EXPECT_EQ(e.Type(), kSHPErrorType);
    const std::string text = "Bad SHP packet size=" + std::to_string(bad);
    // The length counts the terminator: 27 characters for 2000001 make 28.
    EXPECT_EQ(e.Length(), static_cast<int32_t>(text.size()) + 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(e.Payload()), text.c_str());
    EXPECT_STREQ(e.GetErrorText(), text.c_str());
    // The error frame keeps the type the refused header gave, until the
    // next frame.
    EXPECT_TRUE(e.HeaderRefused());
    EXPECT_EQ(e.RefusedType(), 9u);
    e.Reset();
    EXPECT_FALSE(e.HeaderRefused());
  }
  shpRecieveBuffer e(10);
  auto h = shpHeader(kSHPStartWord, 9, 2000001);
  ASSERT_TRUE(put(e, h.data(), 12));
  EXPECT_EQ(e.Length(), 28);
}

TEST(shpRecieveBuffer, GrowsForLargeFrame) {
  shpRecieveBuffer b(1000);
  auto h = shpHeader(kSHPStartWord, 3, 5000);
  ASSERT_TRUE(put(b, h.data(), 12));
  // The block gets more than the 5012 bytes this frame needs, while Capacity reports the payload's
  // 5000. The type must survive the move to the new block.
  EXPECT_EQ(b.BlockSize(), 55012);
  EXPECT_EQ(b.Capacity(), 5000);
  EXPECT_EQ(b.Type(), 3u);
  std::vector<uint8_t> payload(5000, 0x42);
  ASSERT_TRUE(put(b, payload.data(), 4000));
  EXPECT_FALSE(b.IsComplete());
  ASSERT_TRUE(put(b, payload.data(), 1000));
  EXPECT_TRUE(b.IsComplete());
  EXPECT_EQ(b.Count(), 5012);
  b.Reset();
  EXPECT_EQ(b.Type(), 3u);  // the header stays readable after a reset
  EXPECT_EQ(b.BytesWanted(), 12);
}

TEST(shpRecieveBuffer, RefusesMoreThanWanted) {
  shpRecieveBuffer b(100);
  EXPECT_FALSE(b.Add(13));
  EXPECT_FALSE(b.Add(-1));
}

TEST(shpRecieveBuffer, TakeFrameHandsOverTheBlock) {
  shpRecieveBuffer b(100);
  auto h = shpHeader(kSHPStartWord, 6, 3);
  ASSERT_TRUE(put(b, h.data(), 12));
  const uint8_t p[] = {7, 8, 9};
  ASSERT_TRUE(put(b, p, 3));
  // Noted before the frame is taken, to tell a handed-over block from a copy.
  const uint8_t* payload = b.Payload();
  SHPBuffer taken = b.TakeFrame();
  EXPECT_EQ(taken.Payload(), payload);  // the same bytes, not a copy
  EXPECT_EQ(taken.Capacity(), 3);
  EXPECT_EQ(taken.Type(), 6u);
  EXPECT_EQ(b.Type(), 6u);  // the header stays readable
  b.Reset();
  // The next frame gets a block of its own size.
  auto next = shpHeader(kSHPStartWord, 1, 2000);
  ASSERT_TRUE(put(b, next.data(), 12));
  EXPECT_EQ(b.BlockSize(), 2012);
  std::vector<uint8_t> body(2000, 0x33);
  ASSERT_TRUE(put(b, body.data(), 2000));
  ASSERT_TRUE(b.IsComplete());
  // Filling the next frame with 0x33 must not reach the bytes already handed over.
  EXPECT_EQ(taken.Payload()[2], 9);
  // An incomplete frame is copied, and the assembler keeps its block.
  shpRecieveBuffer partial(10);
  ASSERT_TRUE(put(partial, next.data(), 12));
  SHPBuffer copy = partial.TakeFrame();
  EXPECT_NE(copy.FrameBytes(), partial.FrameBytes());
  EXPECT_EQ(partial.BytesWanted(), 2000);
}

TEST(shpRecieveBuffer, ReadAheadKeepsOnlyASoundFittingBody) {
  struct Case {
    uint32_t start;
    int32_t length;
    int32_t ahead;
    int32_t kept;
  };
  const Case cases[] = {
      {kSHPStartWord, 50, 80, 50},   // the rest belongs to the next frame
      {kSHPStartWord, 50, 30, 30},   // the body goes on in the next read
      {kSHPStartWord, 100, 100, 100},
      {kSHPStartWord, 101, 10, 0},   // outgrows the room: the block moves
      {kSHPStartWord, -1, 10, 0},    // becomes an error frame
      {0x01020304, 10, 10, 0},       // refused
  };
  for (const Case& c : cases) {
    shpRecieveBuffer b(100);
    ASSERT_EQ(b.ReadAheadRoom(), 100);
    auto h = shpHeader(c.start, 4, c.length);
    std::memcpy(b.WritePosition(), h.data(), 12);
    // Kept is the smaller of the body length and the bytes read ahead, provided the start word is
    // good and the body fits the room of 100. A body of 50 with 80 bytes ahead keeps 50. The
    // header was only copied in, not yet added, as after a single read that brought both.
    EXPECT_EQ(b.AheadKept(12, c.ahead), c.kept) << c.length << " " << c.ahead;
    // With 11 header bytes the length is not whole, so nothing can be kept.
    EXPECT_EQ(b.AheadKept(11, c.ahead), 0);
  }
  shpRecieveBuffer b(100);
  auto h = shpHeader(kSHPStartWord, 4, 50);
  ASSERT_TRUE(put(b, h.data(), 12));
  EXPECT_EQ(b.ReadAheadRoom(), 0);  // only before a header
  EXPECT_EQ(b.AheadKept(12, 10), 0);
}

TEST(shpRecieveBuffer, TakeFrameLeavesRoomForALikeFrame) {
  shpRecieveBuffer b(0);
  EXPECT_EQ(b.ReadAheadRoom(), 0);
  auto h = shpHeader(kSHPStartWord, 6, 3);
  ASSERT_TRUE(put(b, h.data(), 12));
  const uint8_t p[] = {7, 8, 9};
  ASSERT_TRUE(put(b, p, 3));
  SHPBuffer taken = b.TakeFrame();
  b.Reset();
  // The block left with the taken frame, so this room is new and sized after that frame's 3 bytes.
  EXPECT_EQ(b.ReadAheadRoom(), 3);
  EXPECT_EQ(b.Type(), 6u);
}
