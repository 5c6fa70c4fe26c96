// The program compiler: turns one device's function blocks into the program
// image its controller runs. ZudavProgImpl_3 writes the image with 9-byte
// block records: header, identification record, block table, code area,
// settings, display points and input table, all little-endian. The image is
// loaded at device address 0xE000.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "model/hwprogbuf.h"
#include "model/qvhwprog.h"
#include "model/program/qvprog_family.h"
#include "model/program/qvprog_layout.h"
#include "model/remotesets.h"
#include "qvtoolslib/countedptr.h"

class DeviceDef;
class FncBlkDef;
struct BlkParm;

struct DispParm;

// The generator state, the primitives the block encoders write with and the
// build of the image's overall shape; the family description (record sizes,
// work-offset width, ports) and the few hooks below are what the two
// families' generators supply. Every write is checked against the buffer;
// one that would pass it fails the build.
class ZudavProgImpl : public qvHwProg {
 public:
  ~ZudavProgImpl() override;

  const uint8_t* data() override { return image_.get(); }
  int32_t size() override { return imageSize_; }
  int32_t deviceType() override;
  int32_t formatNumber() override { return formatNumber_; }
  uint64_t getStamp() override;
  const char* password() override { return password_; }
  int32_t analogCount() override { return analogCount_; }
  int32_t digitalCount() override { return digitalCount_; }
  int32_t workBytes() override { return workBytes_; }
  // Analog, digital, code and work percentages, and where the family counts
  // them the non-volatile bytes'.
  int32_t getUsage(float out[kUsageCount]) override;
  void setPasswordChars(const char* text) override;
  void dump(FILE* out) override;
  bool displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) override;

  const ProgFamily& family() const { return family_; }
  DeviceDef* device() { return device_; }
  int32_t format() const { return formatNumber_; }
  bool omitRemoteTables() const { return omitRemoteTables_ != 0; }
  int32_t blocksDone() const { return blocksDone_; }
  const DeviceBlockRefSet& remoteSources() const { return remoteSources_; }
  const MBSourceSet& modbusSources() const { return modbusSources_; }

  // The build stops at the first failure; its text names the limit.
  bool failed() const { return errorText_[0] != '\0'; }
  const char* errorText() const { return errorText_; }
  void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  void put8(int32_t pos, int32_t v);
  void put16(int32_t pos, int32_t v);
  void putF32(int32_t pos, float v);
  void putBytes(int32_t pos, const uint8_t* bytes, int32_t n);
  uint8_t at(int32_t pos) const;

  // Index of the first block whose name equals name (16 characters, any
  // letter case); 0xFF for a blank name or no match. At most maxLen bytes
  // of name are read.
  int32_t lookup(const char* name, int32_t maxLen = 16);
  // The lookup of a name the block being encoded reads (an input, a
  // selector, a reset, a point, a dynamic parameter's source, a name of its
  // f(x) expression). A name that is not blank, not "--none--" (no source
  // chosen) and names no block of the device fails the build: the
  // controller would read nothing where the program names a value.
  int32_t lookupLink(const char* name, int32_t maxLen = 16);
  // Index of the block `name` in `from`, the device a remote read or a scan
  // entry of block `reader` takes its value from (or a remote write of
  // `reader` sends its value to, when writes). A block that device does
  // not have fails the build (-1): it would read another value.
  int32_t remoteBlock(DeviceDef* from, const char* name, const char* reader, bool writes = false);
  // A work offset of the family's width at pos: the current one, the block
  // claiming n bytes behind it. An offset past the width fails the build.
  // The width written.
  int32_t putWork(int32_t pos, int32_t n, const char* blockName);
  // An offset value of the family's work-offset width at pos; the width.
  int32_t putOffset(int32_t pos, int32_t value);
  void addInput(int32_t port, int32_t blockIndex);
  void noteFxTemps(int32_t temps);
  // The offset of S bytes of snapshot storage, which then grows.
  int32_t claimSnapshot(int64_t bytes, const char* blockName);

  // The code of one block at pos; the position after it.
  int32_t encodeBlock(int32_t pos, FncBlkDef* block);
  // The 3-byte remote data reference {kind, offset, mask} of block k of
  // another device of the comm, taken from that device's image in this
  // format built without remote tables.
  void remoteDataRef(DeviceDef* other, int32_t k, uint8_t out[3]);
  // Data index and area offset of block k of another device (both 0 when
  // it has no such block).
  void remotePoint(DeviceDef* other, int32_t k, int32_t& dataIndex, int32_t& areaOffset, bool& digital);

 protected:
  ZudavProgImpl(DeviceDef* device, int32_t format, uint8_t omitRemoteTables, const ProgFamily& family);
  // Writes the whole image (called by the family's constructor).
  void buildImage(const char* projectName);
  // The 8-byte password field at fieldOffset in the image: the text's
  // characters, 0xFF behind them.
  void writePassword(int32_t fieldOffset, const char* text);
  // Bytes 0..6 of block record e: format flags fmt, type, data index
  // (counted), register and code offset.
  void writeRecordHead(int32_t e, FncBlkDef* b, int32_t fmt, int32_t codeOffset);
  // Format flags of a block record that every family sets alike: bit 0
  // broadcasts accepted, bit 3 a text type.
  static int32_t recordFlags(FncBlkDef* b);
  // Display-record flags every family sets alike: bit 0 write, bit 1
  // monitor, bit 3 (units with an f or F) or bit 2 for a temperature.
  static uint8_t pointFlags(const DispParm& p, const char* units);

  // ---- what the family supplies ----
  // Block record i of block b, whose code lies at codeOffset.
  virtual void writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset) = 0;
  // After the block table: what the family adds to it.
  virtual void finishBlockTable() {}
  // The work-area fields of the identification record; false after a failure.
  virtual bool writeWorkFields() = 0;
  virtual int32_t displayRecordSize() const { return kProgDisplayRecordSize; }
  // Display record r of the point p on block b at block index `index`.
  virtual void writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b) = 0;
  // This family's image of another device: an empty project name, this
  // format, no remote tables.
  virtual ZudavProgImpl* newOther(DeviceDef* other) = 0;
  // Non-volatile bytes, for the usage of families that count them.
  virtual int32_t nvBytes() const { return 0; }

  DeviceDef* device_ = nullptr;
  const ProgFamily& family_;
  int32_t formatNumber_ = 0;
  DeviceBlockRefSet remoteSources_;
  MBSourceSet modbusSources_;
  uint8_t omitRemoteTables_ = 0;
  int32_t snapshotBytes_ = 0;
  std::unique_ptr<uint8_t[]> image_;  // zeroed before the build
  int32_t imageSize_ = 0;
  int32_t blocksDone_ = 0;
  int32_t analogCount_ = 0;
  int32_t digitalCount_ = 0;
  int32_t workBytes_ = 0;
  int32_t maxFxTemps_ = 0;
  uint8_t inputs_[kProgMaxInputs][2] = {};
  int32_t inputCount_ = 0;
  // Whether each built block is digital: in the PIC18 formats from 18 on
  // bit 7 of a record's format flags is also set by analog display formats
  // 8 to 15.
  std::vector<uint8_t> digital_;
  char errorText_[kCompileErrorSize] = {};
  char password_[9] = {};
  const char* encoding_ = "";  // the name of the block being encoded

 private:
  void build(const char* projectName);
  void writeHeader();
  // Stamp, project and device names, version and a blank password.
  void writeIdFields(const char* projectName);
  int32_t writeBlocks(int32_t codeStart, int32_t n);
  int32_t writeSettings(int32_t pos);
  // The display points; settings byte 2 takes their number.
  int32_t writeTrailer(int32_t pos);
  // The input table at pos, its count in the identification record; the
  // position after it.
  int32_t writeInputTable(int32_t pos);
  // The image size rounded to 128 and the snapshot bytes; an image whose
  // rounded size passes 16 bits fails.
  void writeSizes();
  ZudavProgImpl* imageOf(DeviceDef* other);

  // Images of other devices built for remote references, one per device.
  std::map<DeviceDef*, std::unique_ptr<ZudavProgImpl>> others_;
};

