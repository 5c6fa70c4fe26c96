/*
 * Chooses the generator for a device from its type and the requested format, and tells whether a
 * format can be built without building it. Both entry points ask the same helpers, so the answer
 * and the build agree on the format. A refused format reaches the caller as false or as a null
 * image.
 */
#include "model/program/qvprog_choice.h"

#include <new>

#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/program/qvPIC18_compiler.h"
#include "model/program/qvprog_compiler.h"

namespace {

// Type 19 also runs the 9-byte record image of formats up to 15.
bool runsPic18Image(int32_t type, int32_t format) {
  // Type 19 with format 16 also goes this way and is then refused, as pic18Format starts at 17.
  return isPIC18Device(type) && (type != 19 || format == 0 || format > 15);
}

// The 9-byte record format built for a requested one; 0 for none.
int32_t nineByteFormat(int32_t format) {
  const int32_t built = format == 0 || format == 15 ? 14 : format;
  return built >= 3 && built <= 14 ? built : 0;
}

}  // namespace

qvHwProg* compileDevice(const char* projectName, DeviceDef* device, int32_t format, char* errorText) {
  // Has to come first, as the next line reads the device's type.
  if (!startCompile(device, errorText)) return nullptr;
  if (runsPic18Image(device->getDevType(), format)) return compileDevicePIC18(projectName, device, format, errorText);
  const int32_t built = nineByteFormat(format);
  if (built == 0) return unsupportedFormat(format, errorText);
  return finishCompile(new (std::nothrow) ZudavProgImpl_3(projectName, device, built, 0), errorText);
}

bool buildsProgramFormat(DeviceDef* device, int32_t format) {
  if (device == nullptr) return false;
  if (runsPic18Image(device->getDevType(), format)) return pic18Format(format) != 0;
  return nineByteFormat(format) != 0;
}
