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

#include "model/hwprogbuf.h"
#include "model/remotesets.h"
#include "qvtoolslib/countedptr.h"

class DeviceDef;
class FncBlkDef;
struct BlkParm;

constexpr int32_t kImageBufferSize = 65536;
constexpr int32_t kImageLoadAddress = 0xE000;
constexpr int32_t kProgHeaderSize = 24;
constexpr int32_t kProgIdOffset = 24;
constexpr int32_t kProgIdSize = 61;
constexpr int32_t kProgBlockTableOffset = 85;
constexpr int32_t kProgBlockRecordSize = 9;
constexpr int32_t kProgSettingsSize = 9;
constexpr int32_t kProgDisplayRecordSize = 22;
constexpr int32_t kProgInputRecordSize = 2;
constexpr int32_t kProgMaxInputs = 42;
constexpr int32_t kProgMaxBlocks = 255;
constexpr int32_t kNoBlock = 0xFF;
constexpr int32_t kUsageCount = 5;  // room for the most figures an image gives
constexpr int32_t kCompileErrorSize = 256;

// What every generated image offers beyond its bytes.
class qvHwProg : public HwProgBuf {
 public:
  virtual int32_t analogCount() = 0;
  virtual int32_t digitalCount() = 0;
  virtual int32_t workBytes() = 0;
  // Percentages of the capacities (analog, digital, code, work, and for the
  // PIC18 family non-volatile bytes); the number of figures written. The upload refuses an image when one exceeds 100.
  virtual int32_t getUsage(float out[kUsageCount]) = 0;
  virtual void setPasswordChars(const char* text) = 0;
  // The text listing; this base writes nothing.
  virtual void dump(FILE*) {}
  // Data index, area offset and digital flag of block `index`; false (and
  // nothing written) outside the built blocks.
  virtual bool displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) = 0;
};

class ZudavProgImpl_3;

// The generator state and the primitives the block encoders write with.
// Every write is checked against the buffer; one that would pass it fails
// the build.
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
  // Index of the block `name` in `from`, the device a remote read or a scan
  // entry of block `reader` takes its value from. A block that device does
  // not have fails the build (-1): it would read another value.
  int32_t remoteBlock(DeviceDef* from, const char* name, const char* reader);
  // The current work offset; the block claims n bytes behind it.
  int32_t claimWork(int32_t n, const char* blockName);
  void addInput(int32_t port, int32_t blockIndex);
  void noteFxTemps(int32_t temps);
  // The offset of S bytes of snapshot storage, which then grows.
  int32_t claimSnapshot(int64_t bytes, const char* blockName);

 protected:
  ZudavProgImpl(DeviceDef* device, int32_t format, uint8_t omitRemoteTables);
  // The 8-byte password field at fieldOffset in the image: the text's
  // characters, 0xFF behind them.
  void writePassword(int32_t fieldOffset, const char* text);

  DeviceDef* device_ = nullptr;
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
  uint16_t nvNext_ = 0;
  int32_t workBytes_ = 0;
  int32_t maxFxTemps_ = 0;
  uint8_t inputs_[kProgMaxInputs][2] = {};
  int32_t inputCount_ = 0;
  char errorText_[kCompileErrorSize] = {};
  char password_[9] = {};
};

class ZudavProgImpl_3 : public ZudavProgImpl {
 public:
  // Writes the whole image; see failed() for the outcome.
  ZudavProgImpl_3(const char* projectName, DeviceDef* device, int32_t format, uint8_t omitRemoteTables);

  int32_t getUsage(float out[kUsageCount]) override;
  void setPasswordChars(const char* text) override;
  void dump(FILE* out) override;
  // A second image of another device with this format and no remote tables.
  ZudavProgImpl_3* rebuildForm1(DeviceDef* device);
  bool displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) override;

  // The code of one block at pos; the position after it.
  int32_t encodeBlock(int32_t pos, FncBlkDef* block);
  // The 3-byte remote data reference {kind, offset, mask} of block k of
  // another device of the comm.
  void remoteDataRef(DeviceDef* other, int32_t k, uint8_t out[3]);
  // Data index and area offset of block k of another device (both 0 when
  // it has no such block).
  void remotePoint(DeviceDef* other, int32_t k, int32_t& dataIndex, int32_t& areaOffset, bool& digital);

 private:
  void build(const char* projectName);
  void writeHeader();
  void writeIdRecord(const char* projectName);
  int32_t writeBlocks(int32_t codeStart, int32_t n);
  int32_t writeSettings(int32_t pos);
  int32_t writeTrailer(int32_t pos);
  int32_t writeInputTable(int32_t pos);
  ZudavProgImpl_3* imageOf(DeviceDef* other);

  // Images of other devices built for remote references, one per device.
  std::map<DeviceDef*, std::unique_ptr<ZudavProgImpl_3>> others_;
};

// Capacities of an image format on a device type.
struct ImageCapacity {
  int32_t analog;
  int32_t digital;
  int32_t code;
  int32_t work;
};
ImageCapacity imageCapacity(int32_t format, int32_t devType);

// The image of a device in the requested format (0 and 15 build format 14),
// or null with the reason in errorText (256 bytes, may be null): an
// unsupported format, a device type whose image generator is not available,
// or a program beyond a limit of the format. Ownership goes to the caller.
qvHwProg* compileDevice(const char* projectName, DeviceDef* device, int32_t format, char* errorText = nullptr);

// The text listing of an image; inputCountField is the identification
// record's byte that holds the number of input-table entries.
void dumpProgramImage(FILE* out, const uint8_t* image, DeviceDef* device, int32_t inputCountField);

// Hardware port codes of a block's channel on a device type.
int32_t aiPortCode(int32_t devType, int32_t channel);
int32_t aoPortCode(int32_t devType, int32_t channel);
int32_t diPortCode(int32_t devType, int32_t channel);
int32_t doPortCode(int32_t devType, int32_t channel);

// Seven-segment codes of label characters (active low).
uint8_t segmentCodeOf(char c);
// 3 codes of the text's first characters, 0xFF for missing ones.
void segmentLabel(uint8_t* dest, const char* text);
// The text's first 8 characters padded with spaces.
void asciiLabel(uint8_t* dest, const char* text);
// Device types whose displays show 8 ASCII characters.
bool hasAsciiDisplay(int32_t devType);
