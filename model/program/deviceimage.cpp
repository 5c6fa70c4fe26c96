// The handed-out program image: the family's compiler, then the password.
#include "model/deviceimage.h"

#include "model/program/qvprog_choice.h"
#include "model/program/qvprog_compiler.h"

HwProgBuf* compileDeviceImage(const char* projectName, DeviceDef* device, int32_t format, const char* password,
                              char* errorText) {
  qvHwProg* image = compileDevice(projectName, device, format, errorText);
  if (image != nullptr) image->setPasswordChars(password != nullptr ? password : "");
  return image;
}
