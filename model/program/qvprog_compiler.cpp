// The image layout over a family description: header, identification
// record, block table, settings, display points and input table; and the
// 9-byte record image's own parts. The per-type code lies in
// qvprog_compiler_encoders.cpp.
#include "model/program/qvprog_compiler.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "model/blkparm.h"
#include "model/devicedef.h"
#include "model/dispparms.h"
#include "model/fncblkdef.h"
#include "model/program/qvprog_operands.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// The largest image whose length, rounded up to 128, fits its 16-bit field.
constexpr int32_t kImageMaxSize = 0xFF80;
// Room for the longest name a failure shows: an f(x) operand's 19 characters.
constexpr int32_t kShownNameSize = 20;

// Up to 16 characters compared ignoring ASCII case; a name field need not
// be terminated.
bool sameName(const char* field, const char* key) {
  // Two names of 16 characters match without a NUL being read. Only A to Z are folded, so bytes
  // above 127 must be equal.
  for (int32_t j = 0; j < 16; ++j) {
    int32_t a = static_cast<unsigned char>(field[j]);
    int32_t b = static_cast<unsigned char>(key[j]);
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

}  // namespace

// ---- generator primitives ----

ZudavProgImpl::ZudavProgImpl(DeviceDef* device, int32_t format, uint8_t omitRemoteTables, const ProgFamily& family)
    : device_(device), family_(family), formatNumber_(format), omitRemoteTables_(omitRemoteTables),
      image_(new (std::nothrow) uint8_t[kImageBufferSize]()) {
  // A constructor cannot return null, so the failure stays in errorText_ for finishCompile to
  // find, and the write primitives test image_ themselves.
  if (!image_) {
    fail("Out of memory");
    return;
  }
  if (device_ != nullptr) {
    device_->collectCommRemoteSources(remoteSources_);
    device_->collectCommModbusSources(modbusSources_);
  }
}

ZudavProgImpl::~ZudavProgImpl() = default;

void ZudavProgImpl::fail(const char* format, ...) {
  if (failed()) return;  // the first failure is the one reported
  va_list args;
  va_start(args, format);
  std::vsnprintf(errorText_, sizeof errorText_, format, args);
  va_end(args);
  // failed() tests the text itself, so a message that formats to nothing needs a substitute or the
  // failure would pass unnoticed.
  if (errorText_[0] == '\0') copyString(errorText_, "Program build failed", sizeof errorText_);
}

void ZudavProgImpl::putBytes(int32_t pos, const uint8_t* bytes, int32_t n) {
  // The sum is taken in 64 bits so that a large pos cannot overflow past the test. A write that
  // does not fit is dropped whole.
  if (!image_ || pos < 0 || n < 0 || static_cast<int64_t>(pos) + n > kImageBufferSize) {
    fail("Program image over %d bytes", kImageMaxSize);
    return;
  }
  std::memcpy(image_.get() + pos, bytes, static_cast<size_t>(n));
}

void ZudavProgImpl::put8(int32_t pos, int32_t v) {
  // Only the low 8 bits are kept, 0x1FF being stored as 0xFF, so a value's range has to be checked
  // before this call; put16 likewise keeps the low 16.
  const uint8_t b = static_cast<uint8_t>(v);
  putBytes(pos, &b, 1);
}

void ZudavProgImpl::put16(int32_t pos, int32_t v) {
  uint8_t b[2];
  storeLE16(b, static_cast<uint16_t>(v));
  putBytes(pos, b, 2);
}

void ZudavProgImpl::putF32(int32_t pos, float v) {
  uint8_t b[4];
  storeLE32(b, floatBits(v));
  putBytes(pos, b, 4);
}

uint8_t ZudavProgImpl::at(int32_t pos) const {
  return image_ && pos >= 0 && pos < kImageBufferSize ? image_[static_cast<size_t>(pos)] : 0;
}

int32_t ZudavProgImpl::lookup(const char* name, int32_t maxLen) {
  if (name == nullptr || device_ == nullptr) return kNoBlock;
  // One byte more than a full name, so the key stays terminated even when name is not.
  char key[17] = {};
  const int32_t n = maxLen < 16 ? maxLen : 16;
  for (int32_t j = 0; j < n && name[j] != '\0'; ++j) key[j] = name[j];
  if (isBlankText(key)) return kNoBlock;
  const int32_t count = device_->countBlocks(kAllBlocksMask);
  // The search stops before index kNoBlock, which as a result would read as no match.
  for (int32_t i = 0; i < count && i < kNoBlock; ++i) {
    CountedPtr<FncBlkDef> b = device_->getBlockAt(i);
    if (b.isEmpty()) continue;
    if (sameName(b->blockName, key)) return i;
  }
  return kNoBlock;
}

int32_t ZudavProgImpl::lookupLink(const char* name, int32_t maxLen) {
  const int32_t k = lookup(name, maxLen);
  // An image built only for another device's remote references keeps the
  // layout it always had; the device's own build reports its names.
  if (k != kNoBlock || name == nullptr || omitRemoteTables()) return k;
  // Up to 19 characters are shown although lookup compares only 16, so that a longer f(x) operand
  // appears in the message as it was written.
  char shown[kShownNameSize] = {};
  const int32_t n = maxLen < kShownNameSize - 1 ? maxLen : kShownNameSize - 1;
  for (int32_t j = 0; j < n && name[j] != '\0'; ++j) shown[j] = name[j];
  if (isBlankText(shown) || sameName(shown, kNoSource)) return k;
  fail("No block %s in device %s, read by block %.16s", shown, device_->getName(), encoding_);
  return k;
}

int32_t ZudavProgImpl::remoteBlock(DeviceDef* from, const char* name, const char* reader, bool writes) {
  // A blank name also comes back as a negative index but without a failure, so callers must handle
  // a negative result even while failed() is false.
  const int32_t k = from->findBlock(name);
  // A blank name is a source not chosen yet, not a missing block.
  if (k < 0 && !isBlankText(name)) {
    fail("No block %.16s in device %s, %s by block %s", name, from->getName(), writes ? "written" : "read", reader);
  }
  return k;
}

int32_t ZudavProgImpl::putWork(int32_t pos, int32_t n, const char* blockName) {
  // Only the block's start is tested here: with one-byte offsets a block at 250 may claim 20
  // bytes, and the total of 270 is caught by writeWorkFields. After a failure the width is still
  // returned, so the caller's position keeps advancing.
  const int32_t offset = workBytes_;
  const int32_t limit = family_.workWidth == 2 ? 0xFFFF : 0xFF;
  if (offset > limit) fail("Work area offset over %d in block %s", limit, blockName);
  workBytes_ += n;
  return putOffset(pos, offset);
}

int32_t ZudavProgImpl::putOffset(int32_t pos, int32_t value) {
  if (family_.workWidth == 2) put16(pos, value);
  else put8(pos, value);
  return family_.workWidth;
}

void ZudavProgImpl::addInput(int32_t port, int32_t blockIndex) {
  // The table has a fixed size, so the test must precede the write; a refused input leaves the
  // count unchanged.
  if (inputCount_ >= kProgMaxInputs) {
    fail("More than %d inputs", kProgMaxInputs);
    return;
  }
  inputs_[inputCount_][0] = static_cast<uint8_t>(port);
  inputs_[inputCount_][1] = static_cast<uint8_t>(blockIndex);
  ++inputCount_;
}

void ZudavProgImpl::noteFxTemps(int32_t temps) {
  // The largest need counts, not the sum: expressions needing 2, 5 and 3 temporaries reserve 5,
  // which writeWorkFields turns into 20 bytes.
  if (temps > maxFxTemps_) maxFxTemps_ = temps;
}

int32_t ZudavProgImpl::claimSnapshot(int64_t bytes, const char* blockName) {
  const int32_t offset = snapshotBytes_;
  // Added in 64 bits so that a huge request cannot wrap. With 65000 bytes taken, a claim of 600
  // would reach 65600: it fails and leaves the total at 65000.
  const int64_t total = static_cast<int64_t>(snapshotBytes_) + bytes;
  if (bytes < 0 || total > 0xFFFF) {
    fail("More than 65535 bytes of snapshot storage in block %s", blockName);
    return offset;
  }
  snapshotBytes_ = static_cast<int32_t>(total);
  return offset;
}

void ZudavProgImpl::writePassword(int32_t fieldOffset, const char* text) {
  if (!image_) return;
  // Written through the pointer rather than putBytes, so fieldOffset must leave kPasswordSize
  // bytes inside the buffer.
  uint8_t* field = image_.get() + fieldOffset;
  std::memset(field, 0xFF, kPasswordSize);
  for (int32_t i = 0; text != nullptr && i < kPasswordSize && text[i] != '\0'; ++i) {
    field[i] = static_cast<uint8_t>(text[i]);
  }
}


// ---- the 9-byte record image ----

ZudavProgImpl_3::ZudavProgImpl_3(const char* projectName, DeviceDef* device, int32_t format,
                                 uint8_t omitRemoteTables)
    : ZudavProgImpl(device, format, omitRemoteTables, kNineByteFamily) {
  // Called here because the build needs this class's hooks, which the base constructor could not
  // reach.
  buildImage(projectName);
}

ZudavProgImpl_3* ZudavProgImpl_3::rebuildForm1(DeviceDef* device) {
  // Null when memory runs out. The 1 leaves out the remote tables and also keeps lookupLink from
  // failing on unknown names.
  return new (std::nothrow) ZudavProgImpl_3("", device, formatNumber_, 1);
}

void ZudavProgImpl_3::writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset) {
  const bool digital = b->isDigital();
  int32_t fmt = recordFlags(b);
  if (digital) {
    fmt |= 0x80;
  } else {
    // Only the low two bits of the display format count, and 2 and 3 share one code: format 3
    // gives 0x20.
    const int32_t f = b->units.format & 3;
    fmt |= (f < 2 ? f : 2) << 4;
  }
  const int32_t e = kProgBlockTableOffset + kProgBlockRecordSize * i;
  writeRecordHead(e, b, fmt, codeOffset);
  if ((blockFlagsOf(b) & BF_NON_VOLATILE) != 0) {
    // Analog and digital blocks share one area in the order of the calls, 4 bytes and 1 byte each:
    // analog, digital, analog get 0, 4 and 5.
    put16(e + 7, nvNext_);
    nvNext_ = static_cast<uint16_t>(nvNext_ + (digital ? 1 : 4));
  } else {
    put16(e + 7, 0xFFFF);
  }
}

