// The Intel HEX reader: one pass over the file in lines of at most 255
// characters, data records (00) into the image, extended segment (02) and
// extended linear (04) address records setting the base of the addresses
// that follow; start address records (03, 05) are accepted and ignored.
// Data at 0x200000 and above are passed over without a word: a PIC18
// toolchain writes the part's ID locations (0x200000), configuration words
// (0x300000) and EEPROM data (0xF00000) into the same file as its program,
// and the boot loader writes program flash only. What editors and older
// tools add around the records holds nothing and is passed over: a
// byte-order mark before the first line, blank lines, and a Ctrl-Z (0x1A)
// behind the last record.
//
// A file is used only when it is whole: every other line a valid record
// and the end-of-file record (01) present and last, so that a truncated or
// empty file never reaches a device's flash. A file is used only when it
// is for this image, too: program data (below 0x200000) inside the 128 KB
// image and at least one byte of it there, so that firmware for a larger
// part is refused rather than flashed in part, and a file of only
// configuration or EEPROM data is refused rather than flashed as an erased
// device. Only a file that is not whole is called corrupt.
#include "runtime/hexfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "runtime/devisp.h"

namespace {

constexpr int32_t kLinePiece = 255;
constexpr int32_t kMostRecordBytes = 256;
constexpr const char* kNotLoadedText = "Invalid Hex File";
constexpr int32_t kDataType = 0;
constexpr int32_t kEndOfFileType = 1;
constexpr int32_t kSegmentType = 2;
constexpr int32_t kLinearType = 4;
// An address record's value: two bytes, big-endian.
constexpr int32_t kAddressRecordLength = 2;
// A segment base addresses 64 KB from it: the offset wraps at its end.
constexpr int64_t kSegmentSize = 0x10000;
// Where the spaces beside program memory begin (ID locations, then the
// configuration words and EEPROM data): no boot loader writes them.
constexpr int64_t kBesideProgram = 0x200000;
constexpr const char* kNoDataText = "Hex file holds no program data for the device";
// The end of text of old systems, which some tools still write at the end.
constexpr char kCtrlZ = 0x1A;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The value of each character as a hex digit, 0xFF for any other: one
// look-up a character where a file of 128 KB has some 300,000.
constexpr std::array<uint8_t, 256> kHexDigits = [] {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 10);
  return t;
}();

int hexDigit(char c) {
  const uint8_t v = kHexDigits[static_cast<uint8_t>(c)];
  return v == 0xFF ? -1 : v;
}

// What a line holds that is no record: nothing but blanks and its line
// end, or a Ctrl-Z among them.
enum class LineKind { kRecord, kBlank, kCtrlZ };

LineKind kindOfLine(const char* line, int32_t n) {
  LineKind kind = LineKind::kBlank;
  for (int32_t i = 0; i < n; ++i) {
    if (line[i] == kCtrlZ) kind = LineKind::kCtrlZ;
    else if (std::strchr(" \t\r\n", line[i]) == nullptr || line[i] == '\0') return LineKind::kRecord;
  }
  return kind;
}

// A UTF-8 byte-order mark before the first line's text is dropped.
void dropByteOrderMark(const char*& line, int32_t& n) {
  const int32_t mark = static_cast<int32_t>(sizeof kByteOrderMark) - 1;
  if (n < mark || std::memcmp(line, kByteOrderMark, static_cast<size_t>(mark)) != 0) return;
  line += mark;
  n -= mark;
}

bool blankName(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    if (std::strchr(" ,\t\n\r", *p) == nullptr) return false;
  }
  return true;
}

// Copies a text into a fixed field, cut to fit and terminated.
void putText(char* field, int32_t size, const char* text) {
  std::snprintf(field, static_cast<size_t>(size), "%s", text != nullptr ? text : "");
}

// One decoded record: its bytes (count, address high, address low, type,
// data..., checksum) and how many there are.
struct HexRecord {
  uint8_t bytes[kMostRecordBytes] = {};
  int32_t count = 0;
  int32_t length() const { return bytes[0]; }
  int32_t type() const { return bytes[3]; }
  int32_t address() const { return bytes[1] * 256 + bytes[2]; }
  const uint8_t* data() const { return bytes + 4; }
};

