// The PIC18 image layout: header, identification record, 15-byte block
// table, settings, display points and input table, with the family's
// capacities and remote references. The per-type code lies in
// qvPIC18_compiler_encoders.cpp.
#include "model/qvPIC18_compiler.h"

#include <cstring>
#include <new>

#include "model/devicedef.h"
#include "model/dispparms.h"
#include "model/fncblkdef.h"
#include "model/qvprog_operands.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// Capacities of the family.
constexpr float kAnalogCapacity = 120.0f;
// build compares no total against these capacities. getUsage divides by them, so an overfull
// program shows as more than 100 percent there.
constexpr float kDigitalCapacity = 128.0f;
constexpr float kCodeCapacity = 16384.0f;
constexpr float kWorkCapacity = 768.0f;
constexpr float kNvCapacity = 736.0f;
constexpr float kWideNvCapacity = 968.0f;  // formats 21 and 22

// A text field of n bytes: its characters up to the first NUL, then spaces.
void paddedField(uint8_t* out, const char* text, int32_t size, int32_t n) {
  // Filling with spaces first lets the copy stop early: "AB" in 8 bytes becomes those two letters
  // and six spaces. Longer text is cut at n, and no NUL is written.
  std::memset(out, ' ', static_cast<size_t>(n));
  for (int32_t j = 0; j < n && j < size && text[j] != '\0'; ++j) out[j] = static_cast<uint8_t>(text[j]);
}

}  // namespace

// ---- the build ----

PIC18ProgImpl::PIC18ProgImpl(const char* projectName, DeviceDef* device, int32_t format, uint8_t omitRemoteTables)
    : ZudavProgImpl(device, format, omitRemoteTables) {
  if (device_ == nullptr) fail("No device");
  // This also returns when the base constructor has recorded a failure. The lines below go through
  // device_ and must not run without one.
  if (failed()) return;
  copyString(password_, device_->getPassword(), sizeof password_);
  build(projectName);
  // A failed build can stop half way, so the size is cleared and a partly written image does not
  // count as one.
  if (failed()) imageSize_ = 0;
}

// Returns the old end of the work area and moves it on by n. With 100 bytes in use, a claim of 19
// returns 100 and the next block starts at 119. The check covers the start of the claim; build
// checks the total at the end.
int32_t PIC18ProgImpl::claimWork16(int32_t n, const char* blockName) {
  const int32_t offset = workBytes_;
  if (offset > 0xFFFF) fail("Work area offset over 65535 in block %s", blockName);
  workBytes_ += n;
  return offset;
}

void PIC18ProgImpl::build(const char* projectName) {
  const int32_t n = device_->countBlocks(kAllBlocksMask);
  if (n > kProgMaxBlocks) {
    fail("More than %d blocks", kProgMaxBlocks);
    return;
  }
  writeHeader();
  writeIdRecord(projectName);
  // The code begins right behind the table, which needs one 15-byte record per block. Ten blocks
  // put it 150 bytes after the table's offset.
  const int32_t codeStart = kPic18BlockTableOffset + kPic18BlockRecordSize * n;
  put16(kHdrCodeStart, codeStart);
  const int32_t codeEnd = writeBlocks(codeStart, n);
  if (failed()) return;

  // These counts are known only after writeBlocks has numbered the blocks and claimed their work
  // bytes, so this part of the record is filled in now.
  const int32_t id = kProgIdOffset;
  put8(id + kIdBlocks, n);
  // Digital values take one bit each, in whole 32-bit words: 32 blocks need 4 bytes, 33 need 8.
  put8(id + kIdDigitalBytes, 4 * ((digitalCount_ + 31) / 32));
  const int32_t analogCap = static_cast<int32_t>(kAnalogCapacity);
  put8(id + kIdAnalogWords, analogCount_ < analogCap ? analogCount_ : analogCap);
  // Must stay ahead of the additions below, because the recorded figure covers the blocks' own
  // bytes without the temporaries and override bits.
  put16(id + kIdWorkBytes, workBytes_);
  workBytes_ += 4 * maxFxTemps_;  // the f(x) temporaries follow the blocks' bytes
  put16(id + kPic18IdManualOffset, workBytes_);
  // The override bits are also rounded up to 32-bit words, so 5 overridden blocks take 4 bytes.
  // Their area starts where the temporaries end.
  const int32_t manualBytes = 4 * ((manualBits_ + 31) / 32);
  put8(id + kPic18IdManualBytes, manualBytes);
  workBytes_ += manualBytes;
  if (workBytes_ > 0xFFFF) {
    fail("Work area over 65535 bytes");
    return;
  }

  put16(kHdrCodeEnd, codeEnd);
  put16(kHdrDisplayTable, codeEnd + kPic18SettingsSize);
  // The order matters: writeTrailer finds the settings by counting back from the position
  // writeSettings returns, and its own end is where the input table starts.
  const int32_t inputTable = writeTrailer(writeSettings(codeEnd));
  imageSize_ = writeInputTable(inputTable, kPic18IdInputs);
  writeSizes(0xFFFF);
}

