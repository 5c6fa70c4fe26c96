/*
 * Holds a program image, cuts it into pages and moves it to and from its record. Both loaders
 * check the length, take a copy of the bytes and then call parse, which follows the offset in the
 * header to the stamp and password. The whole-image check is separate: it works on plain bytes and
 * no loader here calls it.
 */
#include "model/hwprogbuf.h"

#include <cstring>
#include <new>

#include "model/program/qvprog_layout.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"

namespace {

constexpr int32_t kHeaderSize = 24;
constexpr int32_t kIdRecordSize = 61;
constexpr int32_t kLongIdRecordSize = 65;  // formats from 17 on
constexpr int32_t kPasswordOffset = 52;
constexpr int32_t kLongPasswordOffset = 53;
constexpr int32_t kBufPasswordSize = 8;

}  // namespace

void HwProgBuf::save(pStreamW& parent) {
  pStreamWChild w(parent, kProgBufRecordTag, kProgBufRecordVersion);
  const int32_t n = size();
  w.PutInt(n);
  // An empty image still writes its length, 0, which loadRecord then turns down.
  if (n > 0 && data() != nullptr) w.Write(data(), n);
}

int32_t HwProgBuf::pageCount() {
  const int32_t n = size();
  // Rounds up: 130 bytes give (130 + 63) / 64 = 3 pages, the last one 2 bytes long.
  return n > 0 ? (n + kProgPageSize - 1) / kProgPageSize : 0;
}

const uint8_t* HwProgBuf::pageData(int32_t n) {
  if (n < 0 || n >= pageCount() || data() == nullptr) return nullptr;
  return data() + static_cast<size_t>(kProgPageSize) * static_cast<size_t>(n);
}

int32_t HwProgBuf::pageLength(int32_t n) {
  if (n < 0 || n >= pageCount()) return 0;
  const int32_t rest = size() - kProgPageSize * n;
  return rest <= kProgPageSize ? rest : kProgPageSize;
}

void HwProgBufImpl::loadBytes(const void* bytes, int32_t length) {
  if (bytes == nullptr || length < 1 || length > kProgBufMaxSize) return;
  data_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (!data_) return;
  std::memcpy(data_.get(), bytes, static_cast<size_t>(length));
  size_ = length;
  parse();
}

void HwProgBufImpl::loadRecord(bStream* stream) {
  if (stream == nullptr) return;
  pStreamR r(stream);
  if (r.Tag() != kProgBufRecordTag) return;
  int32_t length = 0;
  if (r.ReadInt(length) != 4 || length < 1 || length > kProgBufMaxSize) return;
  if (r.Remaining() < length) return;  // a short record gives no image
  // The bytes go into a local buffer first, so a failed read leaves the held image and its size
  // unchanged.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (!bytes || r.ReadBytes(bytes.get(), length) != length) return;
  data_ = std::move(bytes);
  size_ = length;
  parse();
}

// Stamp and password are read only when the whole identification record
// lies inside the image.
void HwProgBufImpl::parse() {
  if (size_ < kHeaderSize) return;
  const uint8_t* p = data_.get();
  const int32_t id = loadLE16(p + 2);
  if (id < kHeaderSize) return;
  // These two come from the header, so they are set even when the identification record is cut
  // off; the format must be known first because it decides that record's size.
  deviceType_ = p[22];
  formatNumber_ = p[23];
  const bool longRecord = formatNumber_ >= 17;
  const int32_t recordSize = longRecord ? kLongIdRecordSize : kIdRecordSize;
  if (id + recordSize > size_) return;
  stamp_ = loadLE64(p + id);
  const uint8_t* pw = p + id + (longRecord ? kLongPasswordOffset : kPasswordOffset);
  int32_t n = 0;
  // The password ends at the first 0xFF or after 8 characters; the ninth byte of password_ leaves
  // room for the NUL.
  while (n < kBufPasswordSize && pw[n] != 0xFF) {
    password_[n] = static_cast<char>(pw[n]);
    ++n;
  }
  password_[n] = '\0';
}

// The identification record's size and its input-count field follow the
// format, as in parse(): the PIC18 family's formats have the longer record.
bool progImageIsWhole(const uint8_t* p, int32_t size) {
  if (p == nullptr || size < kProgHeaderSize) return false;
  const bool longRecord = p[kHdrFormat] >= kPic18FirstFormat;
  const int64_t id = loadLE16(p + kHdrIdOffset);
  const int64_t idSize = longRecord ? kPic18IdSize : kProgIdSize;
  if (id < kProgHeaderSize || id + idSize > size) return false;
  const int64_t inputs = p[id + (longRecord ? kPic18IdInputs : kIdInputs)];
  const int64_t inputTable = loadLE16(p + kHdrInputTable);
  // The input table may not start inside the identification record, and its records must fill the
  // rest exactly: 5 inputs of 8 bytes at offset 400 need a size of 440.
  if (inputTable < id + idSize || inputTable + inputs * p[kHdrInputRecord] != size) return false;
  // Rounds up to a multiple of 128, so 300 bytes need 384 in the header; the 64-bit cast keeps the
  // addition from overflowing.
  return loadLE16(p + kHdrRoundedSize) == (static_cast<int64_t>(size) + 127) / 128 * 128;
}

// Rejected bytes still give an object, with size 0, so a caller must look at size() as well as
// test for null.
HwProgBufImpl* newHwProgBufImpl(const void* bytes, int32_t length) {
  auto* b = new (std::nothrow) HwProgBufImpl;
  if (b != nullptr) b->loadBytes(bytes, length);
  return b;
}

HwProgBufImpl* newHwProgBufImplFromStream(bStream* stream) {
  auto* b = new (std::nothrow) HwProgBufImpl;
  if (b != nullptr) b->loadRecord(stream);
  return b;
}