// Decodes one line (line end included). The hex digit pairs after the ':'
// are taken up to the first pair that is not one (the line end).
bool decodeRecord(const char* line, int32_t n, HexRecord& out) {
  if (n < 11 || line[0] != ':') return false;
  out.count = 0;  // only bytes below the count are read
  for (int32_t i = 1; i + 1 < n && out.count < kMostRecordBytes; i += 2) {
    const int hi = hexDigit(line[i]);
    const int lo = hexDigit(line[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.bytes[out.count++] = static_cast<uint8_t>(hi * 16 + lo);
  }
  if (out.count < 5 || out.type() >= 6 || out.count != out.length() + 5) return false;
  uint32_t sum = 0;
  for (int32_t i = 0; i < out.count; ++i) sum += out.bytes[i];
  return (sum & 0xFF) == 0;
}

// The file in pieces of a line: up to and including its line feed, at
// most 255 characters. Read in large blocks, not a character at a time.
class PieceReader {
 public:
  explicit PieceReader(std::FILE* f) : f_(f), buffer_(new char[kBlock]) {}

  // The next piece and its length; 0 at the end of the file.
  int32_t Next(const char** piece) {
    if (end_ - at_ < kLinePiece) refill();
    const size_t most = std::min(end_ - at_, static_cast<size_t>(kLinePiece));
    const char* start = buffer_.get() + at_;
    const void* lf = std::memchr(start, '\n', most);
    const size_t n = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - start) + 1 : most;
    *piece = start;
    at_ += n;
    return static_cast<int32_t>(n);
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;

  // Moves what is left to the front and reads behind it.
  void refill() {
    if (eof_) return;
    const size_t left = end_ - at_;
    std::memmove(buffer_.get(), buffer_.get() + at_, left);
    at_ = 0;
    end_ = left;
    while (end_ < kBlock && !eof_) {
      const size_t got = std::fread(buffer_.get() + end_, 1, kBlock - end_, f_);
      end_ += got;
      eof_ = got == 0;
    }
  }

  std::FILE* f_;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, end_ = 0;
  bool eof_ = false;
};

class HexFileReaderImpl : public HexFileReader {
 public:
  HexFileReaderImpl() {
    std::memset(image_.get(), 0xFF, kHexImageSize);
    putText(errorText_, kHexTextSize, kNotLoadedText);
  }

  void Load(const char* path);
  void Read(pStreamR& parent);

  bool IsLoaded(const char** errorText) override {
    if (errorText != nullptr) *errorText = errorText_;
    return loaded_;
  }
  int32_t GetPageCount() override { return (highest_ + kHexPageSize) / kHexPageSize; }
  const uint8_t* GetPage(int32_t index) override {
    if (index < 0 || index >= kHexImageSize / kHexPageSize) return nullptr;
    return image_.get() + static_cast<ptrdiff_t>(index) * kHexPageSize;
  }
  int32_t GetPageAddress(int32_t index) override { return index * kHexPageSize; }
  int32_t GetPageSize(int32_t /*index*/) override { return kHexPageSize; }
  const char* GetFileName() override { return fileName_; }
  void Save(pStreamW& parent) override;

 private:
  enum class Refusal { kNone, kAddressLength, kSegmentOverrun, kBeyondImage };
  Refusal takeRecord(const HexRecord& r);
  Refusal takeData(const HexRecord& r);
  void refuseRecord(Refusal why, int32_t number);

  std::unique_ptr<uint8_t[]> image_{new uint8_t[kHexImageSize]};
  char fileName_[kHexTextSize] = {};
  bool loaded_ = false;
  int64_t addressBase_ = 0;
  bool segmented_ = false;  // the base came from a segment record
  int32_t highest_ = 0;
  int32_t lowest_ = kHexImageSize;
  char errorText_[kHexTextSize] = {};
};

// Why a valid record cannot be taken, told with its line: an address
// record of another length would take its value from the bytes that happen
// to follow, and a record split around the end of its segment is one no
// tool writes (both damaged files); program data past the image were built
// for a larger part and would leave the device half written.
void HexFileReaderImpl::refuseRecord(Refusal why, int32_t number) {
  switch (why) {
    case Refusal::kAddressLength:
      std::snprintf(errorText_, sizeof errorText_,
                    "Hex file is corrupt, line %d is an address record whose length is not 2", number);
      break;
    case Refusal::kSegmentOverrun:
      std::snprintf(errorText_, sizeof errorText_, "Hex file is corrupt, line %d runs past the end of its segment",
                    number);
      break;
    case Refusal::kBeyondImage:
      std::snprintf(errorText_, sizeof errorText_, "Hex file line %d holds program data beyond the device's 128 KB",
                    number);
      break;
    case Refusal::kNone:
      break;
  }
}

HexFileReaderImpl::Refusal HexFileReaderImpl::takeRecord(const HexRecord& r) {
  if (r.type() == kSegmentType || r.type() == kLinearType) {
    if (r.length() != kAddressRecordLength) return Refusal::kAddressLength;
    const int64_t value = r.data()[0] * 256 + r.data()[1];
    segmented_ = r.type() == kSegmentType;
    addressBase_ = segmented_ ? value * 16 : value << 16;
    return Refusal::kNone;
  }
  if (r.type() != kDataType || r.length() == 0) return Refusal::kNone;
  return takeData(r);
}

HexFileReaderImpl::Refusal HexFileReaderImpl::takeData(const HexRecord& r) {
  // Under a segment base the offset wraps within its segment.
  if (segmented_ && r.address() + r.length() > kSegmentSize) return Refusal::kSegmentOverrun;
  const int64_t start = r.address() + addressBase_;
  if (start >= kBesideProgram) return Refusal::kNone;
  const int64_t last = start + r.length() - 1;
  if (last >= kHexImageSize) return Refusal::kBeyondImage;
  lowest_ = std::min(lowest_, static_cast<int32_t>(start));
  highest_ = std::max(highest_, static_cast<int32_t>(last));
  std::memcpy(image_.get() + start, r.data(), static_cast<size_t>(r.length()));
  return Refusal::kNone;
}

// Reads the records. A line of blanks is passed over wherever it stands, a
// byte-order mark at the start of the first line, and a line with a Ctrl-Z
// when nothing but such lines follows it; a record behind it makes that
// line one that is not a record.
void HexFileReaderImpl::Load(const char* path) {
  putText(fileName_, kHexTextSize, path);
  if (blankName(fileName_)) {
    putText(errorText_, kHexTextSize, "Hex filename is blank, please enter a valid hex file");
    return;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fileName_, "r"), std::fclose);
  if (!f) {
    const std::string text = std::string("File(") + fileName_ + ") doesn't exists";
    putText(errorText_, kHexTextSize, text.c_str());
    return;
  }
  PieceReader pieces(f.get());
  HexRecord record;
  bool ended = false;
  int32_t ctrlZLine = 0;
  for (int32_t number = 1;; ++number) {
    const char* line = nullptr;
    int32_t n = pieces.Next(&line);
    if (n == 0) break;
    if (number == 1) dropByteOrderMark(line, n);
    const LineKind kind = kindOfLine(line, n);
    if (kind == LineKind::kCtrlZ && ctrlZLine == 0) ctrlZLine = number;
    if (kind != LineKind::kRecord) continue;
    if (ctrlZLine != 0 || !decodeRecord(line, n, record)) {
      std::snprintf(errorText_, sizeof errorText_, "Hex file is corrupt, can't interpret line %d",
                    ctrlZLine != 0 ? ctrlZLine : number);
      return;
    }
    // Records behind the end-of-file record are a second file glued on or
    // a damaged one: neither is what the engineer meant to flash.
    if (ended) {
      std::snprintf(errorText_, sizeof errorText_, "Hex file is corrupt, line %d follows the end-of-file record",
                    number);
      return;
    }
    ended = record.type() == kEndOfFileType;
    if (const Refusal why = takeRecord(record); why != Refusal::kNone) {
      refuseRecord(why, number);
      return;
    }
  }
  // A file cut short (or empty) lacks its last record.
  if (!ended) {
    putText(errorText_, kHexTextSize, "Hex file is corrupt, the end-of-file record is missing");
    return;
  }
  if (lowest_ > highest_) {
    putText(errorText_, kHexTextSize, kNoDataText);
    return;
  }
  errorText_[0] = '\0';
  loaded_ = true;
}

void HexFileReaderImpl::Save(pStreamW& parent) {
  pStreamWChild w(parent, kHexRecordTag, kHexRecordVersion);
  w.Write(image_.get(), kHexImageSize);
  w.Write(fileName_, kHexTextSize);
  w.PutByte(loaded_ ? 1 : 0);
  w.PutInt(highest_);
  w.PutInt(lowest_);
  w.Write(errorText_, kHexTextSize);
}

// A record missing any field (later fields would be read from the wrong
// place) or with a highest address outside the image (pages beyond it)
// gives a reader that is not loaded. The texts are always terminated.
void HexFileReaderImpl::Read(pStreamR& parent) {
  pStreamR r(parent);
  bool whole = r.ReadBytes(image_.get(), kHexImageSize) == kHexImageSize;
  whole = whole && r.ReadBytes(fileName_, kHexTextSize) == kHexTextSize;
  whole = whole && r.ReadBool(loaded_) == 1;
  whole = whole && r.ReadInt(highest_) == 4;
  whole = whole && r.ReadInt(lowest_) == 4;
  whole = whole && r.ReadBytes(errorText_, kHexTextSize) == kHexTextSize;
  fileName_[kHexTextSize - 1] = '\0';
  errorText_[kHexTextSize - 1] = '\0';
  if (!whole || highest_ < 0 || highest_ >= kHexImageSize) {
    highest_ = 0;
    loaded_ = false;
    putText(errorText_, kHexTextSize, kNotLoadedText);
  } else if (loaded_ && lowest_ > highest_) {
    // Written by a reader that took a file without data: nothing to flash.
    loaded_ = false;
    putText(errorText_, kHexTextSize, kNoDataText);
  }
}

}  // namespace