void PIC18ProgImpl::writeHeader() {
  writeHeaderFields(kPic18BlockTableOffset, kPic18BlockRecordSize);
  // The device type, not the format, picks the record size. writeTrailer makes the same test, and
  // the two must agree or the header gives the wrong step through the display table.
  const bool wide = device_->getDevType() == 22;
  put8(kHdrDisplayRecord, wide ? kPic18WideDisplayRecordSize : kPic18DisplayRecordSize);
}

void PIC18ProgImpl::writeIdRecord(const char* projectName) { writeIdFields(projectName, kPic18IdPassword); }

// Writes each table record, then that block's code, so the record can hold the offset where the
// code starts. Returns the end of the code.
int32_t PIC18ProgImpl::writeBlocks(int32_t codeStart, int32_t n) {
  int32_t pos = codeStart;
  for (int32_t i = 0; i < n && !failed(); ++i) {
    CountedPtr<FncBlkDef> b = device_->getBlockAt(i);
    if (b.isEmpty()) break;
    writeBlockRecord(i, b.get(), pos - codeStart);
    pos = encodeBlock(pos, b.get());
    // Counted after encoding on purpose: while a block is being encoded, blocksDone() is its own
    // index, which the input encoders pass to addInput.
    ++blocksDone_;
  }
  // The digital non-volatile bytes follow the analog ones.
  for (int32_t i = 0; i < blocksDone_ && !failed(); ++i) {
    const int32_t e = kPic18BlockTableOffset + kPic18BlockRecordSize * i + 7;
    const int32_t nv = at(e) | (at(e + 1) << 8);
    // Digital offsets were counted from 0, since the analog total is not known until the last
    // block. With three analog blocks of 8 bytes, a digital offset of 5 becomes 29. Blocks without
    // non-volatile data keep their marker.
    if (digital_[static_cast<size_t>(i)] != 0 && nv != kPic18NoIndex) put16(e, nv + nvAnalog_);
  }
  return pos;
}

// Record layout: format flags at 0, type at 1, data index at 2, register at 3, code offset at 5,
// non-volatile offset at 7, override byte and mask at 9 and 10, stamp at 11.
void PIC18ProgImpl::writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset) {
  const int32_t flags = blockFlagsOf(b);
  const bool digital = b->isDigital();
  digital_.push_back(digital ? 1 : 0);
  const int32_t e = kPic18BlockTableOffset + kPic18BlockRecordSize * i;
  int32_t fmt = b->acceptBroadcasts ? 0x01 : 0;
  if ((flags & BF_TEXT) != 0) fmt |= 0x08;
  const int32_t displayFormat = b->units.format & 15;
  // The first format marks digital with bit 7 and squeezes the display format to 0, 1 or 2. Later
  // formats give it the whole upper nibble. Display format 5 is thus stored as 0x20 in the first
  // and 0x50 afterwards.
  if (formatNumber_ == kPic18FirstFormat) {
    if (digital) fmt |= 0x80;
    else fmt |= (displayFormat < 2 ? displayFormat : 2) << 4;
  } else {
    if (b->registerFormat == 1) fmt |= 0x02;
    fmt |= digital ? 0xF0 : displayFormat << 4;
  }
  put8(e, fmt);
  put8(e + 1, b->blockType());
  // The index counts within the block's own kind: analog, digital, analog gives 0, 0, 1.
  put8(e + 2, digital ? digitalCount_++ : analogCount_++);
  if (b->reg > 0x10000) fail("Register %d beyond 65536 in block %s", b->reg, b->getName());
  // Registers count from 1 in the block and from 0 in the image; zero or less means that the block
  // has none.
  put16(e + 3, b->reg > 0 ? b->reg - 1 : kPic18NoIndex);
  put16(e + 5, codeOffset);
  // Up to format 20 the type's flag is enough to make a block non-volatile. From 21 on the block's
  // own setting decides alone.
  const bool nonVolatile = b->isNonVolatile() || (formatNumber_ <= 20 && (flags & BF_NON_VOLATILE) != 0);
  if (!nonVolatile) {
    put16(e + 7, kPic18NoIndex);
  } else if (digital) {
    put16(e + 7, nvDigital_);
    nvDigital_ = static_cast<uint16_t>(nvDigital_ + 5);
  } else {
    put16(e + 7, nvAnalog_);
    nvAnalog_ = static_cast<uint16_t>(nvAnalog_ + 8);
  }
  if (b->manualOverride) {
    // Override bits are handed out in block order. The tenth one, with manualBits_ at 9, gets byte
    // 1 and mask 0x02.
    put8(e + 9, manualBits_ / 8);
    put8(e + 10, 1 << (manualBits_ % 8));
    ++manualBits_;
  } else {
    put8(e + 9, 0xFF);
    put8(e + 10, 0);
  }
  uint8_t stamp[4];
  storeLE32(stamp, b->stamp);
  putBytes(e + 11, stamp, 4);
}

