// The compiled program image of a device as the upload forms see it: its
// bytes (HwProgBuf), its memory usage and its password field, and the
// compiler entry that builds it for a device and a program format.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/hwprogbuf.h"

class DeviceDef;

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

// The image of a device in the requested format, or null with the reason in
// errorText (256 bytes, may be null): an unsupported format, a device type
// whose image generator is not available, or a program beyond a limit of
// the format. Ownership goes to the caller.
qvHwProg* compileDevice(const char* projectName, DeviceDef* device, int32_t format, char* errorText = nullptr);
// Whether compileDevice builds an image for the device in the requested
// format: when it does and still gives null, the program itself failed
// (errorText says why), not the device's hardware version.
bool buildsProgramFormat(DeviceDef* device, int32_t format);