// The 9-byte record image.
class ZudavProgImpl_3 : public ZudavProgImpl {
 public:
  // Writes the whole image; see failed() for the outcome.
  ZudavProgImpl_3(const char* projectName, DeviceDef* device, int32_t format, uint8_t omitRemoteTables);

  // A second image of another device with this format and no remote tables.
  ZudavProgImpl_3* rebuildForm1(DeviceDef* device);

 protected:
  void writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset) override;
  bool writeWorkFields() override;
  void writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b) override;
  ZudavProgImpl* newOther(DeviceDef* other) override { return rebuildForm1(other); }

 private:
  uint16_t nvNext_ = 0;
};

// The start of a compile: errorText (256 bytes, may be null) cleared; false
// with "No device" in it when there is no device.
bool startCompile(DeviceDef* device, char* errorText);
// Null, with the refusal of the requested format in errorText (may be null).
qvHwProg* unsupportedFormat(int32_t format, char* errorText);
// What a generator built: the image, or null (and the image deleted) with
// its failure text in errorText (256 bytes, may be null).
qvHwProg* finishCompile(ZudavProgImpl* image, char* errorText);

// The text listing of an image; inputCountField is the identification
// record's byte that holds the number of input-table entries.
void dumpProgramImage(FILE* out, const uint8_t* image, DeviceDef* device, int32_t inputCountField);

// Seven-segment codes of label characters (active low).
uint8_t segmentCodeOf(char c);
// 3 codes of the text's first characters, 0xFF for missing ones.
void segmentLabel(uint8_t* dest, const char* text);
// The text's first 8 characters padded with spaces.
void asciiLabel(uint8_t* dest, const char* text);
