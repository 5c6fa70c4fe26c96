#include "model/program/qvprog_choice.h"

#include <new>

#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/program/qvPIC18_compiler.h"
#include "model/program/qvprog_compiler.h"

qvHwProg* compileDevice(const char* projectName, DeviceDef* device, int32_t format, char* errorText) {
  if (!startCompile(device, errorText)) return nullptr;
  const int32_t type = device->getDevType();
  // Type 19 also runs the 9-byte record image of formats up to 15.
  if (isPIC18Device(type) && (type != 19 || format == 0 || format > 15)) {
    return compileDevicePIC18(projectName, device, format, errorText);
  }
  int32_t built = format;
  if (format == 0 || format == 15) built = 14;
  if (built < 3 || built > 14) return unsupportedFormat(format, errorText);
  return finishCompile(new (std::nothrow) ZudavProgImpl_3(projectName, device, built, 0), errorText);
}
