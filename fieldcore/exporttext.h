// The device's text exports: the block list ("_BLOCKS.txt"), the Modbus
// address list ("_Modbus.txt") and the program image as hexadecimal text
// ("_PROG.txt", the file the field utility uploads). The texts are built
// byte for byte (CR LF line ends, columns padded on the right and never
// cut) and written through the one safe file replacement.
#pragma once

#include <cstdint>
#include <string>

class DeviceDef;
class FncBlkDef;

constexpr int32_t kExportErrorSize = 256;
// Bytes of the image on one line of the program text.
constexpr int32_t kProgramBytesPerLine = 64;

// The text, with blanks added on the right up to width; a longer text is
// left whole.
std::string padRight(const std::string& text, size_t width);
// The picture of a display format, "####" to "##.####" (indexes 0 to 14).
const char* analogFormatName(int32_t index);
// How a block's value travels over Modbus: "(0)Off/(1)On", "Float32",
// "X10", "X100" ... or empty for an unscaled integer.
std::string modbusFormatText(FncBlkDef* block);

// The whole texts of the three files.
std::string blockListText(DeviceDef* device, const char* commName);
std::string modbusAddressText(DeviceDef* device, const char* commName);
std::string programHexText(const uint8_t* image, int32_t size);

// Write a text to its file: false with "<path>: <reason>" in errorText
// (kExportErrorSize bytes, may be null) when the file cannot be created,
// written or closed. The program text carries the device's password, so it
// is readable by its owner only.
bool writeBlockList(const char* path, DeviceDef* device, const char* commName, char* errorText);
bool writeModbusAddresses(const char* path, DeviceDef* device, const char* commName, char* errorText);
bool writeProgramText(const char* path, const uint8_t* image, int32_t size, char* errorText);

// The names the save dialog proposes.
std::string proposedBlockListName(const char* projectName, DeviceDef* device);
std::string proposedModbusListName(const char* commName, DeviceDef* device);
std::string proposedProgramName(const char* projectName, DeviceDef* device);
// ".txt" appended when the file name has no extension.
std::string withTextExtension(const std::string& path);