int32_t PIC18ProgImpl::writeSettings(int32_t pos) {
  writeSettingTimes(pos);
  put8(pos + 9, device_->getDispParms().autoBargraph);
  return pos + kPic18SettingsSize;
}

// The display points; settings byte 2 takes their number.
int32_t PIC18ProgImpl::writeTrailer(int32_t pos) {
  DispParmList& list = device_->getDispParms();
  const int32_t settings = pos - kPic18SettingsSize;
  const bool wide = device_->getDevType() == 22;
  const int32_t size = wide ? kPic18WideDisplayRecordSize : kPic18DisplayRecordSize;
  int32_t count = 0;
  for (int32_t i = 0; i < list.count() && !failed(); ++i) {
    const DispParm* p = list.at(i);
    if (p == nullptr) continue;
    // The extra byte keeps the name terminated even when blockName fills all of its characters.
    char name[DispParm::kTextSize + 1] = {};
    std::memcpy(name, p->blockName, DispParm::kTextSize);
    const int32_t index = lookup(name);
    CountedPtr<FncBlkDef> b = device_->getBlockByName(name);
    // A point whose block no longer resolves is skipped without failing the build, and it is not
    // counted.
    if (index == kNoBlock || b.isEmpty()) continue;
    // The number is stored in one byte. The test comes before writing, so 255 points pass and the
    // next valid one fails.
    if (count == 0xFF) {
      fail("More than 255 display points");
      break;
    }
    uint8_t r[kPic18WideDisplayRecordSize] = {};
    writeDisplayRecord(r, index, *p, *b, wide);
    putBytes(pos, r, size);
    pos += size;
    ++count;
  }
  put8(settings + 2, count);
  return pos;
}

// Layout: block index, label, flags, units, low and high limit. That makes 22 bytes in the narrow
// form and 26 in the wide one, with 10 label and 6 units characters instead of 8 and 4.
void PIC18ProgImpl::writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b, bool wide) {
  const int32_t labelSize = wide ? 10 : 8;
  r[0] = static_cast<uint8_t>(index);
  paddedField(r + 1, p.code, DispParm::kTextSize, labelSize);
  char units[BlkUnits::kUnitsTextSize] = {};
  std::memcpy(units, b.units.unitsText, sizeof units - 1);  // at most 15 characters
  uint8_t flags = 0;
  if (p.write != 0) flags |= 0x01;
  if (p.monitor != 0) flags |= 0x02;
  if (p.user != 0) flags |= 0x10;
  if (p.tempUnit != 0) flags |= hasF(units) ? 0x08 : 0x04;
  r[labelSize + 1] = flags;
  int32_t q = labelSize + 2;
  if (wide) {
    paddedField(r + q, units, sizeof units, 6);
    q += 6;
  } else {
    // Narrow units are right-aligned: "%" becomes three spaces and the sign, while longer text
    // keeps its first 4 characters. The wide form is left-aligned.
    trimText(units);
    const int32_t len = textLength(units);
    std::memset(r + q, ' ', 4);
    if (len >= 4) std::memcpy(r + q, units, 4);
    else std::memcpy(r + q + 4 - len, units, static_cast<size_t>(len));
    q += 4;
  }
  // Limits that were never set get wide default bounds instead of the marker value.
  storeLE32(r + q, floatBits(b.units.low <= kUnsetValueLimit ? -9999.0f : b.units.low));
  storeLE32(r + q + 4, floatBits(b.units.high <= kUnsetValueLimit ? 99999.0f : b.units.high));
}

// ---- the finished image ----

int32_t PIC18ProgImpl::getUsage(float out[kUsageCount]) {
  static_assert(kUsageCount >= kPic18UsageCount, "usage figures");
  const float nv = formatNumber_ >= 21 ? kWideNvCapacity : kNvCapacity;
  out[0] = 100.0f * static_cast<float>(analogCount_) / kAnalogCapacity;
  out[1] = 100.0f * static_cast<float>(digitalCount_) / kDigitalCapacity;
  out[2] = 100.0f * static_cast<float>(imageSize_) / kCodeCapacity;
  // By now workBytes_ includes the f(x) temporaries and override bits, so this can exceed the
  // figure in the identification record.
  out[3] = 100.0f * static_cast<float>(workBytes_) / kWorkCapacity;
  out[4] = 100.0f * static_cast<float>(nvAnalog_ + nvDigital_) / nv;
  return kPic18UsageCount;
}

