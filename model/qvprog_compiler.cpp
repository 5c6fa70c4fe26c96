// The image layout and the compiler driver: header, identification record,
// block table, settings, display points and input table. The per-type code
// lies in qvprog_compiler_encoders.cpp.
#include "model/qvprog_compiler.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "model/devicedef.h"
#include "model/dispparms.h"
#include "model/fncblkdef.h"
#include "model/qvPIC18_compiler.h"
#include "model/qvprog_operands.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// The largest image whose length, rounded up to 128, fits its 16-bit field.
constexpr int32_t kImageMaxSize = 0xFF80;
// Counted from the identification record, like the kId offsets: the field covers bytes 52 to 59
// there, which is 76 to 83 of the image.
constexpr int32_t kPasswordField = 52;
constexpr int32_t kPasswordSize = 8;

// Header fields.
constexpr int32_t kHdrIdOffset = 2;
constexpr int32_t kHdrBlockTable = 4;
constexpr int32_t kHdrBlockRecord = 6;
constexpr int32_t kHdrCodeStart = 7;
constexpr int32_t kHdrCodeEnd = 9;
constexpr int32_t kHdrDisplayTable = 11;
constexpr int32_t kHdrDisplayRecord = 13;
constexpr int32_t kHdrMarker = 14;
constexpr int32_t kHdrInputTable = 15;
constexpr int32_t kHdrInputRecord = 17;
constexpr int32_t kHdrRoundedSize = 18;
constexpr int32_t kHdrSnapshot = 20;
constexpr int32_t kHdrDevType = 22;
constexpr int32_t kHdrFormat = 23;

// Identification record fields (from its start).
constexpr int32_t kIdProject = 8;
constexpr int32_t kIdDevice = 24;
constexpr int32_t kIdVersion = 40;
constexpr int32_t kIdBlocks = 48;
constexpr int32_t kIdDigitalBytes = 49;
constexpr int32_t kIdAnalogWords = 50;
constexpr int32_t kIdWorkBytes = 51;
constexpr int32_t kIdInputs = 60;

// Up to 16 characters compared ignoring ASCII case; a name field need not
// be terminated.
bool sameName(const char* field, const char* key) {
  for (int32_t j = 0; j < 16; ++j) {
    int32_t a = static_cast<unsigned char>(field[j]);
    int32_t b = static_cast<unsigned char>(key[j]);
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return false;
    // Both bytes are equal here, so one test for zero finds the common end of the two names.
    if (a == 0) return true;
  }
  return true;
}

}  // namespace

// ---- generator primitives ----

ZudavProgImpl::ZudavProgImpl(DeviceDef* device, int32_t format, uint8_t omitRemoteTables)
    : device_(device), formatNumber_(format), omitRemoteTables_(omitRemoteTables),
      image_(new (std::nothrow) uint8_t[kImageBufferSize]()) {
  // A constructor cannot return a failure, so it is recorded, and the derived constructor tests
  // failed() before it builds.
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
  // failed() looks only at the first character, so an empty message would pass for success.
  if (errorText_[0] == '\0') copyString(errorText_, "Program build failed", sizeof errorText_);
}

void ZudavProgImpl::putBytes(int32_t pos, const uint8_t* bytes, int32_t n) {
  // The sum is taken in 64 bits because a position near the 32-bit limit would wrap and slip past
  // the size test.
  if (!image_ || pos < 0 || n < 0 || static_cast<int64_t>(pos) + n > kImageBufferSize) {
    fail("Program image over %d bytes", kImageMaxSize);
    return;
  }
  std::memcpy(image_.get() + pos, bytes, static_cast<size_t>(n));
}

