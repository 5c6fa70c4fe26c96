// The overall shape of a program image over its family's description:
// header, identification record, block table, code area, settings, display
// points and input table; and what the finished image answers.
#include <cstring>
#include <new>

#include "model/devicedef.h"
#include "model/dispparms.h"
#include "model/fncblkdef.h"
#include "model/program/qvprog_compiler.h"
#include "model/program/qvprog_operands.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

// writeTrailer builds each display record in a buffer of the wide size, so the other record size
// must fit into it.
static_assert(kPic18WideDisplayRecordSize >= kProgDisplayRecordSize, "display record room");

// ---- the build ----

void ZudavProgImpl::buildImage(const char* projectName) {
  if (device_ == nullptr) fail("No device");
  if (failed()) return;
  copyString(password_, device_->getPassword(), sizeof password_);
  build(projectName);
  // Clears the size even when the failure comes from writeSizes, after build has set it.
  if (failed()) imageSize_ = 0;
}

// The parts are written in image order because each one's place depends on the length of those
// before it: the block count fixes where the code starts, and the encoded code fixes where the
// settings, display points and input table lie.
void ZudavProgImpl::build(const char* projectName) {
  const int32_t n = device_->countBlocks(kAllBlocksMask);
  if (n > kProgMaxBlocks) {
    fail("More than %d blocks", kProgMaxBlocks);
    return;
  }
  writeHeader();
  writeIdFields(projectName);
  const int32_t codeStart = family_.blockTable + family_.blockRecord * n;
  put16(kHdrCodeStart, codeStart);
  const int32_t codeEnd = writeBlocks(codeStart, n);
  if (failed()) return;

  const int32_t id = kProgIdOffset;
  put8(id + kIdBlocks, n);
  // One bit per digital point, rounded up to whole 32-bit words: 33 points take 2 words, so 8
  // bytes, and no points take 0.
  put8(id + kIdDigitalBytes, 4 * ((digitalCount_ + 31) / 32));
  // The analog words are bounded by the capacity of the formats from 13 on.
  const int32_t analogCap = family_.capacity(13, device_->getDevType()).analog;
  put8(id + kIdAnalogWords, analogCount_ < analogCap ? analogCount_ : analogCap);
  if (!writeWorkFields()) return;

  put16(kHdrCodeEnd, codeEnd);
  put16(kHdrDisplayTable, codeEnd + family_.settingsSize);
  // writeSettings returns the position behind the settings, where the display points start;
  // writeTrailer returns their end, where the input table goes.
  const int32_t inputTable = writeTrailer(writeSettings(codeEnd));
  imageSize_ = writeInputTable(inputTable);
  writeSizes();
}

// Writes only what is known before the blocks are encoded; build, writeInputTable and writeSizes
// put in the remaining offsets and sizes.
void ZudavProgImpl::writeHeader() {
  put16(0, 0);
  put16(kHdrIdOffset, kProgIdOffset);
  put16(kHdrBlockTable, family_.blockTable);
  put8(kHdrBlockRecord, family_.blockRecord);
  put8(kHdrDisplayRecord, displayRecordSize());
  put8(kHdrMarker, 0xFF);
  put8(kHdrDevType, device_->getDevType());
  put8(kHdrFormat, formatNumber_);
}

void ZudavProgImpl::writeIdFields(const char* projectName) {
  uint8_t stamp[16];
  device_->getStamp(stamp);
  // Only the second half of the 16-byte stamp is kept, at the very start of the identification
  // record, where getStamp reads it back as a little-endian number.
  putBytes(kProgIdOffset, stamp + 8, 8);
  uint8_t field[16];
  nameField(field, projectName);
  putBytes(kProgIdOffset + kIdProject, field, 16);
  nameField(field, device_->getName());
  putBytes(kProgIdOffset + kIdDevice, field, 16);
  const uint8_t version[8] = {'4', '.', '5', '0', 0, 0, 0, 0};
  putBytes(kProgIdOffset + kIdVersion, version, 8);
  // The field holds 0xFF bytes until setPasswordChars writes to it.
  for (int32_t i = 0; i < kPasswordSize; ++i) put8(kProgIdOffset + family_.passwordField + i, 0xFF);
}