HexFileReader* CreateHexFileReader(const char* path) {
  auto* reader = new HexFileReaderImpl();
  reader->Load(path != nullptr ? path : "");
  return reader;
}

HexFileReader* CreateHexFileReaderFromStream(pStreamR& parent) {
  auto* reader = new HexFileReaderImpl();
  reader->Read(parent);
  return reader;
}

std::string hexFlashRefusal(HexFileReader& reader, int32_t ispMode) {
  const char* text = nullptr;
  if (!reader.IsLoaded(&text)) return text != nullptr ? text : kNotLoadedText;
  const int32_t page = reader.GetPageCount() - 1;
  const int32_t address = reader.GetPageAddress(page);
  if (ispPageAddressable(ispMode, address)) return {};
  char refused[kHexTextSize];
  const int64_t reach = ispReachBytes(ispMode);
  if (reach <= 0) {
    std::snprintf(refused, sizeof refused, "Unknown ISP interface variant %d", static_cast<int>(ispMode));
    return refused;
  }
  std::snprintf(refused, sizeof refused,
                "The device's boot loader reaches only the first %lld KB and cannot reach page %d (at 0x%05X) of "
                "this HEX file",
                static_cast<long long>(reach / 1024), static_cast<int>(page), static_cast<unsigned>(address));
  return refused;
}

std::vector<uint8_t> writeHexFlashBlob(HexFileReader& reader) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return {};
  {
    pStreamWriter w(stream.get(), kHexRecordTag, kHexRecordVersion);
    reader.Save(w);
  }
  return std::vector<uint8_t>(stream->Data(), stream->Data() + stream->BlobSize());
}

HexFileReader* CreateHexFileReaderFromBlob(const uint8_t* blob, int32_t length) {
  BlobRef bytes(blob, blob != nullptr && length > 0 ? length : 0);
  pStreamR outer(&bytes);
  return CreateHexFileReaderFromStream(outer);
}
