// The settings files of the Modbus test utility, each a byte image written
// and read field by field (little-endian, texts as NUL-padded arrays): the
// main window's record "<application name>.dat", the three test pages' raw
// files and the server gateway's "MBServer.dat". Files that hold a password
// are created readable by their owner only.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kTolvikTextSize = 256;
constexpr int32_t kTolvikSettingsTag = 0;
constexpr int32_t kTolvikSettingsVersion = 200;
constexpr int32_t kTolvikSettingsBodySize = 1061;

struct TolvikSettings {
  int32_t portIndex = 0;
  int32_t baudIndex = 1;
  int32_t tabIndex = 1;
  int32_t deviceAddress = 1;
  char gatewayHost[kTolvikTextSize] = "localhost";
  int32_t gatewayPort = 502;
  int32_t commKind = 0;  // 0 serial line, 1 Modbus/TCP gateway, 2 VeyNet
  int32_t base = 0;
  char veyNetUser[kTolvikTextSize] = "";
  char veyNetPassword[kTolvikTextSize] = "";
  char veyNetHost[kTolvikTextSize] = "localhost";
  int32_t veyNetPort = 8651;
  int32_t veyNetId = 0;
  uint8_t deviceFlag = 0;
};

// Missing, short or unreadable files leave the defaults of what they lack.
void readTolvikSettings(const std::string& path, TolvikSettings& s);
bool writeTolvikSettings(const std::string& path, const TolvikSettings& s);

constexpr int32_t kMBGeneralFileSize = 2056;
constexpr int32_t kMBGeneralDataSize = 2048;
struct MBGeneralSettings {
  int32_t functionCode = 70;
  int32_t reserved = 0;
  char data[kMBGeneralDataSize] = "";
};

constexpr int32_t kMBReadRegsFileSize = 16;
struct MBReadRegsSettings {
  // What the fields hold before a file is read; a file that does not open
  // gives the defaults of the second set.
  int32_t functionIndex = 0;
  int32_t startRegister = 101;
  int32_t count = 5;
  int32_t display = 1;  // 0 "8 bit Hex", 1 "16 bit Integers", 2 "Columns"
};

constexpr int32_t kMBWriteRegFileSize = 20;
struct MBWriteRegSettings {
  int32_t registerNumber = 101;
  int32_t value = 2;
  int32_t functionIndex = 1;
  int32_t count = 1;
  int32_t width = 2;  // 1 "8 Bit Int", 2 "16 Bit Int"
};

constexpr int32_t kServerGatewayFileSize = 516;
struct ServerGatewaySettings {
  int32_t port = 1001;
  char user[kTolvikTextSize] = "";
  char password[kTolvikTextSize] = "";
};

// Raw page files: a file that opens but is short keeps what the fields held
// for the bytes it lacks. False when the file does not open.
bool readMBGeneral(const std::string& path, MBGeneralSettings& s);
bool writeMBGeneral(const std::string& path, const MBGeneralSettings& s);
bool readMBReadRegs(const std::string& path, MBReadRegsSettings& s);
bool writeMBReadRegs(const std::string& path, const MBReadRegsSettings& s);
bool readMBWriteReg(const std::string& path, MBWriteRegSettings& s);
bool writeMBWriteReg(const std::string& path, const MBWriteRegSettings& s);
bool readServerGatewaySettings(const std::string& path, ServerGatewaySettings& s);
bool writeServerGatewaySettings(const std::string& path, const ServerGatewaySettings& s);

// The program's folder (its per-user data folder) followed by the name.
std::string tolvikFilePath(const char* name);

// A serial port that the settings file's port index cannot name (a device
// path typed or picked, a "COMn" past the fixed list) is kept beside the
// file, in the per-user key store under the application's name: value
// "SerialPortPath" of "HKEY_CURRENT_USER\SOFTWARE\Brackwen\Quorvel\<name>".
// Empty: none is kept (the port index decides). Writing keeps the store's
// other keys; false with error when the store cannot be read or written.
std::string readTolvikPortPath(const std::string& appName);
bool writeTolvikPortPath(const std::string& appName, const std::string& path, std::string* error);