int32_t ZudavProgImpl::writeBlocks(int32_t codeStart, int32_t n) {
  int32_t pos = codeStart;
  for (int32_t i = 0; i < n && !failed(); ++i) {
    CountedPtr<FncBlkDef> b = device_->getBlockAt(i);
    if (b.isEmpty()) break;
    // The record takes the code's start relative to the code area, so it must be written before
    // encodeBlock moves pos. A block whose type has no code leaves pos alone, and the next block
    // gets the same offset.
    writeBlockRecord(i, b.get(), pos - codeStart);
    pos = encodeBlock(pos, b.get());
    // Counted only after encoding: the input encoders pass this count to addInput as the index of
    // the block in hand.
    ++blocksDone_;
  }
  finishBlockTable();
  return pos;
}

int32_t ZudavProgImpl::recordFlags(FncBlkDef* b) {
  int32_t fmt = b->acceptBroadcasts ? 0x01 : 0;
  if ((blockFlagsOf(b) & BF_TEXT) != 0) fmt |= 0x08;
  return fmt;
}

void ZudavProgImpl::writeRecordHead(int32_t e, FncBlkDef* b, int32_t fmt, int32_t codeOffset) {
  const bool digital = b->isDigital();
  digital_.push_back(digital ? 1 : 0);
  put8(e, fmt);
  put8(e + 1, b->blockType());
  // Digital and analog points are numbered apart, each from 0: an analog, a digital and another
  // analog block get 0, 0 and 1. displayPointAt needs digital_ to tell which numbering a record's
  // index belongs to.
  put8(e + 2, digital ? digitalCount_++ : analogCount_++);
  if (b->reg > 0x10000) fail("Register %d beyond 65536 in block %s", b->reg, b->getName());
  // Registers are stored counting from 0, so register 1 becomes 0; a block without one gets
  // 0xFFFF.
  put16(e + 3, b->reg > 0 ? b->reg - 1 : 0xFFFF);
  put16(e + 5, codeOffset);
}

// The four display timers; settings byte 2 later takes the number of
// display points.
int32_t ZudavProgImpl::writeSettings(int32_t pos) {
  DispParmList& d = device_->getDispParms();
  put16(pos, settingSeconds(d.blankEnabled, d.blankSeconds));
  put16(pos + 3, settingSeconds(d.backlightEnabled, d.backlightSeconds));
  put16(pos + 5, settingSeconds(d.rotateEnabled, d.rotateSeconds));
  put16(pos + 7, settingSeconds(d.returnEnabled, d.returnSeconds));
  if (family_.autoBargraph) put8(pos + 9, d.autoBargraph);
  return pos + family_.settingsSize;
}

int32_t ZudavProgImpl::writeTrailer(int32_t pos) {
  DispParmList& list = device_->getDispParms();
  // pos arrives behind the settings, so this steps back to their start; their count byte can be
  // filled only once the skipped points are known.
  const int32_t settings = pos - family_.settingsSize;
  const int32_t size = displayRecordSize();
  int32_t count = 0;
  for (int32_t i = 0; i < list.count() && !failed(); ++i) {
    const DispParm* p = list.at(i);
    if (p == nullptr) continue;
    // The extra zero byte ends a name that fills its whole field.
    char name[DispParm::kTextSize + 1] = {};
    std::memcpy(name, p->blockName, DispParm::kTextSize);
    const int32_t index = lookup(name);
    CountedPtr<FncBlkDef> b = device_->getBlockByName(name);
    // A point whose block is not found is left out and not counted; it does not fail the build.
    if (index == kNoBlock || b.isEmpty()) continue;
    // Tested before the record is added, as the count has a single byte: 255 points pass, the
    // 256th fails.
    if (count == 0xFF) {
      fail("More than 255 display points");
      break;
    }
    // Zeroed anew for each point, so nothing from the record before can remain in it.
    uint8_t r[kPic18WideDisplayRecordSize] = {};
    writeDisplayRecord(r, index, *p, *b);
    putBytes(pos, r, size);
    pos += size;
    ++count;
  }
  put8(settings + 2, count);
  return pos;
}

uint8_t ZudavProgImpl::pointFlags(const DispParm& p, const char* units) {
  uint8_t flags = 0;
  if (p.write != 0) flags |= 0x01;
  if (p.monitor != 0) flags |= 0x02;
  // At most one of the two unit bits is set, and neither without a tempUnit: a writable point in F
  // gives 0x01 + 0x08 = 0x09.
  if (p.tempUnit != 0) flags |= hasF(units) ? 0x08 : 0x04;
  return flags;
}