void PIC18ProgImpl::setPasswordChars(const char* text) {
  writePassword(kProgIdOffset + kPic18IdPassword, text);
}

void PIC18ProgImpl::dump(FILE* out) {
  if (!image_) return;
  dumpProgramImage(out, image_.get(), device_, kPic18IdInputs);
}

// On false the outputs stay untouched, and remoteDataRef relies on that to keep its zeros. Analog
// values lie behind the digital bytes, hence their area offset.
bool PIC18ProgImpl::displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) {
  if (index < 0 || index >= blocksDone_ || !image_) return false;
  const uint8_t* e = image_.get() + kPic18BlockTableOffset + kPic18BlockRecordSize * index;
  dataIndex = e[2];
  digital = digital_[static_cast<size_t>(index)] != 0;
  areaOffset = digital ? 0 : image_[kProgIdOffset + kIdDigitalBytes];
  return true;
}

PIC18ProgImpl* PIC18ProgImpl::imageOf(DeviceDef* other) {
  auto it = others_.find(other);
  if (it != others_.end()) return it->second.get();
  // The last argument leaves out remote tables. Otherwise two devices that read each other would
  // build each other's images without end. others_ owns the result, and a failed allocation is
  // remembered as null too.
  PIC18ProgImpl* image = new (std::nothrow) PIC18ProgImpl("", other, formatNumber_, 1);
  others_[other].reset(image);
  return image;
}

void PIC18ProgImpl::remoteDataRef(DeviceDef* other, int32_t k, uint8_t out[3]) {
  int32_t c = 0;
  int32_t a = 0;
  bool digital = false;
  PIC18ProgImpl* image = other != nullptr ? imageOf(other) : nullptr;
  if (image != nullptr) image->displayPointAt(k, c, a, digital);
  remoteRefBytes(c, a, digital, out);
}

// ---- the driver of the family ----

qvHwProg* compileDevicePIC18(const char* projectName, DeviceDef* device, int32_t format, char* errorText) {
  if (errorText != nullptr) errorText[0] = '\0';
  if (device == nullptr) {
    if (errorText != nullptr) copyString(errorText, "No device", kCompileErrorSize);
    return nullptr;
  }
  const int32_t built = format == 0 ? kPic18LastFormat : format;
  if (built < kPic18FirstFormat || built > kPic18LastFormat) {
    if (errorText != nullptr) formatToBuffer(errorText, kCompileErrorSize, "Program format %d is not supported", format);
    return nullptr;
  }
  return finishCompile(new (std::nothrow) PIC18ProgImpl(projectName, device, built, 0), errorText);
}

// ---- port tables ----

namespace {

// value of channel c in [first, last] mapped onto base + (c - first).
bool inRange(int32_t c, int32_t first, int32_t last, int32_t base, int32_t& port) {
  // Out of range leaves port unchanged, so the callers' 0 stands for no port. Channel 8 in 6 to 13
  // with base 11 gives 13.
  if (c < first || c > last) return false;
  port = base + (c - first);
  return true;
}

}  // namespace

int32_t pic18AiPortCode(int32_t devType, int32_t channel) {
  int32_t port = 0;
  if (devType == 19) {
    if (channel == 0) return 3;
    inRange(channel, 6, 13, 11, port);
  } else {
    inRange(channel, 3, 12, 11, port);
  }
  return port;
}

int32_t pic18AoPortCode(int32_t devType, int32_t channel) {
  int32_t port = 0;
  if (devType == 19) {
    switch (channel) {
      case 22: return 1;
      case 24: return 2;
      case 25: return 3;
      case 26: return 4;
      default: return 0;
    }
  }
  inRange(channel, 13, 16, 1, port);
  return port;
}

int32_t pic18DiPortCode(int32_t devType, int32_t channel) {
  int32_t port = 0;
  if (devType == 19) {
    inRange(channel, 6, 13, 11, port);
  } else if (!inRange(channel, 3, 12, 11, port)) {
    inRange(channel, 13, 24, 50, port);
  }
  return port;
}

int32_t pic18DoPortCode(int32_t devType, int32_t channel) {
  int32_t port = 0;
  if (devType == 19) {
    switch (channel) {
      case 22: return 21;
      case 24: return 22;
      case 25: return 23;
      case 26: return 24;
      default: inRange(channel, 17, 21, 31, port); return port;
    }
  }
  // Channels 13 to 16 also serve as analog outputs; the digital code is the analog one plus 20.
  if (!inRange(channel, 13, 16, 21, port)) inRange(channel, 17, 24, 31, port);
  return port;
}
