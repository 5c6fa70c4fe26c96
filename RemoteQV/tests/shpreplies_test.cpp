// Reply bodies read from bytes written by hand from the reply fields.
#include "RemoteNetworkControllerIntf/shpreplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "testing/remote/shpreplywriters.h"
#include "wirebytes.h"

namespace {

// A reader of the reply record {tag, version, body}, as the client gets it
// after decryption (zero padding behind the record).
struct Reply {
  // The record is a 12-byte head plus the body, rounded up to a multiple of 16 with zeros: a
  // 59-byte body makes 71 bytes and is padded to 80. A reader that trusts the blob's size instead
  // of the record's length would run into those zeros unnoticed.
  explicit Reply(int32_t id, const Wire& body, int32_t version = 112) {
    bytes = Wire().record(id, version, body).b;
    bytes.resize((bytes.size() + 15) / 16 * 16, 0);
    blob = std::make_unique<BlobRef>(bytes.data(), static_cast<int32_t>(bytes.size()));
    reader = std::make_unique<pStreamR>(blob.get());
  }
  pStreamR& r() { return *reader; }
  // The order of these three members matters: the blob is built on a pointer into the bytes and
  // the reader on the blob, and members are destroyed in reverse, so the reader goes first and the
  // bytes last.
  std::vector<uint8_t> bytes;
  std::unique_ptr<BlobRef> blob;
  std::unique_ptr<pStreamR> reader;
};

// The CtrlStatus body up to the two words after the name, as every version
// carries it.
Wire ctrlStatusBase() {
  // The numbers and texts differ from field to field, so two fields read in the wrong order make
  // an expectation fail by value.
  return Wire()
      .u32(0xE0)
      .u32(77)                     // read and not kept
      .u64(0x0102030405060708ull)  // the record's second 64-bit field
      .u64(0xA0A1A2A3A4A5A6A7ull)  // the configuration sum
      .u32(11)
      .u32(12)
      .fixed("4.50", 256)
      .fixed("txt1", 256)
      .fixed("txt2", 256)
      .u64(0x01D0000000000001ull)
      .u64(0x55ull)
      .text("ncname")
      .u32(13)
      .u32(14);
}

TEST(ShpReplies, CtrlStatusAtEachVersionFillsTheFieldsThatVersionCarries) {
  // The last three members are what the record must hold after the read. Where a version does not
  // carry a field, the expected value is the one preset before the read, 99 or 9.
  struct Case {
    int32_t version;
    Wire tail;
    std::vector<int32_t> cycles;
    uint8_t nv;
    int32_t interval;
  };
  // Each version adds one field to the tail: 101 a counted list of cycle times, 102 a byte, 103
  // the interval. In the 103 row a count of 0 must replace the preset {99} with an empty list,
  // which differs from version 100, where the list is not carried and {99} stays.
  const Case cases[] = {
      {100, Wire(), {99}, 9, 99},
      {101, Wire().u32(2).i32(1000).i32(1500), {1000, 1500}, 9, 99},
      {102, Wire().u32(1).i32(700).u8(1), {700}, 1, 99},
      {103, Wire().u32(0).u8(0).i32(30), {}, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The status is a record of its own, 3007, inside the reply record. The outer version stays
    // 112 in every row; the inner one alone decides which fields follow.
    Reply reply(11127, Wire().record(3007, c.version, Wire(ctrlStatusBase()).raw(c.tail.b)));
    CtrlStatus s;
    s.cycleTimes = {99};
    s.nvChanged = 9;
    s.recordingInterval = 99;
    s.ncWord = 5;
    ASSERT_TRUE(readCtrlStatusReply(reply.r(), s));
    EXPECT_EQ(s.flags, 0xE0u);
    // The preset 5 survives although 77 was on the wire: the reader has to step over that word to
    // stay aligned, but must not store it.
    EXPECT_EQ(s.ncWord, 5u);
    EXPECT_EQ(s.ncValue, 0x0102030405060708ull);
    EXPECT_EQ(s.configSum, 0xA0A1A2A3A4A5A6A7ull);
    EXPECT_EQ(s.ncField1, 11u);
    EXPECT_EQ(s.ncField2, 12u);
    EXPECT_STREQ(s.versionText, "4.50");
    EXPECT_STREQ(s.ncText1, "txt1");
    EXPECT_STREQ(s.ncText2, "txt2");
    EXPECT_EQ(s.time, 0x01D0000000000001ull);
    EXPECT_EQ(s.ncTimeValue, 0x55ull);
    EXPECT_STREQ(s.ncName, "ncname");
    EXPECT_EQ(s.ncField3, 13u);
    EXPECT_EQ(s.ncField4, 14u);
    EXPECT_EQ(s.cycleTimes, c.cycles);
    EXPECT_EQ(s.nvChanged, c.nv);
    EXPECT_EQ(s.recordingInterval, c.interval);
  }
}

TEST(ShpReplies, CtrlStatusOutsideTheVersionsOrCutShortLeavesTheRecord) {
  // This body is complete for version 103, so in the loop below nothing but the version number can
  // be the reason for refusing it.
  const Wire v103 = Wire(ctrlStatusBase()).u32(1).i32(5).u8(1).i32(30);
  for (int32_t version : {99, 104}) {
    Reply reply(11127, Wire().record(3007, version, v103));
    CtrlStatus s;
    s.flags = 42;
    EXPECT_FALSE(readCtrlStatusReply(reply.r(), s));
    EXPECT_EQ(s.flags, 42u);
  }
  // A cycle count far beyond the record, and a record cut one byte short.
  Reply huge(11127, Wire().record(3007, 101, Wire(ctrlStatusBase()).u32(0x40000000)));
  CtrlStatus s;
  s.flags = 42;
  // The count 0x40000000 times four bytes is exactly 2 to the 32nd, which wraps to 0 in 32-bit
  // arithmetic. A bound computed that way would let the count through, so the check has to hold
  // without wrapping.
  EXPECT_FALSE(readCtrlStatusReply(huge.r(), s));
  Wire cut = v103;
  // Only the last byte of the interval goes, so the fields before it are all still present. Flags
  // staying at 42 means a late failure may not leave a half-filled record behind.
  cut.b.pop_back();
  Reply shortReply(11127, Wire().record(3007, 103, cut));
  EXPECT_FALSE(readCtrlStatusReply(shortReply.r(), s));
  EXPECT_EQ(s.flags, 42u);
}

TEST(ShpReplies, IdentificationRecordIs59BytesInFieldOrder) {
  // The sizes add up as 4 + 4 single bytes + 8 + 16 + 16 + 8 + 3 single bytes = 59. There is no
  // alignment gap, so the record cannot be taken as the plain memory image of a padded struct.
  const Wire body = Wire()
                        .u32(0x01020304)
                        .u8(26)
                        .u8(5)
                        .u8(4)
                        .u8(50)
                        .u64(0x8877665544332211ull)
                        .fixed("first text", 16)
                        .fixed("second", 16)
                        .fixed("abc", 8)
                        .u8(3)
                        .u8(1)
                        .u8(0);
  ASSERT_EQ(body.b.size(), 59u);
  Reply reply(11110, body);
  DeviceIdentRecord d;
  ASSERT_TRUE(readIdentReply(reply.r(), d));
  EXPECT_EQ(d.word0, 0x01020304u);
  EXPECT_EQ(d.model, 26);
  EXPECT_EQ(d.byte5, 5);
  EXPECT_EQ(d.versionMajor, 4);
  EXPECT_EQ(d.versionMinor, 50);
  EXPECT_EQ(d.stamp, 0x8877665544332211ull);
  EXPECT_STREQ(d.text1, "first text");
  EXPECT_STREQ(d.text2, "second");
  EXPECT_STREQ(d.text3, "abc");
  EXPECT_EQ(d.extra, 3);
  EXPECT_EQ(d.dataReady, 1);
  Wire cut = body;
  // The byte cut off is the final 0, and the padding that takes its place is 0 as well. The bytes
  // look the same as before; just the record's length tells the two replies apart.
  cut.b.resize(58);
  // The record's own length says 58: the padding behind it never counts.
  Reply shortReply(11110, cut);
  DeviceIdentRecord untouched;
  EXPECT_FALSE(readIdentReply(shortReply.r(), untouched));
  EXPECT_EQ(untouched.word0, 0u);
}

TEST(ShpReplies, ScalarReplies) {
  float v = 0;
  Reply getV(11107, Wire().f32(-12.25f));
  ASSERT_TRUE(readFloatReply(getV.r(), v));
  // The floats in these tests, such as -12.25, are exact in binary, which is why plain equality is
  // enough and no tolerance is needed.
  EXPECT_EQ(v, -12.25f);
  uint8_t flag = 0;
  Reply status(11108, Wire().u8(1));
  ASSERT_TRUE(readByteReply(status.r(), flag));
  EXPECT_EQ(flag, 1);
  uint32_t count = 0;
  Reply npoints(11113, Wire().u32(4321));
  ASSERT_TRUE(readUIntReply(npoints.r(), count));
  EXPECT_EQ(count, 4321u);
  FlashState flash;
  // No job: the device count is negative on the wire's unsigned word.
  Reply fs(11121, Wire().u32(0xFFFFFFFFu).u32(2).u32(3).u32(4).u32(5));
  ASSERT_TRUE(readFlashStatusReply(fs.r(), flash));
  EXPECT_EQ(flash, (FlashState{-1, 2, 3, 4, 5}));
  // Four words make 12 + 16 = 28 bytes, padded to 32, so the padding is exactly the size of the
  // missing fifth word. The read must still fail, and the device count keeps the -1 of the read
  // before.
  Reply fsShort(11121, Wire().u32(1).u32(2).u32(3).u32(4));
  EXPECT_FALSE(readFlashStatusReply(fsShort.r(), flash));
  EXPECT_EQ(flash.deviceCount, -1);
}

TEST(ShpReplies, FlashLogAndClock) {
  // Sixteen bytes hold 15 characters and the terminator, so the longer text is cut after "wri".
  // Truncation counts as success, not as a failed read.
  char log[16];
  Reply text(11122, Wire().text("page 3 of 9 written"));
  ASSERT_TRUE(readTextReply(text.r(), log, sizeof log));
  EXPECT_STREQ(log, "page 3 of 9 wri");
  SYSTEMTIME t;
  // The clock reply carries seven words, year to second, with the day of the week before the day.
  // Milliseconds are not among them, so the caller's 321 has to stay.
  t.wMilliseconds = 321;
  Reply rtc(11124, Wire().u16(2026).u16(12).u16(1).u16(14).u16(13).u16(5).u16(9));
  ASSERT_TRUE(readRTCReply(rtc.r(), t));
  EXPECT_EQ(t.wYear, 2026);
  EXPECT_EQ(t.wMonth, 12);
  EXPECT_EQ(t.wDayOfWeek, 1);
  EXPECT_EQ(t.wDay, 14);
  EXPECT_EQ(t.wHour, 13);
  EXPECT_EQ(t.wMinute, 5);
  EXPECT_EQ(t.wSecond, 9);
  EXPECT_EQ(t.wMilliseconds, 321);
}

// A controller's two-digit year gets its century, as the local runtime
// gives it; a full year stays.
TEST(ShpReplies, ClockYears) {
  // The values 99 and 100 sit on either side of the limit: 99 becomes 2099, while 100 already
  // counts as a full year and is left alone.
  const struct {
    uint16_t sent, read;
  } cases[] = {{24, 2024}, {0, 2000}, {99, 2099}, {100, 100}, {2026, 2026}};
  for (const auto& c : cases) {
    SYSTEMTIME t;
    Reply rtc(11124, Wire().u16(c.sent).u16(1).u16(0).u16(1).u16(0).u16(0).u16(0));
    ASSERT_TRUE(readRTCReply(rtc.r(), t));
    EXPECT_EQ(t.wYear, c.read) << c.sent;
  }
}

TEST(ShpReplies, LengthAndBytesAreBoundedByTheRecord) {
  CountedPtr<Blob> nv;
  Reply ok(11109, Wire().u32(3).u8(9).u8(8).u8(7));
  ASSERT_TRUE(readLengthBytesReply(ok.r(), nv));
  ASSERT_EQ(nv->Size(), 3);
  EXPECT_EQ(nv->Data()[2], 7);
  // Four announced, three present: the padding after the record is not read.
  Reply over(11149, Wire().u32(4).u8(9).u8(8).u8(7));
  CountedPtr<Blob> hist;
  // The record is 12 + 4 + 3 = 19 bytes, padded to 32, so a fourth byte could be fetched without
  // leaving the blob. On refusal the caller's pointer also stays unset.
  EXPECT_FALSE(readLengthBytesReply(over.r(), hist));
  EXPECT_FALSE(hist.isSet());
}

TEST(ShpReplies, GetDefChunk) {
  ShpChunkReply c;
  // The words are count, index, length and total. The length, 2 here, has no field in the result;
  // it shows up as the size of the bytes.
  Reply reply(11103, Wire().u32(3).u32(1).u32(2).u32(130000).u8(0x5A).u8(0xA5));
  ASSERT_TRUE(readGetDefReply(reply.r(), c));
  EXPECT_EQ(c.count, 3u);
  EXPECT_EQ(c.index, 1u);
  EXPECT_EQ(c.total, 130000u);
  ASSERT_EQ(c.bytes->Size(), 2);
  EXPECT_EQ(c.bytes->Data()[1], 0xA5);
  // The announced length is a full chunk of 63900 while one byte follows, and the count must still
  // be 0 after the refusal, not the 3 that was read first.
  Reply over(11103, Wire().u32(3).u32(1).u32(63900).u32(130000).u8(1));
  ShpChunkReply untouched;
  EXPECT_FALSE(readGetDefReply(over.r(), untouched));
  EXPECT_EQ(untouched.count, 0u);
}

TEST(ShpReplies, Weather) {
  // Eight bytes leave room for seven characters, so the place comes back as "Oslo, N"; the numbers
  // after the text must still be read from the right position, past the part that was cut.
  char place[8];
  WeatherCurrentRec cur;
  Reply current(11128, Wire()
                           .text("Oslo, Norway")
                           .u8(1)
                           .u32(17)
                           .f32(-3.5f)
                           .f32(80.0f)
                           .f32(270.0f)
                           .f32(12.0f)
                           .f32(-6.0f)
                           .u64(0x01DA000000000000ull));
  ASSERT_TRUE(readCurrentWeatherReply(current.r(), place, sizeof place, cur));
  EXPECT_STREQ(place, "Oslo, N");
  EXPECT_EQ(cur.valid, 1);
  EXPECT_EQ(cur.code, 17);
  EXPECT_EQ(cur.temperature, -3.5f);
  EXPECT_EQ(cur.humidity, 80.0f);
  EXPECT_EQ(cur.windDirection, 270.0f);
  EXPECT_EQ(cur.windSpeed, 12.0f);
  EXPECT_EQ(cur.dewPoint, -6.0f);
  EXPECT_EQ(cur.time, 0x01DA000000000000ull);
  WeatherForecastRec day;
  // The code comes after the two temperatures here, but before the temperature in the current
  // weather, so the two readers cannot share one field order.
  Reply forecast(11129, Wire().text("Oslo").u8(1).f32(4.0f).f32(-2.0f).u32(6).u64(7));
  ASSERT_TRUE(readForecastWeatherReply(forecast.r(), place, sizeof place, day));
  EXPECT_EQ(day.high, 4.0f);
  EXPECT_EQ(day.low, -2.0f);
  EXPECT_EQ(day.code, 6);
  EXPECT_EQ(day.time, 7u);
}

TEST(ShpReplies, PreconfigAndUploadStatus) {
  PreConfigRecord p;
  Reply pre(11136, Wire().u8(26).u8(0x33).u8(2).fixed("secret", 9));
  ASSERT_TRUE(readPreconfigReply(pre.r(), p));
  EXPECT_EQ(p.model, 26);
  EXPECT_EQ(p.key, 0x33);
  EXPECT_EQ(p.kind, 2);
  EXPECT_STREQ(p.password, "secret");
  ShpUploadStatus u;
  // The text takes its full 256 bytes however short it is, which puts the done byte at offset 4 +
  // 4 + 1 + 256 = 265 of the body.
  Reply up(14101, Wire().i32(4).i32(20).u8(0).fixed("Uploading", 256).u8(1));
  ASSERT_TRUE(readUploadStatusReply(up.r(), u));
  EXPECT_EQ(u.page, 4);
  EXPECT_EQ(u.pageCount, 20);
  EXPECT_EQ(u.error, 0);
  EXPECT_STREQ(u.text, "Uploading");
  EXPECT_EQ(u.done, 1);
}

TEST(ShpReplies, CountedValuesAreBoundedByCapacityAndRecord) {
  std::vector<float> values;
  int32_t count = -1;
  Reply two(11139, Wire().u32(2).f32(1.0f).f32(2.0f));
  ASSERT_TRUE(readCountedValuesReply(two.r(), 2, count, values));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
  Reply zero(11139, Wire().u32(0));
  ASSERT_TRUE(readCountedValuesReply(zero.r(), 0, count, values));
  EXPECT_EQ(count, 0);
  Reply beyondCapacity(11139, Wire().u32(3).f32(1).f32(2).f32(3));
  // A known value is put in first, so that the check below can tell a refused read from one that
  // had already stored the 3 from the wire.
  count = 7;
  EXPECT_FALSE(readCountedValuesReply(beyondCapacity.r(), 2, count, values));
  EXPECT_EQ(count, 7);
  // Here the capacity of 100 would allow three values, but two are present. The 24-byte record is
  // padded to 32, enough zeros to pass for the third float, so the record's own length has to stop
  // the read.
  Reply beyondRecord(11139, Wire().u32(3).f32(1).f32(2));
  EXPECT_FALSE(readCountedValuesReply(beyondRecord.r(), 100, count, values));
  std::vector<uint8_t> states;
  Reply am(11142, Wire().u32(3).u8(1).u8(0).u8(1));
  ASSERT_TRUE(readCountedBytesReply(am.r(), 8, count, states));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(states, (std::vector<uint8_t>{1, 0, 1}));
  Reply amOver(11142, Wire().u32(4).u8(1).u8(0).u8(1));
  EXPECT_FALSE(readCountedBytesReply(amOver.r(), 8, count, states));
  std::vector<float> vs;
  // This reply carries no count: the caller says how many values it expects, and a record with
  // fewer is refused.
  Reply getVs(11138, Wire().f32(5.0f).f32(6.0f));
  ASSERT_TRUE(readValuesReply(getVs.r(), 2, vs));
  EXPECT_EQ(vs, (std::vector<float>{5.0f, 6.0f}));
  Reply getVsShort(11138, Wire().f32(5.0f));
  EXPECT_FALSE(readValuesReply(getVsShort.r(), 2, vs));
}

TEST(ShpReplies, ModbusResultIsTheNestedSavedResult) {
  // A Modbus TCP answer: transaction 1, protocol 0, length 5, then unit 7, function 3, two data
  // bytes 0x12 0x34. The length 5 covers everything from the unit on, and the whole frame is 11
  // bytes.
  const Wire frame = Wire().u8(0).u8(1).u8(0).u8(0).u8(0).u8(5).u8(7).u8(3).u8(2).u8(0x12).u8(0x34);
  Reply reply(11137, Wire().record(101, 100, Wire().i32(11).raw(frame.b)));
  CountedPtr<MBResult> r(readMBResultReply(reply.r()));
  ASSERT_TRUE(r.isSet());
  ASSERT_EQ(r->GetFrameLength(), 11);
  EXPECT_EQ(std::vector<uint8_t>(r->GetFrame(), r->GetFrame() + 11), frame.b);
  // An empty body is the reply without a result; the reader answers it with a null pointer, which
  // callers have to expect.
  Reply none(11137, Wire());
  EXPECT_EQ(readMBResultReply(none.r()), nullptr);
}

TEST(ShpReplies, ControllerNameReplyIsRawType1000) {
  // There is no record head here, just a little-endian word: 0x66 is 102. The type must be 1000
  // and all four bytes must be there.
  const uint8_t bytes[] = {0x66, 0x00, 0x00, 0x00};
  int32_t version = 0;
  ASSERT_TRUE(readControllerNameReply(1000, bytes, 4, version));
  EXPECT_EQ(version, 102);
  EXPECT_FALSE(readControllerNameReply(1, bytes, 4, version));
  EXPECT_FALSE(readControllerNameReply(1000, bytes, 3, version));
}

TEST(ShpReplies, ServerWritesCtrlStatusAndIdentAsTheFieldListsSay) {
  CtrlStatus s;
  s.flags = 0xE0;
  // The server does write this word, though the reader drops it. The expected bytes reuse the body
  // of the read tests, so it has to be 77.
  s.ncWord = 77;
  s.ncValue = 0x0102030405060708ull;
  s.configSum = 0xA0A1A2A3A4A5A6A7ull;
  s.ncField1 = 11;
  s.ncField2 = 12;
  std::strcpy(s.versionText, "4.50");
  std::strcpy(s.ncText1, "txt1");
  std::strcpy(s.ncText2, "txt2");
  s.time = 0x01D0000000000001ull;
  s.ncTimeValue = 0x55;
  std::strcpy(s.ncName, "ncname");
  s.ncField3 = 13;
  s.ncField4 = 14;
  s.cycleTimes = {1000};
  s.nvChanged = 1;
  s.recordingInterval = 30;
  std::unique_ptr<bStreamPlus> out(newbStreamPlusMem());
  {
    // The writer is gone before the bytes are compared, so whatever its destructor still does to
    // the record is part of the comparison.
    pStreamWriter w(out.get(), 11127, 112);
    writeCtrlStatus(w, s, 103);
  }
  const Wire expected =
      Wire().record(11127, 112, Wire().record(3007, 103, Wire(ctrlStatusBase()).u32(1).i32(1000).u8(1).i32(30)));
  EXPECT_EQ(std::vector<uint8_t>(out->Data(), out->Data() + out->StreamSize()), expected.b);
}

}  // namespace