// Must run after writeBlocks, since the inputs are gathered while the blocks are encoded. With no
// inputs the table is empty, but its offset is still written.
int32_t ZudavProgImpl::writeInputTable(int32_t pos) {
  put16(kHdrInputTable, pos);
  put8(kHdrInputRecord, kProgInputRecordSize);
  put8(kProgIdOffset + family_.inputsField, inputCount_);
  for (int32_t i = 0; i < inputCount_; ++i) {
    putBytes(pos, inputs_[i], kProgInputRecordSize);
    pos += kProgInputRecordSize;
  }
  return pos;
}

void ZudavProgImpl::writeSizes() {
  // Rounds up to whole 128-byte units: 1000 becomes 1024, and 1024 stays. The limit applies to the
  // rounded size, so 65408 bytes is the largest image that passes; 65409 would round to 65536.
  const int32_t rounded = (imageSize_ + 127) / 128 * 128;
  if (rounded > 0xFFFF) fail("Program image over %d bytes", family_.largestShown);
  put16(kHdrRoundedSize, rounded);
  put16(kHdrSnapshot, snapshotBytes_);
}

// ---- the finished image ----

int32_t ZudavProgImpl::deviceType() { return device_ != nullptr ? device_->getDevType() : 0; }

uint64_t ZudavProgImpl::getStamp() { return image_ ? loadLE64(image_.get() + kProgIdOffset) : 0; }

// Fills out with percentages, not capped at 100, and returns how many it set. Where the family
// counts no non-volatile bytes that is 4, and out[4] is left untouched.
int32_t ZudavProgImpl::getUsage(float out[kUsageCount]) {
  static_assert(kUsageCount >= 5, "usage figures");
  const ImageCapacity c = family_.capacity(formatNumber_, deviceType());
  out[0] = 100.0f * static_cast<float>(analogCount_) / static_cast<float>(c.analog);
  out[1] = 100.0f * static_cast<float>(digitalCount_) / static_cast<float>(c.digital);
  out[2] = 100.0f * static_cast<float>(imageSize_) / static_cast<float>(c.code);
  out[3] = 100.0f * static_cast<float>(workBytes_) / static_cast<float>(c.work);
  if (c.nv == 0) return 4;
  out[4] = 100.0f * static_cast<float>(nvBytes()) / static_cast<float>(c.nv);
  return 5;
}

void ZudavProgImpl::setPasswordChars(const char* text) { writePassword(kProgIdOffset + family_.passwordField, text); }

void ZudavProgImpl::dump(FILE* out) {
  if (image_) dumpProgramImage(out, image_.get(), device_, family_.inputsField);
}

// Answers only for blocks already encoded; on false the outputs keep their old values, which is
// why remotePoint zeroes them first.
bool ZudavProgImpl::displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) {
  if (index < 0 || index >= blocksDone_ || !image_) return false;
  const uint8_t* e = image_.get() + family_.blockTable + family_.blockRecord * index;
  dataIndex = e[2];
  digital = digital_[static_cast<size_t>(index)] != 0;
  // The digital bytes come first in the data area, so analog points start behind them: with 33
  // digital points the offset is 8.
  areaOffset = digital ? 0 : image_[kProgIdOffset + kIdDigitalBytes];
  return true;
}

// Each device's image is made once and kept in others_, which owns it, so callers must not delete
// the result. A null from newOther is kept too and not tried again.
ZudavProgImpl* ZudavProgImpl::imageOf(DeviceDef* other) {
  auto it = others_.find(other);
  if (it != others_.end()) return it->second.get();
  ZudavProgImpl* image = newOther(other);
  others_[other].reset(image);
  return image;
}

void ZudavProgImpl::remotePoint(DeviceDef* other, int32_t k, int32_t& dataIndex, int32_t& areaOffset,
                                bool& digital) {
  dataIndex = 0;
  areaOffset = 0;
  digital = false;
  ZudavProgImpl* image = other != nullptr ? imageOf(other) : nullptr;
  if (image != nullptr) image->displayPointAt(k, dataIndex, areaOffset, digital);
}

// With no device, or a block index its image does not have, the reference is built from index 0,
// offset 0 and analog; no failure is reported here.
void ZudavProgImpl::remoteDataRef(DeviceDef* other, int32_t k, uint8_t out[3]) {
  int32_t c = 0;
  int32_t a = 0;
  bool digital = false;
  remotePoint(other, k, c, a, digital);
  remoteRefBytes(c, a, digital, out);
}
