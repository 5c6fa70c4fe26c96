// The PIC18 image's own parts: 15-byte block records with split
// non-volatile areas, manual-override bits and stamps, 16-bit work fields,
// and the longer display records.
#include "model/program/qvPIC18_compiler.h"

#include <cstring>
#include <new>

#include "model/devicedef.h"
#include "model/dispparms.h"
#include "model/fncblkdef.h"
#include "model/program/qvprog_operands.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// A text field of n bytes: its characters up to the first NUL, then spaces.
void paddedField(uint8_t* out, const char* text, int32_t size, int32_t n) {
  // The two bounds guard different ends: size keeps the read inside a text that may lack its NUL,
  // n keeps the write inside the field.
  std::memset(out, ' ', static_cast<size_t>(n));
  for (int32_t j = 0; j < n && j < size && text[j] != '\0'; ++j) out[j] = static_cast<uint8_t>(text[j]);
}

}  // namespace

PIC18ProgImpl::PIC18ProgImpl(const char* projectName, DeviceDef* device, int32_t format, uint8_t omitRemoteTables)
    : ZudavProgImpl(device, format, omitRemoteTables, kPic18Family) {
  // The build runs in this body, not in the base constructor, because it calls virtual hooks: only
  // from here on do they reach this class's overrides and find its counters initialised.
  buildImage(projectName);
}

ZudavProgImpl* PIC18ProgImpl::newOther(DeviceDef* other) {
  return new (std::nothrow) PIC18ProgImpl("", other, formatNumber_, 1);
}

// ---- block records ----

int32_t PIC18ProgImpl::formatFlags(FncBlkDef* b, bool digital) const {
  int32_t fmt = recordFlags(b);
  const int32_t displayFormat = b->units.format & 15;
  if (formatNumber_ == kPic18FirstFormat) {
    if (digital) fmt |= 0x80;
    else fmt |= (displayFormat < 2 ? displayFormat : 2) << 4;
  } else {
    if (b->registerFormat == 1) fmt |= 0x02;
    // In format 20 a 32-bit float register with display format 3 adds 0x02 | 0x30 = 0x32. Display
    // format 9 sets bit 7 just as a digital block does, so finishBlockTable asks digital_ instead
    // of this byte.
    fmt |= digital ? 0xF0 : displayFormat << 4;
  }
  return fmt;
}

void PIC18ProgImpl::writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset) {
  const bool digital = b->isDigital();
  const int32_t e = kPic18BlockTableOffset + kPic18BlockRecordSize * i;
  writeRecordHead(e, b, formatFlags(b, digital), codeOffset);
  writeRecordTail(e, b, digital);
}

