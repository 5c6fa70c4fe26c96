/*
 * Implements bitmaps that a painter draws into and whose pixels can be read back or written to a
 * BMP file. A common base rounds the size, prepares the file header once and finds runs of equal
 * pixels through the virtual GetPixel. The two variants supply the pixel format, the fill and the
 * bytes of a stored row. The header and appendRow must agree on the bytes per pixel, because the
 * file is simply the header followed by the rows.
 */
#include "forms_src/dibsect.h"

#include <QImage>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
// About 96 dots per inch: 3780 * 0.0254 is 96.01.
constexpr int kPixelsPerMetre = 3780;
constexpr int kMaxSide = 32767;
constexpr uint32_t kPaletteRefBase = 0x10FF0000u;

// BMP fields are little-endian, so the low byte goes first whatever the host's byte order.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The colour table: white, 42 full groups of six hues at falling intensity
// plus red and green of group 42, black.
const std::array<uint32_t, 256>& paletteTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    t[0] = 0xFFFFFF;
    int entry = 1;
    for (int k = 0; entry < 255; ++k) {
      // Group 0 would give 256, which does not fit a byte, so it is capped at 255; later groups
      // fall by 4, from 252 down to 88 in group 42. Entry 7 opens group 1 and is red at 252, or
      // 0x0000FC.
      uint32_t i = static_cast<uint32_t>(std::min(256 - 4 * k, 255));
      const uint32_t hues[6] = {i, i << 8, i | (i << 8), i << 16, i | (i << 16), (i << 8) | (i << 16)};
      for (int h = 0; h < 6 && entry < 255; ++h) t[entry++] = hues[h];
    }
    t[255] = 0x000000;
    return t;
  }();
  return table;
}

uint32_t colorRefOf(QRgb rgb) {
  return static_cast<uint32_t>(qRed(rgb)) | (static_cast<uint32_t>(qGreen(rgb)) << 8) |
         (static_cast<uint32_t>(qBlue(rgb)) << 16);
}

QRgb rgbOf(uint32_t colorRef) {
  return qRgb(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
              static_cast<int>((colorRef >> 16) & 0xFF));
}

std::vector<uint8_t> headerBlock(int width, int height, int bits) {
  uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
  // Pixel data starts at 14 + 40 = 54 for 16 bits and at 54 + 1024 = 1078 for 8 bits. An 8 by 2
  // bitmap at 16 bits has 32 image bytes, giving a file of 86.
  uint32_t offset = kFileHeader + kInfoHeader + paletteBytes;
  uint32_t image = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * static_cast<uint32_t>(bits / 8);
  std::vector<uint8_t> h;
  h.reserve(offset);
  h.push_back('B');
  h.push_back('M');
  put32(h, offset + image);
  put16(h, 0);
  put16(h, 0);
  put32(h, offset);
  put32(h, kInfoHeader);
  put32(h, static_cast<uint32_t>(width));
  // A positive height declares the rows bottom-up, which is the order WriteBitmapFile uses.
  put32(h, static_cast<uint32_t>(height));
  put16(h, 1);
  put16(h, static_cast<uint32_t>(bits));
  // Zero means uncompressed, and at 16 bits a BMP reader then takes the pixels as 5-5-5, matching
  // the image format of that variant.
  put32(h, 0);
  put32(h, image);
  put32(h, kPixelsPerMetre);
  put32(h, kPixelsPerMetre);
  put32(h, 0);
  put32(h, 0);
  if (bits == 8) {
    for (uint32_t c : paletteTable()) {
      h.push_back(static_cast<uint8_t>(c >> 16));  // blue
      h.push_back(static_cast<uint8_t>(c >> 8));   // green
      h.push_back(static_cast<uint8_t>(c));        // red
      h.push_back(0);
    }
  }
  return h;
}

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. BMP rows must end on a 4-byte
// boundary, and with such widths neither variant needs padding.
int roundedWidth(int w) { return w <= 0 ? 0 : (w + 3) / 4 * 4; }

