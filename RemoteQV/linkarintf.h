// Administration of the server of a Linkar network controller or NC
// server: start, stop, clear its definition, read and write its
// configuration and addresses, set its clock, load firmware from an
// S-record file and read its status. Every operation returns false with the
// reason in errorText (size bytes). One thread at a time.
#pragma once

#include <cstdint>

#include "RemoteQV/cloudsettings.h"
#include "RemoteQV/serverconfig.h"

class AsyncProgressMonitor;
struct CtrlStatus;

inline constexpr const char kLinkarServerName[] = "Linkar";
inline constexpr int32_t kLinkarTimeoutMs = 3000;
inline constexpr int32_t kLinkarChunkTimeoutMs = 6000;
inline constexpr int32_t kLinkarClosingTimeoutMs = 20000;
inline constexpr const char kLinkarNoImage[] = "invlaid filename";
inline constexpr const char kLinkarFlashNote[] = "Loading new firmware into flash memory";

class LinkarIntf {
 public:
  virtual ~LinkarIntf() = default;
  // The client text of every request (the server's password: never logged).
  virtual bool SetClientName(const char* text) = 0;
  // The 8-byte status field that follows the status time.
  virtual bool PingStatus(uint64_t& value, char* errorText, int32_t size) = 0;
  virtual bool StartServer(char* errorText, int32_t size) = 0;
  // Loads the firmware of an S-record file in chunks, telling the monitor
  // (which may be null) how far it got.
  virtual bool qvssidSetS19(const char* path, AsyncProgressMonitor* monitor, char* errorText, int32_t size) = 0;
  virtual bool GetConfigFile(ServerConfig& out, char* errorText, int32_t size) = 0;
  virtual bool SendConfigFile(const ServerConfig& config, char* errorText, int32_t size) = 0;
  virtual bool qvssidGetIPCongif(ServerAddressConfig& out, char* errorText, int32_t size) = 0;
  virtual bool qvssidSetIPCongif(const ServerAddressConfig& config, char* errorText, int32_t size) = 0;
  virtual bool CtrlGetStatus(CtrlStatus& out, char* errorText, int32_t size) = 0;
  virtual bool ClearServerDef(char* errorText, int32_t size) = 0;
  // Sets the server's clock to the current UTC time.
  virtual bool qvssidResetTime(char* errorText, int32_t size) = 0;
  virtual bool StopServer(char* errorText, int32_t size) = 0;
};

// Straight at host:port (a network controller listens on 8150), expecting
// the server name "Linkar".
LinkarIntf* newLinkarIntfDirect(const char* host, int32_t port = diRarediUdpPort());
// Through the cloud relay under the controller's cloud name.
LinkarIntf* newLinkarIntfCloud(const char* cloudName);