void ZudavProgImpl::put8(int32_t pos, int32_t v) {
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

// Copies the name into a zero-filled key first, so a field without terminator is read for at most
// maxLen bytes and names compare on 16 characters at most.
int32_t ZudavProgImpl::lookup(const char* name, int32_t maxLen) {
  if (name == nullptr || device_ == nullptr) return kNoBlock;
  char key[17] = {};
  const int32_t n = maxLen < 16 ? maxLen : 16;
  for (int32_t j = 0; j < n && name[j] != '\0'; ++j) key[j] = name[j];
  if (isBlankText(key)) return kNoBlock;
  const int32_t count = device_->countBlocks(kAllBlocksMask);
  // The scan stops at index 254 because 255 is the value that means no block.
  for (int32_t i = 0; i < count && i < kNoBlock; ++i) {
    CountedPtr<FncBlkDef> b = device_->getBlockAt(i);
    if (b.isEmpty()) continue;
    if (sameName(b->blockName, key)) return i;
  }
  return kNoBlock;
}

// A negative result without a failure means a blank name; callers test failed() and then pass the
// negative index on, for which remotePoint gives zeros.
int32_t ZudavProgImpl::remoteBlock(DeviceDef* from, const char* name, const char* reader) {
  const int32_t k = from->findBlock(name);
  // A blank name is a source not chosen yet, not a missing block.
  if (k < 0 && !isBlankText(name)) fail("No block %s in device %s, read by block %s", name, from->getName(), reader);
  return k;
}

// Only the start has to fit a byte here. With 250 bytes claimed, a block asking for 17 gets offset
// 250 and the total becomes 267, which build refuses afterwards.
int32_t ZudavProgImpl::claimWork(int32_t n, const char* blockName) {
  const int32_t offset = workBytes_;
  if (offset > 0xFF) fail("Work area offset over 255 in block %s", blockName);
  workBytes_ += n;
  return offset;
}

void ZudavProgImpl::addInput(int32_t port, int32_t blockIndex) {
  if (inputCount_ >= kProgMaxInputs) {
    fail("More than %d inputs", kProgMaxInputs);
    return;
  }
  inputs_[inputCount_][0] = static_cast<uint8_t>(port);
  inputs_[inputCount_][1] = static_cast<uint8_t>(blockIndex);
  ++inputCount_;
}

// Keeps the largest demand instead of a sum, so build reserves one area that is big enough for the
// expression with the most temporaries.
void ZudavProgImpl::noteFxTemps(int32_t temps) {
  if (temps > maxFxTemps_) maxFxTemps_ = temps;
}

int32_t ZudavProgImpl::claimSnapshot(int64_t bytes, const char* blockName) {
  const int32_t offset = snapshotBytes_;
  // Added in 64 bits so that a large request cannot wrap. A total of exactly 65535 still fits the
  // header field; on failure the running total stays as it was.
  const int64_t total = static_cast<int64_t>(snapshotBytes_) + bytes;
  if (bytes < 0 || total > 0xFFFF) {
    fail("More than 65535 bytes of snapshot storage in block %s", blockName);
    return offset;
  }
  snapshotBytes_ = static_cast<int32_t>(total);
  return offset;
}

// Writes straight into the buffer without the check in putBytes, so fieldOffset must leave room
// for 8 bytes. "abc" gives three characters and five 0xFF bytes, eight characters leave no filler,
// and null leaves the field blank.
void ZudavProgImpl::writePassword(int32_t fieldOffset, const char* text) {
  if (!image_) return;
  uint8_t* field = image_.get() + fieldOffset;
  std::memset(field, 0xFF, kPasswordSize);
  for (int32_t i = 0; text != nullptr && i < kPasswordSize && text[i] != '\0'; ++i) {
    field[i] = static_cast<uint8_t>(text[i]);
  }
}

// ---- capacities ----

ImageCapacity imageCapacity(int32_t format, int32_t devType) {
  if (format < 13) {
    ImageCapacity c{60, 128, 5632, 255};
    // Formats below 7 give 32 digitals, 7 to 11 give 96 and 12 keeps 128. The code limit changes
    // at 8 instead, so format 7 pairs 96 digitals with 3584 bytes.
    if (format < 7) c.digital = 32;
    else if (format < 12) c.digital = 96;
    if (format < 8) c.code = 3584;
    return c;
  }
  ImageCapacity c{60, 128, 5632, 255};
  // The device type matters only from format 13 on; types without a case keep the defaults above.
  switch (devType) {
    case 16: case 19: case 20: case 21: case 22:
      c.analog = 120;
      c.code = 16384;
      break;
    case 8: case 12:
      c.code = 5120;
      break;
    case 15: case 17:
      c.code = 4608;
      break;
    default:
      break;
  }
  return c;
}

// ---- the build ----

ZudavProgImpl_3::ZudavProgImpl_3(const char* projectName, DeviceDef* device, int32_t format,
                                 uint8_t omitRemoteTables)
    : ZudavProgImpl(device, format, omitRemoteTables) {
  if (device_ == nullptr) fail("No device");
  if (failed()) return;
  // This copy is what password() returns. The image's own password field is written blank and
  // changes only through setPasswordChars.
  copyString(password_, device_->getPassword(), sizeof password_);
  build(projectName);
  // A failed build may have written part of the image; size 0 keeps it from being taken for a
  // program.
  if (failed()) imageSize_ = 0;
}

// The block count fixes the table size, so the code start is known before any block is encoded: 10
// blocks give 85 + 90 = 175. Counts and the positions behind the code are known only after
// writeBlocks and are filled in then.
void ZudavProgImpl_3::build(const char* projectName) {
  const int32_t n = device_->countBlocks(kAllBlocksMask);
  if (n > kProgMaxBlocks) {
    fail("More than %d blocks", kProgMaxBlocks);
    return;
  }
  writeHeader();
  writeIdRecord(projectName);
  const int32_t codeStart = kProgBlockTableOffset + kProgBlockRecordSize * n;
  put16(kHdrCodeStart, codeStart);
  const int32_t codeEnd = writeBlocks(codeStart, n);
  if (failed()) return;

  uint8_t* id = image_.get() + kProgIdOffset;
  id[kIdBlocks] = static_cast<uint8_t>(n);
  // Digital values take one bit each, rounded up to whole 32-bit words: 32 digitals need 4 bytes,
  // 33 need 8.
  id[kIdDigitalBytes] = static_cast<uint8_t>(4 * ((digitalCount_ + 31) / 32));
  const int32_t analogCap = imageCapacity(13, device_->getDevType()).analog;
  // Too many analog blocks do not fail the build. The stored count is capped, while getUsage works
  // from the full count and reports more than 100 percent.
  id[kIdAnalogWords] = static_cast<uint8_t>(analogCount_ < analogCap ? analogCount_ : analogCap);
  // Tested before the f(x) temporaries are added, since the record's byte counts only what the
  // blocks claimed. 240 block bytes and 5 temporaries pass here, then workBytes_ becomes 260 and
  // getUsage reports about 102 percent.
  if (workBytes_ > 0xFF) {
    fail("Work area over 255 bytes");
    return;
  }
  id[kIdWorkBytes] = static_cast<uint8_t>(workBytes_);
  workBytes_ += 4 * maxFxTemps_;  // the f(x) temporaries follow the blocks' bytes

  put16(kHdrCodeEnd, codeEnd);
  put8(kHdrDisplayRecord, kProgDisplayRecordSize);
  put16(kHdrDisplayTable, codeEnd + kProgSettingsSize);
  // Each writer returns the position behind its part, which is where the next one starts: settings
  // at the code end, then display points, then the input table, whose end is the image size.
  const int32_t inputTable = writeTrailer(writeSettings(codeEnd));
  imageSize_ = writeInputTable(inputTable);
  // 300 bytes are recorded as 384. An image of more than 0xFF80 bytes would round up to 65536,
  // which no longer fits the 16-bit field.
  const int32_t rounded = (imageSize_ + 127) / 128 * 128;
  if (rounded > 0xFFFF) fail("Program image over %d bytes", kImageMaxSize);
  put16(kHdrRoundedSize, rounded);
  put16(kHdrSnapshot, snapshotBytes_);
}

// Sets the header fields that do not depend on the blocks; build and writeInputTable fill in the
// others.
void ZudavProgImpl_3::writeHeader() {
  put16(0, 0);
  put8(kHdrMarker, 0xFF);
  put8(kHdrDevType, device_->getDevType());
  put8(kHdrFormat, formatNumber_);
  put16(kHdrIdOffset, kProgIdOffset);
  put8(kHdrBlockRecord, kProgBlockRecordSize);
  put16(kHdrBlockTable, kProgBlockTableOffset);
}

void ZudavProgImpl_3::writeIdRecord(const char* projectName) {
  uint8_t stamp[16];
  device_->getStamp(stamp);
  // Only the last 8 of the 16 stamp bytes go into the image, and getStamp reads the same 8 back as
  // a little-endian number.
  putBytes(kProgIdOffset, stamp + 8, 8);
  uint8_t field[16];
  nameField(field, projectName);
  putBytes(kProgIdOffset + kIdProject, field, 16);
  nameField(field, device_->getName());
  putBytes(kProgIdOffset + kIdDevice, field, 16);
  const uint8_t version[8] = {'4', '.', '5', '0', 0, 0, 0, 0};
  putBytes(kProgIdOffset + kIdVersion, version, 8);
  for (int32_t i = 0; i < kPasswordSize; ++i) put8(kProgIdOffset + kPasswordField + i, 0xFF);
}

// Table record and code of a block are written in the same pass. The record needs the code
// position before encodeBlock moves it, and blocksDone_ must equal i during the encoding because
// the input encoders use it as the block's index.
int32_t ZudavProgImpl_3::writeBlocks(int32_t codeStart, int32_t n) {
  int32_t pos = codeStart;
  for (int32_t i = 0; i < n && !failed(); ++i) {
    CountedPtr<FncBlkDef> b = device_->getBlockAt(i);
    if (b.isEmpty()) break;
    const int32_t flags = blockFlagsOf(b.get());
    const bool digital = b->isDigital();
    const int32_t e = kProgBlockTableOffset + kProgBlockRecordSize * i;
    // Bit 0 marks accepted broadcasts, bit 3 text, bits 4 and 5 the number format of an analog
    // block, and bit 7 a digital one. An analog block with format 1 that accepts broadcasts gives
    // 0x11.
    int32_t fmt = b->acceptBroadcasts ? 1 : 0;
    if ((flags & BF_TEXT) != 0) fmt |= 0x08;
    if (digital) {
      fmt |= 0x80;
    } else {
      // Format 3 is stored as 2, so the field holds 0 to 2.
      const int32_t f = b->units.format & 3;
      fmt |= (f < 2 ? f : 2) << 4;
    }
    put8(e, fmt);
    put8(e + 1, b->blockType());
    // Analog and digital blocks are numbered separately: analog, digital, analog get 0, 0, 1. The
    // index identifies a value only together with bit 7 of the format byte.
    put8(e + 2, digital ? digitalCount_++ : analogCount_++);
    if (b->reg > 0x10000) fail("Register %d beyond 65536 in block %s", b->reg, b->getName());
    // Registers count from 1 in the block and from 0 in the image, so 100 is stored as 99; zero or
    // less becomes 0xFFFF.
    put16(e + 3, b->reg > 0 ? b->reg - 1 : 0xFFFF);
    put16(e + 5, pos - codeStart);
    if ((flags & BF_NON_VOLATILE) != 0) {
      // Offsets into non-volatile storage, where a digital value takes 1 byte and an analog one 4:
      // analog, digital, analog get 0, 4, 5.
      put16(e + 7, nvNext_);
      nvNext_ = static_cast<uint16_t>(nvNext_ + (digital ? 1 : 4));
    } else {
      put16(e + 7, 0xFFFF);
    }
    pos = encodeBlock(pos, b.get());
    ++blocksDone_;
  }
  return pos;
}

int32_t ZudavProgImpl_3::writeSettings(int32_t pos) {
  // Byte 2 is skipped here because writeTrailer learns the number of display points only after it
  // has written them.
  DispParmList& d = device_->getDispParms();
  put16(pos, settingSeconds(d.blankEnabled, d.blankSeconds));
  put16(pos + 3, settingSeconds(d.backlightEnabled, d.backlightSeconds));
  put16(pos + 5, settingSeconds(d.rotateEnabled, d.rotateSeconds));
  put16(pos + 7, settingSeconds(d.returnEnabled, d.returnSeconds));
  return pos + kProgSettingsSize;
}

// The display points; settings byte 2 takes their number.
int32_t ZudavProgImpl_3::writeTrailer(int32_t pos) {
  DispParmList& list = device_->getDispParms();
  // Found by stepping back over the settings record, so pos must be the position directly behind
  // it.
  const int32_t settings = pos - kProgSettingsSize;
  const bool ascii = hasAsciiDisplay(device_->getDevType());
  int32_t count = 0;
  for (int32_t i = 0; i < list.count() && !failed(); ++i) {
    const DispParm* p = list.at(i);
    if (p == nullptr) continue;
    // The extra zero byte terminates a name that fills its whole field.
    char name[DispParm::kTextSize + 1] = {};
    std::memcpy(name, p->blockName, DispParm::kTextSize);
    const int32_t index = lookup(name);
    CountedPtr<FncBlkDef> b = device_->getBlockByName(name);
    // A point whose block is missing is dropped without failing the build. Neither pos nor count
    // moves, so the table has no gaps.
    if (index == kNoBlock || b.isEmpty()) continue;
    // The number of points is stored in one byte, so the 256th point fails the build.
    if (count == 0xFF) {
      fail("More than 255 display points");
      break;
    }
    // Byte 0 is the block index, 1 to 8 the label, 9 the flags, 10 to 13 the units, 14 to 17 the
    // low and 18 to 21 the high limit. A segment label fills only 3 of its 8 bytes and leaves the
    // others zero.
    uint8_t r[kProgDisplayRecordSize] = {};
    r[0] = static_cast<uint8_t>(index);
    char code[DispParm::kTextSize + 1] = {};
    std::memcpy(code, p->code, DispParm::kTextSize);
    if (ascii) asciiLabel(r + 1, code);
    else segmentLabel(r + 1, code);
    char units[sizeof b->units.unitsText + 1] = {};
    std::memcpy(units, b->units.unitsText, sizeof b->units.unitsText);
    uint8_t flags = 0;
    if (p->write != 0) flags |= 0x01;
    if (p->monitor != 0) flags |= 0x02;
    if (p->tempUnit != 0) flags |= hasF(units) ? 0x08 : 0x04;
    r[9] = flags;
    trimText(units);
    // Units of four or more characters are cut to four. Shorter ones get a leading space and are
    // padded to four, so "psi" becomes " psi" and "F" becomes " F" with two spaces behind it.
    if (textLength(units) > 3) {
      std::memcpy(r + 10, units, 4);
    } else {
      std::memset(r + 10, ' ', 4);
      for (int32_t j = 0; units[j] != '\0'; ++j) r[11 + j] = static_cast<uint8_t>(units[j]);
    }
    // Stands in for a low or high limit that was never set: 0.1 for a block with a nonzero number
    // format, 1 otherwise.
    const float unset = b->units.format != 0 ? 0.1f : 1.0f;
    storeLE32(r + 14, floatBits(b->units.low <= kUnsetValueLimit ? unset : b->units.low));
    storeLE32(r + 18, floatBits(b->units.high <= kUnsetValueLimit ? unset : b->units.high));
    putBytes(pos, r, kProgDisplayRecordSize);
    pos += kProgDisplayRecordSize;
    ++count;
  }
  put8(settings + 2, count);
  return pos;
}

// Must run after writeBlocks, because the encoders collect the entries through addInput while the
// blocks are written.
int32_t ZudavProgImpl_3::writeInputTable(int32_t pos) {
  put16(kHdrInputTable, pos);
  put8(kHdrInputRecord, kProgInputRecordSize);
  put8(kProgIdOffset + kIdInputs, inputCount_);
  for (int32_t i = 0; i < inputCount_; ++i) {
    putBytes(pos, inputs_[i], kProgInputRecordSize);
    pos += kProgInputRecordSize;
  }
  return pos;
}

// ---- the finished image ----

int32_t ZudavProgImpl::deviceType() { return device_ != nullptr ? device_->getDevType() : 0; }

uint64_t ZudavProgImpl::getStamp() { return image_ ? loadLE64(image_.get() + kProgIdOffset) : 0; }

int32_t ZudavProgImpl_3::getUsage(float out[kUsageCount]) {
  const ImageCapacity c = imageCapacity(formatNumber_, deviceType());
  out[0] = 100.0f * static_cast<float>(analogCount_) / static_cast<float>(c.analog);
  out[1] = 100.0f * static_cast<float>(digitalCount_) / static_cast<float>(c.digital);
  out[2] = 100.0f * static_cast<float>(imageSize_) / static_cast<float>(c.code);
  out[3] = 100.0f * static_cast<float>(workBytes_) / static_cast<float>(c.work);
  return 4;
}

void ZudavProgImpl_3::setPasswordChars(const char* text) {
  writePassword(kProgIdOffset + kPasswordField, text);
}

// The last argument omits the remote tables. Without it, two devices that read each other would
// keep building images of one another without end. The result is null when memory runs out.
ZudavProgImpl_3* ZudavProgImpl_3::rebuildForm1(DeviceDef* device) {
  return new (std::nothrow) ZudavProgImpl_3("", device, formatNumber_, 1);
}

// Reads the answer back from the block table. Analog values lie behind the digital bytes, so with
// 33 digitals their area starts at 8. That byte count is stored only after all blocks are encoded,
// so the offset holds for a finished image only.
bool ZudavProgImpl_3::displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) {
  if (index < 0 || index >= blocksDone_ || !image_) return false;
  const uint8_t* e = image_.get() + kProgBlockTableOffset + kProgBlockRecordSize * index;
  dataIndex = e[2];
  digital = (e[0] & 0x80) != 0;
  areaOffset = digital ? 0 : image_[kProgIdOffset + kIdDigitalBytes];
  return true;
}

