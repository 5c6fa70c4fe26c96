// The family choice: which generator builds a device's program image. It
// sits above both generators, so neither includes the other.
#pragma once

#include <cstdint>

class DeviceDef;
class qvHwProg;

// The image of a device in the requested format, or null with the reason in
// errorText (256 bytes, may be null): an unsupported format, a device type
// whose image generator is not available, or a program beyond a limit of
// the format. The PIC18 family's types build its image (type 19 only for
// format 0 and above 15); the others build the 9-byte record image, format
// 0 and 15 as format 14. Ownership goes to the caller.
qvHwProg* compileDevice(const char* projectName, DeviceDef* device, int32_t format, char* errorText = nullptr);