void PIC18ProgImpl::writeRecordTail(int32_t e, FncBlkDef* b, bool digital) {
  // Up to format 20 the block's flag alone is enough; from 21 on only isNonVolatile() decides.
  const bool nonVolatile = b->isNonVolatile() || (formatNumber_ <= 20 && (blockFlagsOf(b) & BF_NON_VOLATILE) != 0);
  if (!nonVolatile) {
    put16(e + 7, kPic18NoIndex);
  } else if (digital) {
    // Counted from 0 within the digital area, 5 bytes a block; the analog area's size is not final
    // yet, so finishBlockTable adds it later.
    put16(e + 7, nvDigital_);
    nvDigital_ = static_cast<uint16_t>(nvDigital_ + 5);
  } else {
    put16(e + 7, nvAnalog_);
    nvAnalog_ = static_cast<uint16_t>(nvAnalog_ + 8);
  }
  if (b->manualOverride) {
    // The eleventh block with an override has bit number 10 and gets byte 1, mask 0x04.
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

// The digital non-volatile bytes follow the analog ones.
void PIC18ProgImpl::finishBlockTable() {
  // Must run once, after the last record, when nvAnalog_ is final. With three non-volatile analog
  // blocks (24 bytes) the second digital one moves from 5 to 29; a record without storage keeps
  // its marker.
  for (int32_t i = 0; i < blocksDone_ && !failed(); ++i) {
    const int32_t e = kPic18BlockTableOffset + kPic18BlockRecordSize * i + 7;
    const int32_t nv = at(e) | (at(e + 1) << 8);
    if (digital_[static_cast<size_t>(i)] != 0 && nv != kPic18NoIndex) put16(e, nv + nvAnalog_);
  }
}

// Two bytes of work bytes; the f(x) temporaries, then the manual-override
// bits follow the blocks' bytes.
bool PIC18ProgImpl::writeWorkFields() {
  const int32_t id = kProgIdOffset;
  // Each field takes the running total before the next part is added. 100 block bytes, 3
  // temporaries and 33 override bits give work bytes 100, override offset 112, 8 override bytes
  // (whole groups of 32 bits) and a total of 120. The total only grows, so the one check at the
  // end covers the earlier 16-bit fields too.
  put16(id + kIdWorkBytes, workBytes_);
  workBytes_ += 4 * maxFxTemps_;
  put16(id + kPic18IdManualOffset, workBytes_);
  const int32_t manualBytes = 4 * ((manualBits_ + 31) / 32);
  put8(id + kPic18IdManualBytes, manualBytes);
  workBytes_ += manualBytes;
  if (workBytes_ > 0xFFFF) {
    fail("Work area over 65535 bytes");
    return false;
  }
  return true;
}

// ---- display records ----

int32_t PIC18ProgImpl::displayRecordSize() const {
  // Must hold what writeDisplayRecord fills: 26 bytes for type 22, 22 for the others.
  return device_->getDevType() == 22 ? kPic18WideDisplayRecordSize : kPic18DisplayRecordSize;
}

void PIC18ProgImpl::writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b) {
  const bool wide = device_->getDevType() == 22;
  const int32_t labelSize = wide ? 10 : 8;
  r[0] = static_cast<uint8_t>(index);
  paddedField(r + 1, p.code, DispParm::kTextSize, labelSize);
  char units[BlkUnits::kUnitsTextSize] = {};
  std::memcpy(units, b.units.unitsText, sizeof units - 1);  // at most 15 characters
  r[labelSize + 1] = static_cast<uint8_t>(pointFlags(p, units) | (p.user != 0 ? 0x10 : 0));
  int32_t q = labelSize + 2;
  if (wide) {
    paddedField(r + q, units, sizeof units, 6);
    q += 6;
  } else {
    trimText(units);
    // Right-aligned in 4 characters: "kW" becomes two spaces and "kW", while a longer text keeps
    // its first 4.
    const int32_t len = textLength(units);
    std::memset(r + q, ' ', 4);
    if (len >= 4) std::memcpy(r + q, units, 4);
    else std::memcpy(r + q + 4 - len, units, static_cast<size_t>(len));
    q += 4;
  }
  storeLE32(r + q, floatBits(b.units.low <= kUnsetValueLimit ? -9999.0f : b.units.low));
  storeLE32(r + q + 4, floatBits(b.units.high <= kUnsetValueLimit ? 99999.0f : b.units.high));
}

// ---- the driver of the family ----

int32_t pic18Format(int32_t format) {
  // Format 0 is resolved before the range test, so a result of 0 can only mean refusal.
  const int32_t built = format == 0 ? kPic18LastFormat : format;
  return built >= kPic18FirstFormat && built <= kPic18LastFormat ? built : 0;
}

qvHwProg* compileDevicePIC18(const char* projectName, DeviceDef* device, int32_t format, char* errorText) {
  if (!startCompile(device, errorText)) return nullptr;
  const int32_t built = pic18Format(format);
  if (built == 0) return unsupportedFormat(format, errorText);
  return finishCompile(new (std::nothrow) PIC18ProgImpl(projectName, device, built, 0), errorText);
}
