// The image buffer: pages, parsing of loaded images and record 3005.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/hwprogbuf.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"

namespace {

// A minimal image: header with the identification record at 24.
std::vector<uint8_t> imageBytes(int32_t size, int32_t format, const char* password) {
  // The vector starts zeroed, so a field not written below reads as 0.
  std::vector<uint8_t> b(static_cast<size_t>(size), 0);
  if (size >= 24) {
    // The identification record starts right behind the 24-byte header, the lowest offset the
    // parser takes; ShortOrBadImages overwrites this field with 23.
    storeLE16(b.data() + 2, 24);
    b[22] = 9;
    b[23] = static_cast<uint8_t>(format);
  }
  // The password sits one byte later from format 17 on: format 14 puts it at 76, format 17 at 77.
  const int32_t pw = format < 17 ? 24 + 52 : 24 + 53;
  // Eight 0xFF bytes stand for no password, and the text is laid over them. "ab" leaves six 0xFF
  // bytes behind it, and "12345678" fills the field with no terminator.
  for (int32_t i = 0; i < 8 && pw + i < size; ++i) b[static_cast<size_t>(pw + i)] = 0xFF;
  for (int32_t i = 0; password[i] != '\0' && pw + i < size; ++i) b[static_cast<size_t>(pw + i)] = password[i];
  // The stamp is stored low byte first, so 0x10 to 0x17 read back as 0x1716151413121110.
  for (int32_t i = 0; i < 8 && 24 + i < size; ++i) b[static_cast<size_t>(24 + i)] = static_cast<uint8_t>(0x10 + i);
  return b;
}

// Pages are 64 bytes and the last one holds the rest: 193 bytes make 4 pages with 1 byte in the
// last, 100 bytes make 2 with 36.
TEST(HwProgBuf, Pages) {
  const struct {
    int32_t size, pages, last;
  } cases[] = {{64 * 3, 3, 64}, {64 * 3 + 1, 4, 1}, {1, 1, 1}, {100, 2, 36}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(static_cast<size_t>(c.size), 0x5A);
    std::unique_ptr<HwProgBufImpl> b(newHwProgBufImpl(bytes.data(), c.size));
    ASSERT_EQ(b->pageCount(), c.pages) << c.size;
    EXPECT_EQ(b->pageLength(c.pages - 1), c.last);
    EXPECT_EQ(b->pageData(c.pages - 1), b->data() + 64 * (c.pages - 1));
    // Page numbers start at 0, so the page count itself is the first number out of range; it gives
    // null data and length 0.
    EXPECT_EQ(b->pageData(c.pages), nullptr);
    EXPECT_EQ(b->pageLength(c.pages), 0);
    EXPECT_EQ(b->pageData(-1), nullptr);
  }
}

TEST(HwProgBuf, ParsesDeviceTypeFormatStampAndPassword) {
  const struct {
    int32_t format;
    const char* password;
  } cases[] = {{14, ""}, {14, "12345678"}, {14, "ab"}, {17, "pic"}, {22, ""}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = imageBytes(200, c.format, c.password);
    std::unique_ptr<HwProgBufImpl> b(newHwProgBufImpl(bytes.data(), 200));
    EXPECT_EQ(b->size(), 200);
    EXPECT_EQ(b->deviceType(), 9);
    EXPECT_EQ(b->formatNumber(), c.format);
    EXPECT_EQ(b->getStamp(), 0x1716151413121110ull);
    EXPECT_STREQ(b->password(), c.password);
  }
}

TEST(HwProgBuf, ShortOrBadImages) {
  // Under 24 bytes: nothing parsed.
  std::vector<uint8_t> small(23, 0xFF);
  // Byte 22, the device type, lies inside these 23 bytes and is 0xFF, so a type of 0 shows that
  // the header was not read at all.
  std::unique_ptr<HwProgBufImpl> a(newHwProgBufImpl(small.data(), 23));
  EXPECT_EQ(a->size(), 23);
  EXPECT_EQ(a->deviceType(), 0);
  // The identification record offset below 24.
  std::vector<uint8_t> bad = imageBytes(100, 14, "x");
  storeLE16(bad.data() + 2, 23);
  std::unique_ptr<HwProgBufImpl> b(newHwProgBufImpl(bad.data(), 100));
  EXPECT_EQ(b->formatNumber(), 0);
  // A record that runs past the image: header read, no stamp, no password.
  std::vector<uint8_t> cut = imageBytes(100, 14, "secret");
  // Stamp (24-31) and password (76-83) would still fit into 84 bytes. They stay empty because the
  // record as a whole has to fit, not just the field wanted.
  cut.resize(84);
  std::unique_ptr<HwProgBufImpl> c(newHwProgBufImpl(cut.data(), 84));
  EXPECT_EQ(c->formatNumber(), 14);
  EXPECT_EQ(c->getStamp(), 0u);
  EXPECT_STREQ(c->password(), "");
  // Lengths outside 1..1,000,000.
  std::unique_ptr<HwProgBufImpl> d(newHwProgBufImpl(small.data(), 0));
  EXPECT_EQ(d->size(), 0);
  EXPECT_EQ(d->data(), nullptr);
  EXPECT_EQ(d->pageCount(), 0);
  // The buffer holds 23 bytes, so the length must be refused before anything is copied.
  std::unique_ptr<HwProgBufImpl> e(newHwProgBufImpl(small.data(), 1000001));
  EXPECT_EQ(e->size(), 0);
}

std::unique_ptr<HwProgBufImpl> throughRecord(HwProgBuf& source) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // The inner scope ends the writer before the stream is rewound and read.
    pStreamWriter top(stream.get(), 1, 1);
    source.save(top);
  }
  stream->Seek(0);
  pStreamR top(stream.get());
  const uint8_t* body = top.Cursor();
  // The body of the outer record is the buffer's own record, so this stream starts at its tag,
  // where the reading function expects it.
  CountedPtr<bStream> inner(newbStreamMemA(const_cast<uint8_t*>(body), top.Length()));
  return std::unique_ptr<HwProgBufImpl>(newHwProgBufImplFromStream(inner.get()));
}