ZudavProgImpl_3* ZudavProgImpl_3::imageOf(DeviceDef* other) {
  auto it = others_.find(other);
  if (it != others_.end()) return it->second.get();
  ZudavProgImpl_3* image = rebuildForm1(other);
  // A null image is kept as well, so a failed allocation is not tried again for that device.
  others_[other].reset(image);
  return image;
}

void ZudavProgImpl_3::remotePoint(DeviceDef* other, int32_t k, int32_t& dataIndex, int32_t& areaOffset,
                                  bool& digital) {
  // displayPointAt writes nothing when it returns false, so these zeros are the result for a
  // missing device, image or block.
  dataIndex = 0;
  areaOffset = 0;
  digital = false;
  ZudavProgImpl_3* image = other != nullptr ? imageOf(other) : nullptr;
  if (image != nullptr) image->displayPointAt(k, dataIndex, areaOffset, digital);
}

// Digital index 10 gives {5, 1, 4}: byte 1, bit 2. Analog index 3 behind 4 digital bytes gives {5,
// 16, 0}. Analog values 28 to 123 lie in groups of 32 with kinds 70 to 72 and ignore the area
// offset: index 61 gives {71, 4, 0}. Higher indexes give zeros.
void ZudavProgImpl_3::remoteDataRef(DeviceDef* other, int32_t k, uint8_t out[3]) {
  int32_t c = 0;
  int32_t a = 0;
  bool digital = false;
  remotePoint(other, k, c, a, digital);
  if (digital) {
    out[0] = 5;
    out[1] = static_cast<uint8_t>(c / 8);
    out[2] = static_cast<uint8_t>(1 << (c % 8));
  } else if (c < 28) {
    out[0] = 5;
    out[1] = static_cast<uint8_t>(4 * c + a);
    out[2] = 0;
  } else if (c < 124) {
    out[0] = static_cast<uint8_t>(70 + (c - 28) / 32);
    out[1] = static_cast<uint8_t>(((c - 28) % 32) * 4);
    out[2] = 0;
  } else {
    out[0] = out[1] = out[2] = 0;
  }
}