class DIBSectBase : public DIBSect {
 public:
  DIBSectBase(int width, int height, int bits, QImage::Format format)
      : width_(roundedWidth(width)), height_(height > 0 ? height : 0) {
    // The test follows the rounding, so a requested width of 32765 becomes 32768 and is refused.
    // An oversized bitmap turns into an empty one, with no error raised; GetDC then returns null.
    if (width_ > kMaxSide || height_ > kMaxSide) width_ = height_ = 0;
    header_ = headerBlock(width_, height_, bits);
    if (width_ > 0 && height_ > 0) image_ = QImage(width_, height_, format);
  }
  QPaintDevice* GetDC() override { return image_.isNull() ? nullptr : &image_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool inside(int x, int y) const { return !image_.isNull() && x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Grows outward from x while neighbours hold the value; the pixel at x itself is counted without
  // being tested. GetPixel gives 0 outside the bitmap, so without the bounds tests a run of value
  // 0 would not stop at the edge.
  DIBRun RowRun(int x, int y, uint32_t value) const override {
    DIBRun r{x, x, x};
    while (r.first - 1 >= 0 && r.first - 1 < width_ && GetPixel(r.first - 1, y) == value) --r.first;
    while (r.last + 1 < width_ && GetPixel(r.last + 1, y) == value) ++r.last;
    return r;
  }
  DIBRun ColumnRun(int x, int y, uint32_t value) const override {
    DIBRun r{y, y, y};
    while (r.first - 1 >= 0 && r.first - 1 < height_ && GetPixel(x, r.first - 1) == value) --r.first;
    while (r.last + 1 < height_ && GetPixel(x, r.last + 1) == value) ++r.last;
    return r;
  }
  bool WriteBitmapFile(FILE* file) const override {
    if (file == nullptr) return false;
    // A short write ends the job with false, and what was already written stays in the file, which
    // remains open for the caller to close.
    if (std::fwrite(header_.data(), 1, header_.size(), file) != header_.size()) return false;
    std::vector<uint8_t> row;
    for (int y = height_ - 1; y >= 0; --y) {  // rows are stored bottom-up
      row.clear();
      appendRow(y, row);
      if (!row.empty() && std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
    }
    return true;
  }

 protected:
  // Must append exactly width_ times the bytes per pixel, since the image size in the header
  // counts on it.
  virtual void appendRow(int y, std::vector<uint8_t>& out) const = 0;
  int width_;
  int height_;
  std::vector<uint8_t> header_;
  QImage image_;
};

class DIBSectImpl64k : public DIBSectBase {
 public:
  // QImage leaves new pixel memory uninitialised, so the fill is needed; it sits in this
  // constructor because the base cannot reach a derived override while it is being built.
  DIBSectImpl64k(int w, int h) : DIBSectBase(w, h, 16, QImage::Format_RGB555) { Fill(0); }
  uint32_t ToColorRef(uint32_t p) const override {
    uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    // Each 5-bit part moves to the top of its byte and the low three bits stay 0, so full white
    // 0x7FFF gives 0xF8F8F8 and not 0xFFFFFF.
    return (r << 3) | (g << 11) | (b << 19);
  }
  uint32_t GetPixel(int x, int y) const override {
    if (!inside(x, y)) return 0;
    return reinterpret_cast<const uint16_t*>(image_.constScanLine(y))[x];
  }
  void Fill(uint8_t v) override {
    // The value is repeated in both bytes of a pixel: 0x1F fills with 0x1F1F.
    for (int y = 0; y < height_; ++y) std::memset(image_.scanLine(y), v, static_cast<size_t>(width_) * 2);
  }

 protected:
  void appendRow(int y, std::vector<uint8_t>& out) const override {
    for (int x = 0; x < width_; ++x) {
      uint32_t p = GetPixel(x, y);
      out.push_back(static_cast<uint8_t>(p));
      out.push_back(static_cast<uint8_t>(p >> 8));
    }
  }
};

class DIBSectImpl256 : public DIBSectBase {
 public:
  DIBSectImpl256(int w, int h) : DIBSectBase(w, h, 8, QImage::Format_RGB32) { Fill(0); }
  uint32_t ToColorRef(uint32_t p) const override { return kPaletteRefBase + (p & 0xFF); }
  uint32_t GetPixel(int x, int y) const override {
    if (!inside(x, y)) return 0;
    return indexOf(image_.pixel(x, y));
  }
  void Fill(uint8_t v) override {
    // Here the value is a palette index, so Fill(0) gives white, whereas in the 16-bit variant it
    // gives black.
    if (!image_.isNull()) image_.fill(rgbOf(paletteTable()[v]));
  }

 protected:
  void appendRow(int y, std::vector<uint8_t>& out) const override {
    for (int x = 0; x < width_; ++x) out.push_back(static_cast<uint8_t>(GetPixel(x, y)));
  }

 private:
  // Exact palette colours map straight back; anything else (a blended edge)
  // takes the nearest entry.
  static uint32_t indexOf(QRgb rgb) {
    static const std::unordered_map<uint32_t, uint32_t> exact = [] {
      std::unordered_map<uint32_t, uint32_t> m;
      // The 256 table colours are all different, so a pixel painted with one of them reads back as
      // the same index.
      for (uint32_t i = 0; i < 256; ++i) m.emplace(paletteTable()[i], i);
      return m;
    }();
    uint32_t c = colorRefOf(rgb);
    auto it = exact.find(c);
    if (it != exact.end()) return it->second;
    uint32_t best = 0;
    long bestDist = -1;
    for (uint32_t i = 0; i < 256; ++i) {
      QRgb p = rgbOf(paletteTable()[i]);
      long dr = qRed(p) - qRed(rgb), dg = qGreen(p) - qGreen(rgb), db = qBlue(p) - qBlue(rgb);
      long d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the lowest index on a tie. Pure red at 254 lies 1 away from
      // entry 1 (255) and 4 away from entry 7 (252), so it reads as 1.
      if (bestDist < 0 || d < bestDist) {
        bestDist = d;
        best = i;
      }
    }
    return best;
  }
};

}  // namespace

// The caller owns the returned object and must delete it.
DIBSect* newDIBSect64k(int width, int height) { return new DIBSectImpl64k(width, height); }
DIBSect* newDIBSect256(int width, int height) { return new DIBSectImpl256(width, height); }

// The mask wraps the index into the table: 256 selects entry 0 and -1 entry 255.
uint32_t dibPaletteColorRef(int index) { return paletteTable()[static_cast<size_t>(index & 0xFF)]; }

QColor dibColor(uint32_t colorRef) {
  // Only the low byte may differ from the base, so 0x10FF0007 selects entry 7. Other values lose
  // their top byte and are read as plain colours.
  if ((colorRef & 0xFFFFFF00u) == kPaletteRefBase) return QColor(rgbOf(dibPaletteColorRef(colorRef & 0xFF)));
  return QColor(rgbOf(colorRef & 0xFFFFFF));
}
