// The program image of the PIC18 controller family (device types 19, 20 and
// 22): the overall shape of the 9-byte record image with a 65-byte
// identification record, 15-byte block records, 16-bit work offsets,
// separate analog and digital non-volatile areas, manual-override bits and
// longer display records. Formats 17 to 22. The family's description is
// kPic18Family (qvprog_family.h); the block code is the shared encoder
// table's.
#pragma once

#include <cstdint>

#include "model/program/qvprog_compiler.h"

class PIC18ProgImpl : public ZudavProgImpl {
 public:
  // Writes the whole image; see failed() for the outcome.
  PIC18ProgImpl(const char* projectName, DeviceDef* device, int32_t format, uint8_t omitRemoteTables);

  int32_t analogNvBytes() const { return nvAnalog_; }
  int32_t digitalNvBytes() const { return nvDigital_; }
  int32_t manualBits() const { return manualBits_; }

 protected:
  void writeBlockRecord(int32_t i, FncBlkDef* b, int32_t codeOffset) override;
  void finishBlockTable() override;
  bool writeWorkFields() override;
  int32_t displayRecordSize() const override;
  void writeDisplayRecord(uint8_t* r, int32_t index, const DispParm& p, FncBlkDef& b) override;
  ZudavProgImpl* newOther(DeviceDef* other) override;
  int32_t nvBytes() const override { return nvAnalog_ + nvDigital_; }

 private:
  // Format flags of a block record: format 17 as the 9-byte image (display
  // format 0..2 in bits 4-5, digital bit 7); from 18 bit 1 for a 32-bit
  // float register and bits 4-7 the display format, all set when digital.
  int32_t formatFlags(FncBlkDef* b, bool digital) const;
  // Bytes 7..14: non-volatile index, manual-override bit, stamp.
  void writeRecordTail(int32_t e, FncBlkDef* b, bool digital);

  uint16_t nvAnalog_ = 0;
  uint16_t nvDigital_ = 0;
  int32_t manualBits_ = 0;
};

// The image of a device of the family: requested format 0 builds format 22,
// 17..22 build that format, anything else gives null (reason in errorText,
// 256 bytes, may be null), as does a program beyond a limit of the format.
qvHwProg* compileDevicePIC18(const char* projectName, DeviceDef* device, int32_t format, char* errorText = nullptr);
// The format compileDevicePIC18 builds for a requested one; 0 for none.
int32_t pic18Format(int32_t format);
