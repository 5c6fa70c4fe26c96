// The program image of one device as the workbench hands it out (export,
// upload): compiled in the requested format, with the password written
// into its 8-character field.
#pragma once

#include <cstdint>

#include "model/hwprogbuf.h"

class DeviceDef;

// The image, or null with the reason in errorText (256 bytes, may be null).
// Format 0 lets the compiler choose the device type's own format. The
// caller owns the image.
HwProgBuf* compileDeviceImage(const char* projectName, DeviceDef* device, int32_t format, const char* password,
                              char* errorText = nullptr);