TEST(HwProgBuf, Record3005RoundTrip) {
  const std::vector<uint8_t> bytes = imageBytes(130, 14, "pw");
  std::unique_ptr<HwProgBufImpl> b(newHwProgBufImpl(bytes.data(), 130));
  std::unique_ptr<HwProgBufImpl> back = throughRecord(*b);
  ASSERT_EQ(back->size(), 130);
  EXPECT_EQ(std::vector<uint8_t>(back->data(), back->data() + 130), bytes);
  EXPECT_STREQ(back->password(), "pw");
  EXPECT_EQ(back->getStamp(), b->getStamp());
}

TEST(HwProgBuf, Record3005EmptyOrWrong) {
  HwProgBufImpl empty;
  std::unique_ptr<HwProgBufImpl> back = throughRecord(empty);
  EXPECT_EQ(back->size(), 0);
  // Another tag.
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // Length 4 and four content bytes agree, so the tag is the one thing wrong here.
    pStreamWriter w(stream.get(), 3006, 100);
    w.PutInt(4);
    w.PutInt(0);
  }
  stream->Seek(0);
  std::unique_ptr<HwProgBufImpl> other(newHwProgBufImplFromStream(stream.get()));
  EXPECT_EQ(other->size(), 0);
  // A length that the record does not hold.
  CountedPtr<bStreamPlus> shortRec(newbStreamPlusMem());
  {
    // The record claims 50 bytes and holds 4. The result is an empty buffer, not a partial one.
    pStreamWriter w(shortRec.get(), 3005, 100);
    w.PutInt(50);
    w.PutInt(0);
  }
  shortRec->Seek(0);
  std::unique_ptr<HwProgBufImpl> cut(newHwProgBufImplFromStream(shortRec.get()));
  EXPECT_EQ(cut->size(), 0);
}

}  // namespace
