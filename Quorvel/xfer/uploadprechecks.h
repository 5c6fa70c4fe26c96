// The checks before a program upload and the hand-over of the image to the
// runtime, for the workbench's upload forms.
// Runtime calls that may meet an out-of-sync definition go through the
// main window's synchronisation (callWithSync, mainform/mainsync.h); without
// a main window they are made once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "model/qvhwprog.h"
#include "qvtoolslib/countedptr.h"

class AsyncProgressMonitor;
class DeviceDef;

// Device status (pushing an out-of-sync device definition), the
// pre-configuration, the device password, the identification and hardware
// model, the compilation for the device's program format, the capacity,
// and the image's password field. False with the reason in errorText.
bool uploadPrechecks(ControllerRT* runtime, DeviceDef* device, const char* comparePassword, const char* imagePassword,
                     CountedPtr<qvHwProg>& image, PreConfigRecord& preconfig, char* errorText, int errorSize);
// Asks the runtime to queue the upload; false with the status text.
bool sendProgram(ControllerRT* runtime, DeviceDef* device, qvHwProg* image, AsyncProgressMonitor* monitor,
                 char* errorText, int errorSize);

// Whether the first count usage percentages of an image fit the device:
// none above 100.
bool usageWithinCapacity(const float* usage, int32_t count);

// The result text of a multi-device upload with failures: "%d/%d Failed\n
// Device%s (%s) failed to complete uploading ", at most twelve addresses
// listed, then " ... " and the last failed address when more than twelve
// failed.
std::string uploadFailureText(const std::vector<int32_t>& failed, int32_t deviceCount);
