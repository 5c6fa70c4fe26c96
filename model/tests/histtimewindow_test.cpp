#include <gtest/gtest.h>

#include "model/histtimewindow.h"
#include "model/tests/record_helpers.h"
#include "qvtoolslib/timeutil.h"

TEST(HistTimeWindow, DefaultIsLiveTenHoursEndingNow) {
  const uint64_t before = getUtcFileTime();
  HistTimeWindow w;
  const uint64_t after = getUtcFileTime();
  EXPECT_EQ(w.live, 1);
  EXPECT_EQ(w.level, 14);
  EXPECT_GE(w.reference.value(), before);
  EXPECT_LE(w.reference.value(), after);
  EXPECT_EQ(w.GetSpanSeconds(), 36000.0);
}

TEST(HistTimeWindow, LevelForSpan) {
  struct Case {
    int32_t seconds;
    int32_t level;
  } cases[] = {
      {600, 7}, {3600, 10}, {86400, 15}, {604800, 18}, {2419200, 22}, {29030400, 26},
      {0, 0}, {19, 0}, {-5, 0}, {15 * 86400, 21}, {10 * 86400, 19}, {360 * 86400, 27}, {INT32_MAX, 27},
  };
  for (const Case& c : cases) EXPECT_EQ(levelForSpan(c.seconds), c.level) << c.seconds;
  for (int32_t s = 0; s < 400 * 86400; s += 997) EXPECT_NE(levelForSpan(s), 20);
}

TEST(HistTimeWindow, ZoomTableSpans) {
  EXPECT_EQ(histZoomSpanSeconds(0), 10);
  EXPECT_EQ(histZoomSpanSeconds(7), 600);
  EXPECT_EQ(histZoomSpanSeconds(20), 15 * 86400);
  EXPECT_EQ(histZoomSpanSeconds(21), 10 * 86400);
  EXPECT_EQ(histZoomSpanSeconds(27), 360 * 86400);
  EXPECT_EQ(histZoomSpanSeconds(-1), 0);
  EXPECT_EQ(histZoomSpanSeconds(28), 0);
}

TEST(HistTimeWindow, SetTakesModeReferenceAndLevel) {
  HistTimeWindow w;
  w.Set(0, 0x0123456789ABCDEFULL, 600);
  EXPECT_EQ(w.IsLive(), 0);
  EXPECT_EQ(w.reference.value(), 0x0123456789ABCDEFULL);
  EXPECT_EQ(w.reference.low, 0x89ABCDEFu);
  EXPECT_EQ(w.level, 7);
}

TEST(HistTimeWindow, RecordIsSixteenBytesLittleEndian) {
  HistTimeWindow w;
  w.Set(0, 0x1122334455667788ULL, 3600);
  auto bytes = recordBytes([&](pStreamW& p) { w.Write(p); });
  ASSERT_EQ(bytes.size(), 12u + 12u + 16u);
  EXPECT_EQ(le32(bytes, 12), 7000);
  EXPECT_EQ(le32(bytes, 16), 100);
  EXPECT_EQ(le32(bytes, 20), 16);
  EXPECT_EQ(le32(bytes, 24), 0);
  EXPECT_EQ(static_cast<uint32_t>(le32(bytes, 28)), 0x55667788u);
  EXPECT_EQ(static_cast<uint32_t>(le32(bytes, 32)), 0x11223344u);
  EXPECT_EQ(le32(bytes, 36), 10);

  readRecord(bytes, [&](pStreamR& r) {
    HistTimeWindow back = HistTimeWindow::Read(r);
    EXPECT_EQ(back.live, 0);
    EXPECT_EQ(back.reference.value(), 0x1122334455667788ULL);
    EXPECT_EQ(back.level, 10);
    EXPECT_EQ(r.Remaining(), 0);
  });
}

TEST(HistTimeWindow, ShortOrOddRecordsKeepDefaults) {
  struct Case {
    std::vector<uint8_t> body;
    int32_t live;
    bool storedTime;
    int32_t level;
  };
  std::vector<uint8_t> onlyLive;
  appendLE32(onlyLive, 0);
  std::vector<uint8_t> badLevel;
  appendLE32(badLevel, 0);
  appendLE32(badLevel, 5);
  appendLE32(badLevel, 0);
  appendLE32(badLevel, 99);
  std::vector<uint8_t> negLevel = badLevel;
  negLevel[12] = 0xFF, negLevel[13] = 0xFF, negLevel[14] = 0xFF, negLevel[15] = 0xFF;
  Case cases[] = {
      {{}, 1, false, 14},
      {onlyLive, 0, false, 14},
      {badLevel, 0, true, 14},
      {negLevel, 0, true, 14},
  };
  for (const Case& c : cases) {
    auto bytes = recordBytes([&](pStreamW& p) { putRawChild(p, 1234, 1, c.body); });
    const uint64_t before = getUtcFileTime();
    readRecord(bytes, [&](pStreamR& r) {
      HistTimeWindow w = HistTimeWindow::Read(r);
      EXPECT_EQ(w.live, c.live);
      if (c.storedTime)
        EXPECT_EQ(w.reference.value(), 5u);
      else
        EXPECT_GE(w.reference.value(), before);
      EXPECT_EQ(w.level, c.level);
    });
  }
  // No record at all: the default window.
  readRecord(recordBytes([](pStreamW&) {}), [](pStreamR& r) {
    HistTimeWindow w = HistTimeWindow::Read(r);
    EXPECT_EQ(w.live, 1);
    EXPECT_EQ(w.level, 14);
  });
}
