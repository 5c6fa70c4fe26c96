/*
 * Turns the text of an S-record file into one contiguous byte image. readS19Image loads the whole
 * file and hands it to parseS19Image, which runs a single-use S19Scanner over it. The scanner
 * checks a record in readRecord, then passes S1 to S4 data to addData, which grows image_ from the
 * first data address; S7 and S8 set the start address. Data records must come in rising address
 * order. The result is built aside and moved into out at the end, so a failed parse leaves out as
 * it was.
 */
#include "RemoteQV/s19image.h"

#include <cstdio>
#include <memory>

namespace {

// Hex digit values, -1 for any other character.
struct HexTable {
  int8_t value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c) {
      value['A' + c] = static_cast<int8_t>(10 + c);
      value['a' + c] = static_cast<int8_t>(10 + c);
    }
  }
};
constexpr HexTable kHex;

// The cast matters where char is signed: a byte of 0x80 or more would otherwise give a negative
// index.
int hexDigit(char c) { return kHex.value[static_cast<uint8_t>(c)]; }

// Walks the file text record by record; every record's checksum (the ones'
// complement of the low byte of the sum of count, address and data) is
// checked before its bytes are used.
class S19Scanner {
 public:
  S19Scanner(const char* text, size_t size) : text_(text), size_(size) {}

  S19Result run(S19Image& out, int32_t& badLine);

 private:
  int byteAt(size_t pos) const {
    if (pos + 1 >= size_) return -1;
    const int hi = hexDigit(text_[pos]);
    const int lo = hexDigit(text_[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
  }
  int32_t lineOf(size_t pos) const {
    int32_t line = 1;
    for (size_t i = 0; i < pos; ++i) line += text_[i] == '\n' ? 1 : 0;
    return line;
  }
  // The record's bytes after the count (address, data, checksum) into rec_;
  // false when they are cut short, no hex or their checksum is wrong.
  bool readRecord(size_t at, int count);
  S19Result addData(const uint8_t* address, int addressBytes, int dataBytes, size_t at);

  const char* text_;
  size_t size_;
  std::vector<uint8_t> rec_;
  std::vector<uint8_t> image_;
  uint64_t load_ = 0;
  bool haveLoad_ = false;
};

bool S19Scanner::readRecord(size_t at, int count) {
  rec_.assign(static_cast<size_t>(count), 0);
  unsigned sum = static_cast<unsigned>(count);
  for (int i = 0; i < count; ++i) {
    const int b = byteAt(at + 2 * static_cast<size_t>(i));
    if (b < 0) return false;
    rec_[static_cast<size_t>(i)] = static_cast<uint8_t>(b);
    sum += static_cast<unsigned>(b);
  }
  // Count, address, data and checksum together must end in 0xFF. For S1030000FC: 0x03 + 0x00 +
  // 0x00 + 0xFC = 0xFF. A count of 0 sums to 0 and fails, so a record that passes holds at least
  // one byte.
  return (sum & 0xFF) == 0xFF;
}

S19Result S19Scanner::addData(const uint8_t* address, int addressBytes, int dataBytes, size_t at) {
  uint64_t a = 0;
  for (int i = 0; i < addressBytes; ++i) a = (a << 8) | address[i];
  if (!haveLoad_) {
    load_ = a;
    haveLoad_ = true;
  }
  // Data may not overlap or go back: the next address has to be at or past the end so far. This
  // also keeps the subtraction below from going under zero.
  if (a < load_ + image_.size()) return S19Result::kNothing;
  const uint64_t offset = a - load_;
  // A gap larger than the text read so far cannot come from a sound file.
  if (offset > image_.size() && offset > at) return S19Result::kNothing;
  // Never shrinks, since offset is at least image_.size() here. With load_ 0x1000 and 16 bytes
  // held, data at 0x1020 gives offset 32 and so 16 zero bytes of gap.
  image_.resize(static_cast<size_t>(offset), 0);
  const uint8_t* data = address + addressBytes;
  image_.insert(image_.end(), data, data + dataBytes);
  return S19Result::kOk;
}

S19Result S19Scanner::run(S19Image& out, int32_t& badLine) {
  size_t pos = 0;
  if (size_ >= 2 && text_[0] == 'S' && text_[1] == '0') {
    while (pos < size_ && text_[pos] != '\n') ++pos;
  }
  S19Image result;
  while (pos + 1 < size_) {
    // Whatever does not start with S1 to S9 is stepped over one character at a time, which is how
    // line ends are passed.
    if (text_[pos] != 'S' || text_[pos + 1] < '1' || text_[pos + 1] > '9') {
      ++pos;
      continue;
    }
    const int type = text_[pos + 1] - '0';
    const size_t at = pos;
    const int count = byteAt(pos + 2);
    if (count < 0 || !readRecord(pos + 4, count)) {
      badLine = lineOf(at);
      return S19Result::kBadChecksum;
    }
    pos += 4 + 2 * static_cast<size_t>(count);
    if (type <= 4) {
      const int addressBytes = type + 1;
      // The count covers address, data and one checksum byte: an S1 record with count 0x13 has 19
      // - 2 - 1 = 16 data bytes.
      const int dataBytes = count - addressBytes - 1;
      if (dataBytes < 0) return S19Result::kNothing;
      const S19Result r = addData(rec_.data(), addressBytes, dataBytes, at);
      if (r != S19Result::kOk) return r;
    } else if (type == 7 || type == 8) {
      const int addressBytes = type == 7 ? 4 : 3;
      if (count < addressBytes + 1) return S19Result::kNothing;
      result.startAddress = 0;
      for (int i = 0; i < addressBytes; ++i) result.startAddress = (result.startAddress << 8) | rec_[i];
      result.hasStart = true;
    }
  }
  if (!haveLoad_ || image_.empty()) return S19Result::kNothing;
  // Padding comes before the sum, as the loop reads four bytes at a time. Bytes 01 02 03 04 05
  // grow to 8 and sum to 0x01020304 + 0x05000000 = 0x06020304.
  image_.resize((image_.size() + 3) & ~static_cast<size_t>(3), 0);
  for (size_t i = 0; i < image_.size(); i += 4) {
    result.sum += (uint32_t{image_[i]} << 24) | (uint32_t{image_[i + 1]} << 16) | (uint32_t{image_[i + 2]} << 8) |
                  image_[i + 3];
  }
  result.loadAddress = static_cast<uint32_t>(load_);
  result.bytes = std::move(image_);
  out = std::move(result);
  return S19Result::kOk;
}

}  // namespace

S19Result parseS19Image(const char* text, size_t size, S19Image& out, int32_t& badLine) {
  badLine = 0;
  if (text == nullptr) return S19Result::kNothing;
  return S19Scanner(text, size).run(out, badLine);
}

S19Result readS19Image(const char* path, S19Image& out, int32_t& badLine) {
  badLine = 0;
  if (path == nullptr) return S19Result::kNothing;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), std::fclose);
  if (!f) return S19Result::kNothing;
  std::vector<char> text;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) text.insert(text.end(), chunk, chunk + n);
  return parseS19Image(text.data(), text.size(), out, badLine);
}
