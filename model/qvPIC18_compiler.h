// The program image of the PIC18 controller family (device types 19, 20 and
// 22): the overall shape of the 9-byte record image with a 65-byte
// identification record, 15-byte block records, 16-bit work offsets,
// separate analog and digital non-volatile areas, manual-override bits and
// longer display records. Formats 17 to 22.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "model/qvprog_compiler.h"

struct DispParm;

constexpr int32_t kPic18UsageCount = 5;

class PIC18ProgImpl : public ZudavProgImpl {
 public:
  // Writes the whole image; see failed() for the outcome.
  PIC18ProgImpl(const char* projectName, DeviceDef* device, int32_t format, uint8_t omitRemoteTables);

  // Analog, digital, code, work and non-volatile percentages (five).
  int32_t getUsage(float out[kUsageCount]) override;
  void setPasswordChars(const char* text) override;
  void dump(FILE* out) override;
  bool displayPointAt(int32_t index, int32_t& dataIndex, int32_t& areaOffset, bool& digital) override;

  int32_t analogNvBytes() const { return nvAnalog_; }
  int32_t digitalNvBytes() const { return nvDigital_; }
  int32_t manualBits() const { return manualBits_; }

  // The code of one block at pos; the position after it.
  int32_t encodeBlock(int32_t pos, FncBlkDef* block);
  // A 16-bit work offset; the block claims n bytes behind it.
  int32_t claimWork16(int32_t n, const char* blockName);
  // The 3-byte remote data reference {kind, offset, mask} of block k of
  // another device, taken from that device's image in this format.
  void remoteDataRef(DeviceDef* other, int32_t k, uint8_t out[3]);

 private:
  void build(const char* projectName);
  void writeHeader();
  void writeIdRecord(const char* projectName);
  int32_t writeBlocks(int32_t codeStart, int32_t n);
  void writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset);
  int32_t writeSettings(int32_t pos);
  int32_t writeTrailer(int32_t pos);
  void writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b, bool wide);
  PIC18ProgImpl* imageOf(DeviceDef* other);

  uint16_t nvAnalog_ = 0;
  uint16_t nvDigital_ = 0;
  int32_t manualBits_ = 0;
  // Whether each built block is digital: in formats 18 and up bit 7 of a
  // record's format flags is also set by analog display formats 8 to 15.
  std::vector<uint8_t> digital_;
  // Images of other devices built for remote references, one per device.
  std::map<DeviceDef*, std::unique_ptr<PIC18ProgImpl>> others_;
};

// The image of a device of the family: requested format 0 builds format 22,
// 17..22 build that format, anything else gives null (reason in errorText,
// 256 bytes, may be null), as does a program beyond a limit of the format.
qvHwProg* compileDevicePIC18(const char* projectName, DeviceDef* device, int32_t format, char* errorText = nullptr);

// Hardware port codes of the family's channels.
int32_t pic18AiPortCode(int32_t devType, int32_t channel);  // AI, CI and FI
int32_t pic18AoPortCode(int32_t devType, int32_t channel);
int32_t pic18DiPortCode(int32_t devType, int32_t channel);
int32_t pic18DoPortCode(int32_t devType, int32_t channel);