// ---- the driver ----

namespace {

// Takes over the image and hands it on only when the build succeeded. The message lies inside the
// image, so it is copied out before the delete.
qvHwProg* finish(ZudavProgImpl_3* image, char* errorText) {
  if (image == nullptr) {
    if (errorText != nullptr) copyString(errorText, "Out of memory", kCompileErrorSize);
    return nullptr;
  }
  if (image->failed()) {
    if (errorText != nullptr) copyString(errorText, image->errorText(), kCompileErrorSize);
    delete image;
    return nullptr;
  }
  return image;
}

void setError(char* errorText, const char* format, int32_t value) {
  if (errorText != nullptr) formatToBuffer(errorText, kCompileErrorSize, format, value);
}

}  // namespace

qvHwProg* compileDevice(const char* projectName, DeviceDef* device, int32_t format, char* errorText) {
  if (errorText != nullptr) errorText[0] = '\0';
  if (device == nullptr) {
    if (errorText != nullptr) copyString(errorText, "No device", kCompileErrorSize);
    return nullptr;
  }
  const int32_t type = device->getDevType();
  // Types 20 and 22 go to the PIC18 generator in any format, type 19 only for format 0 or above
  // 15; with the formats between, type 19 is built here.
  if (type == 20 || type == 22 || (type == 19 && (format == 0 || format > 15))) {
    return compileDevicePIC18(projectName, device, format, errorText);
  }
  int32_t built = format;
  // The header then records format 14, not the requested number.
  if (format == 0 || format == 15) built = 14;
  if (built < 3 || built > 14) {
    setError(errorText, "Program format %d is not supported", format);
    return nullptr;
  }
  return finish(new (std::nothrow) ZudavProgImpl_3(projectName, device, built, 0), errorText);
}
