/*
 * Covers the result objects of a Modbus transaction: how each kind reports its state, frame and
 * error text, and how a result survives being saved to a stream and loaded again. Frames pass
 * through a ModbusRecieveBuffer before they become results. The save tests write into a memory
 * stream and read back from it, while the test of damaged records writes the record body by hand.
 * A record that can't be accepted loads as an error result with state 2.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/pstream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer asks for the 7 header bytes before it knows the body length, so the frame goes in as
// two additions. The frame must have at least 7 bytes.
ModbusRecieveBuffer assemble(const Bytes& frame) {
  ModbusRecieveBuffer b;
  std::memcpy(b.WritePosition(), frame.data(), 7);
  EXPECT_TRUE(b.Add(7));
  if (frame.size() > 7) {
    std::memcpy(b.WritePosition(), frame.data() + 7, frame.size() - 7);
    EXPECT_TRUE(b.Add(static_cast<int32_t>(frame.size() - 7)));
  }
  return b;
}

// Saves inside a parent record and reloads through the stream and through
// a parent reader.
CountedPtr<MBResult> roundTrip(MBResult* result, CountedPtr<MBResult>* viaParent = nullptr) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The inner block ends the writer's life before the stream is rewound and read.
    pStreamWriter w(s.get(), 1, 1);
    saveMBResult(result, w);
  }
  if (viaParent != nullptr) {
    // The first reading starts at the parent record and lets the result be found through its
    // reader.
    s->Seek(0);
    pStreamR parent(static_cast<bStream*>(s.get()));
    viaParent->reset(loadMBResult(parent));
  }
  // Skipping the parent's header leaves the stream at the start of the child.
  s->Seek(kRecordHeaderSize);  // the child record
  return CountedPtr<MBResult>(loadMBResult(s.get()));
}

// A stream holding one record 101 with the given body.
CountedPtr<MBResult> loadBody(const Bytes& body) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 101, 100);
    w.Write(body.data(), static_cast<int32_t>(body.size()));
  }
  s->Seek(0);
  return CountedPtr<MBResult>(loadMBResult(s.get()));
}

// Puts the length in front of the frame as four bytes, low byte first. It is independent of the
// real frame size, so that a case can make the two disagree.
Bytes withLength(int32_t n, const Bytes& frame) {
  Bytes body = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                static_cast<uint8_t>(n >> 24)};
  body.insert(body.end(), frame.begin(), frame.end());
  return body;
}

}  // namespace

TEST(MBResult, Kinds) {
  const Bytes frame = {0, 5, 0, 0, 0, 4, 9, 3, 1, 7};
  CountedPtr<MBResult> c(newMBResultComplete(assemble(frame)));
  EXPECT_EQ(c->GetState(), 1);
  EXPECT_EQ(c->GetTransactionId(), 5);
  EXPECT_EQ(c->GetHeaderField(), 9);
  EXPECT_EQ(c->GetPduLength(), 3);
  EXPECT_EQ(c->GetFrameLength(), 10);
  EXPECT_EQ(Bytes(c->GetFrame(), c->GetFrame() + 10), frame);

  ModbusRecieveBuffer partial;
  std::memcpy(partial.WritePosition(), frame.data(), 4);
  partial.Add(4);
  CountedPtr<MBResult> n(newMBResultNetError(partial, "Connection Closed"));
  EXPECT_EQ(n->GetState(), 3);
  EXPECT_EQ(n->GetFrameLength(), 4);
  // Four bytes are not a whole header, so there is no transaction id or PDU to report, though the
  // bytes received are kept.
  EXPECT_EQ(n->GetTransactionId(), 0);
  EXPECT_EQ(n->GetPdu(), nullptr);
  EXPECT_STREQ(n->GetErrorText(), "Connection Closed");

  std::string longText(400, 'e');
  CountedPtr<MBResult> e(newMBResultError(longText.c_str(), 5));
  EXPECT_EQ(e->GetState(), 5);
  EXPECT_EQ(std::strlen(e->GetErrorText()), 255u);
  EXPECT_EQ(e->GetFrame(), nullptr);
}

TEST(MBResult, SaveAndLoadComplete) {
  const Bytes frame = {0x12, 0x34, 0, 0, 0, 5, 17, 3, 2, 0xAA, 0xBB};
  CountedPtr<MBResult> c(newMBResultComplete(assemble(frame)));
  CountedPtr<MBResult> viaParent;
  // The list is evaluated from left to right, so roundTrip has filled viaParent by the time it is
  // copied as the second element.
  for (CountedPtr<MBResult> r : {roundTrip(c.get(), &viaParent), viaParent}) {
    ASSERT_EQ(r->GetState(), kMBComplete);
    EXPECT_EQ(Bytes(r->GetFrame(), r->GetFrame() + r->GetFrameLength()), frame);
    EXPECT_EQ(r->GetTransactionId(), 0x1234);
    EXPECT_EQ(r->GetHeaderField(), 17);
    EXPECT_EQ(Bytes(r->GetPdu(), r->GetPdu() + r->GetPduLength()), (Bytes{3, 2, 0xAA, 0xBB}));
  }
  // The unit-only frame survives too.
  CountedPtr<MBResult> u(newMBResultComplete(assemble({0, 1, 0, 0, 0, 1, 4})));
  CountedPtr<MBResult> ru = roundTrip(u.get());
  EXPECT_EQ(ru->GetState(), kMBComplete);
  EXPECT_EQ(ru->GetPduLength(), 0);
}

TEST(MBResult, SavedTimeOutLoadsAsTimeOutError) {
  CountedPtr<MBResult> t(newMBResultNetTimeout());
  CountedPtr<MBResult> r = roundTrip(t.get());
  // The saved time-out comes back with state 2, the text "TimeOut" and no frame, the same state
  // and text that a refused record gives.
  EXPECT_EQ(r->GetState(), 2);
  EXPECT_STREQ(r->GetErrorText(), "TimeOut");
  EXPECT_EQ(r->GetFrame(), nullptr);
}

TEST(MBResult, BadSavedRecordsAreRefused) {
  const Bytes ok = {0, 1, 0, 0, 0, 3, 1, 3, 0};
  Bytes big(600, 0);
  big[5] = 0xFF;
  // The saved length must match both the bytes present and the frame's own header. The good frame
  // has length field 3, so 3 + 6 = 9 is the one size that fits it. Cutting it to 8 bytes fails
  // whether the saved length says 9 or 8.
  const Bytes cases[] = {
      withLength(0, {}),
      withLength(-5, ok),
      withLength(6, Bytes(ok.begin(), ok.begin() + 6)),
      withLength(9, Bytes(ok.begin(), ok.begin() + 8)),      // bytes missing
      withLength(8, Bytes(ok.begin(), ok.begin() + 8)),      // length field disagrees
      withLength(600, big),                                   // past the frame store
      withLength(9, Bytes{0, 1, 0, 9, 0, 3, 1, 3, 0}),        // bad protocol id
      Bytes{1, 0},                                            // no length at all
  };
  for (const Bytes& body : cases) {
    CountedPtr<MBResult> r = loadBody(body);
    EXPECT_EQ(r->GetState(), 2);
    EXPECT_STREQ(r->GetErrorText(), "TimeOut");
  }
  // The undamaged frame goes through the same helper, so the refusals above come from the damage
  // and not from how the record is written.
  CountedPtr<MBResult> good = loadBody(withLength(9, ok));
  EXPECT_EQ(good->GetState(), kMBComplete);
}
