/*
 * Checks device-independent bitmap sections at 8 and 16 bits per pixel through the bitmap file
 * they write and through their pixel reads. A test creates a section, may paint on the QImage that
 * GetDC hands out, and then compares GetPixel, the run searches and the bytes that fileBytes
 * returns. expectHeader compares the 54 header bytes, and the tests work out palette and pixel
 * offsets from there. Widths are rounded up to a multiple of 4 pixels, so offsets follow the
 * rounded width, not the requested one.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <vector>

#include "forms_src/dibsect.h"
#include "platform/ui/uiwindow.h"

namespace {

// Writes the section to a temporary file and reads it back whole; the position after writing
// serves as the length, so it must be taken before the rewind.
std::vector<uint8_t> fileBytes(const DIBSect& d) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  EXPECT_TRUE(d.WriteBitmapFile(f));
  long n = std::ftell(f);
  std::rewind(f);
  std::vector<uint8_t> b(static_cast<size_t>(n));
  EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
  return b;
}

// Assembles bytes by hand, lowest first, so the result does not depend on the host's byte order.
// The top byte is widened to unsigned first because shifting it by 24 as an int could reach the
// sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

struct Header {
  uint32_t fileSize, offset, width, height, bits, imageSize;
};

// The size assertion guards the fixed offsets read below; when it fails it leaves this function,
// not the calling test.
void expectHeader(const std::vector<uint8_t>& b, const Header& h) {
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), h.fileSize);
  EXPECT_EQ(le16(b, 6), 0u);
  EXPECT_EQ(le16(b, 8), 0u);
  EXPECT_EQ(le32(b, 10), h.offset);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), h.width);
  EXPECT_EQ(le32(b, 22), h.height);
  EXPECT_EQ(le16(b, 26), 1u);
  EXPECT_EQ(le16(b, 28), h.bits);
  EXPECT_EQ(le32(b, 30), 0u);
  EXPECT_EQ(le32(b, 34), h.imageSize);
  EXPECT_EQ(le32(b, 38), 3780u);
  EXPECT_EQ(le32(b, 42), 3780u);
  EXPECT_EQ(le32(b, 46), 0u);
  EXPECT_EQ(le32(b, 50), 0u);
  EXPECT_EQ(b.size(), h.fileSize);
}

class DIBSectTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::ensureApplication(); }
};

}  // namespace

TEST_F(DIBSectTest, EightBitFileOfTheExample) {
  std::unique_ptr<DIBSect> d(newDIBSect256(10, 5));
  EXPECT_EQ(d->Width(), 12);
  EXPECT_EQ(d->Height(), 5);
  auto b = fileBytes(*d);
  // Width 10 becomes 12, so the pixels take 12 * 5 = 60 bytes; 54 header bytes plus 256 * 4
  // palette bytes put them at 1078, and the file ends at 1138.
  expectHeader(b, {1138, 1078, 12, 5, 8, 60});
  struct Entry {
    int index;
    uint8_t blue, green, red;
  } entries[] = {
      {0, 255, 255, 255}, {1, 0, 0, 255},   {2, 0, 255, 0},  {3, 0, 255, 255}, {4, 255, 0, 0},
      {5, 255, 0, 255},   {6, 255, 255, 0}, {7, 0, 0, 252},  {13, 0, 0, 248},  {252, 92, 92, 0},
      {253, 0, 0, 88},    {254, 0, 88, 0},  {255, 0, 0, 0},
  };
  for (const Entry& e : entries) {
    size_t at = 54 + 4 * static_cast<size_t>(e.index);
    EXPECT_EQ(b[at], e.blue) << e.index;
    EXPECT_EQ(b[at + 1], e.green) << e.index;
    EXPECT_EQ(b[at + 2], e.red) << e.index;
    EXPECT_EQ(b[at + 3], 0) << e.index;
  }
  for (size_t i = 1078; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;  // fresh: all white, index 0
  EXPECT_EQ(d->GetPixel(3, 2), 0u);
  // The 8-bit reference for index 0 is not a plain RGB value, so dibColor has to resolve it to
  // white. dibPaletteColorRef yields RGB directly, with red in the lowest byte.
  EXPECT_EQ(d->ToColorRef(0), 0x10FF0000u);
  EXPECT_EQ(dibColor(d->ToColorRef(0)), QColor(255, 255, 255));
  EXPECT_EQ(dibPaletteColorRef(1), 0x0000FFu);
}

TEST_F(DIBSectTest, SixteenBitFileOfTheExample) {
  std::unique_ptr<DIBSect> d(newDIBSect64k(1, 1));
  EXPECT_EQ(d->Width(), 4);
  auto b = fileBytes(*d);
  expectHeader(b, {62, 54, 4, 1, 16, 8});
  for (size_t i = 54; i < 62; ++i) EXPECT_EQ(b[i], 0);
  EXPECT_EQ(d->GetPixel(4, 0), 0u);   // past the right edge
  EXPECT_EQ(d->GetPixel(0, 1), 0u);   // past the bottom
  EXPECT_EQ(d->GetPixel(-1, 0), 0u);
}

TEST_F(DIBSectTest, SixteenBitPixelsAndRowsStoredBottomUp) {
  std::unique_ptr<DIBSect> d(newDIBSect64k(4, 2));
  {
    // The inner block ends the painter before the pixels are read.
    QPainter p(static_cast<QImage*>(d->GetDC()));
    p.fillRect(0, 0, 1, 1, QColor(255, 0, 0));
    p.fillRect(1, 1, 1, 1, QColor(0, 0, 255));
  }
  EXPECT_EQ(d->GetPixel(0, 0), 0x7C00u);
  EXPECT_EQ(d->GetPixel(1, 1), 0x001Fu);
  // Five bits per channel are shifted up by 3: red 31 becomes 248, or 0xF8, in the low byte.
  EXPECT_EQ(d->ToColorRef(0x7C00), 0x0000F8u);
  EXPECT_EQ(d->ToColorRef(0x001F), 0xF80000u);
  EXPECT_EQ(d->ToColorRef(0x03E0), 0x00F800u);
  auto b = fileBytes(*d);
  // Row y = 1 comes first in the file, then row y = 0.
  EXPECT_EQ(le16(b, 54 + 2), 0x001Fu);
  // Row y = 0 starts 4 pixels * 2 bytes = 8 bytes after row y = 1.
  EXPECT_EQ(le16(b, 54 + 8), 0x7C00u);
  // Fill takes a byte, so a 16-bit pixel holds it twice.
  d->Fill(0xAB);
  EXPECT_EQ(d->GetPixel(3, 1), 0xABABu);
}

TEST_F(DIBSectTest, EightBitPaintingReadsBackPaletteIndexes) {
  std::unique_ptr<DIBSect> d(newDIBSect256(6, 3));
  {
    QPainter p(static_cast<QImage*>(d->GetDC()));
    p.fillRect(2, 1, 3, 1, dibColor(d->ToColorRef(5)));
    p.fillRect(3, 0, 1, 3, dibColor(d->ToColorRef(5)));
    p.fillRect(0, 2, 1, 1, QColor(254, 0, 1));  // not a palette colour: the nearest entry
  }
  // Row 1 reads 0 0 5 5 5 0.
  DIBRun r = d->RowRun(3, 1, 5);
  EXPECT_EQ(r.at, 3);
  EXPECT_EQ(r.first, 2);
  EXPECT_EQ(r.last, 4);
  DIBRun c = d->ColumnRun(3, 1, 5);
  EXPECT_EQ(c.first, 0);
  EXPECT_EQ(c.last, 2);
  // Pixel (0, 0) does not have index 5, so the run stays at its starting point.
  DIBRun none = d->RowRun(0, 0, 5);
  EXPECT_EQ(none.first, 0);
  EXPECT_EQ(none.last, 0);
  EXPECT_EQ(d->GetPixel(0, 2), 1u);
  auto b = fileBytes(*d);
  ASSERT_EQ(b.size(), 1078u + 8 * 3);
  // Bottom row first: y = 2 has index 1 at x 0 and 5 at x 3.
  EXPECT_EQ(b[1078 + 0], 1);
  EXPECT_EQ(b[1078 + 3], 5);
  EXPECT_EQ(b[1078 + 8 + 2], 5);  // y = 1
  d->Fill(7);
  EXPECT_EQ(d->GetPixel(5, 2), 7u);
}

TEST_F(DIBSectTest, EmptyOrHugeSectionsDoNothing) {
  std::unique_ptr<DIBSect> d(newDIBSect256(0, 0));
  EXPECT_EQ(d->GetDC(), nullptr);
  EXPECT_EQ(d->GetPixel(0, 0), 0u);
  d->Fill(3);
  auto b = fileBytes(*d);
  // An empty section still writes its header and palette, 54 + 1024 bytes.
  EXPECT_EQ(b.size(), 1078u);
  // The pixels would need 20,000,000,000 bytes; the result is an object with no image and width 0,
  // not a null pointer.
  std::unique_ptr<DIBSect> h(newDIBSect64k(100000, 100000));
  EXPECT_EQ(h->GetDC(), nullptr);
  EXPECT_EQ(h->Width(), 0);
}