// One byte of work bytes; the f(x) temporaries follow the blocks' bytes.
bool ZudavProgImpl_3::writeWorkFields() {
  // Tested before the write because the field is a single byte. The temporaries are added after
  // it, so the field holds the blocks' bytes alone while workBytes() reports both.
  if (workBytes_ > 0xFF) {
    fail("Work area over 255 bytes");
    return false;
  }
  put8(kProgIdOffset + kIdWorkBytes, workBytes_);
  workBytes_ += 4 * maxFxTemps_;
  return true;
}

// Label as ASCII or seven-segment codes, flags, units right-aligned in 4
// characters, scale (unset: 0.1 for a block with decimals, else 1).
void ZudavProgImpl_3::writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b) {
  r[0] = static_cast<uint8_t>(index);
  // The extra zero byte terminates a label that fills its whole field; units below is copied the
  // same way.
  char code[DispParm::kTextSize + 1] = {};
  std::memcpy(code, p.code, DispParm::kTextSize);
  if (hasAsciiDisplay(device_->getDevType())) asciiLabel(r + 1, code);
  else segmentLabel(r + 1, code);
  char units[sizeof b.units.unitsText + 1] = {};
  std::memcpy(units, b.units.unitsText, sizeof b.units.unitsText);
  // The flags are taken from the units as stored, before trimText changes the copy.
  r[9] = pointFlags(p, units);
  trimText(units);
  if (textLength(units) > 3) {
    std::memcpy(r + 10, units, 4);
  } else {
    std::memset(r + 10, ' ', 4);
    for (int32_t j = 0; units[j] != '\0'; ++j) r[11 + j] = static_cast<uint8_t>(units[j]);
  }
  const float unset = b.units.format != 0 ? 0.1f : 1.0f;
  storeLE32(r + 14, floatBits(b.units.low <= kUnsetValueLimit ? unset : b.units.low));
  storeLE32(r + 18, floatBits(b.units.high <= kUnsetValueLimit ? unset : b.units.high));
}

// ---- the driver ----

bool startCompile(DeviceDef* device, char* errorText) {
  // Cleared even when the compile goes on, so that a reused buffer does not show an earlier
  // failure beside a good image.
  if (errorText != nullptr) errorText[0] = '\0';
  if (device != nullptr) return true;
  if (errorText != nullptr) copyString(errorText, "No device", kCompileErrorSize);
  return false;
}

qvHwProg* unsupportedFormat(int32_t format, char* errorText) {
  if (errorText != nullptr) formatToBuffer(errorText, kCompileErrorSize, "Program format %d is not supported", format);
  return nullptr;
}

qvHwProg* finishCompile(ZudavProgImpl* image, char* errorText) {
  if (image == nullptr) {
    if (errorText != nullptr) copyString(errorText, "Out of memory", kCompileErrorSize);
    return nullptr;
  }
  if (image->failed()) {
    // The text lives inside the image, so it must be copied before the delete. On success the
    // image passes to the caller, who then owns it.
    if (errorText != nullptr) copyString(errorText, image->errorText(), kCompileErrorSize);
    delete image;
    return nullptr;
  }
  return image;
}
