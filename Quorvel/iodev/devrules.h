// The device panes' rules that need no window (the addresses a device may
// take are the model's, model/devicerules.h): the picture of a device type,
// the notes text as the device keeps it, and the history tab's stored
// choice of parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DeviceDef;
class NameList;

// The bitmap of a device type's picture on the identification tab.
int32_t devicePictureOfType(int32_t devType);

// Auxiliary-data names the tabs keep under the device.
constexpr const char* kNotesAuxName = "Notes";
constexpr const char* kHistSelAuxName = "IODEV_HIST_SEL_LIST";
// The notes buffer, its terminating NUL included.
constexpr int32_t kNotesBufferSize = 8192;

// Stores the text, cut to fit the buffer, with its NUL.
void storeDeviceNotes(DeviceDef& device, const char* text);
// The stored text, which may be an older block without a NUL; empty when
// none is stored.
std::string loadDeviceNotes(DeviceDef& device);

// The history choice: record 2007 version 101 holding a name list.
constexpr int32_t kHistSelTag = 2007;
constexpr int32_t kHistSelVersion = 101;
std::vector<uint8_t> writeHistSelection(const NameList& names);
// The names of a stored record; null when the bytes hold no readable
// record.
std::unique_ptr<NameList> readHistSelection(const uint8_t* bytes, int32_t size);
