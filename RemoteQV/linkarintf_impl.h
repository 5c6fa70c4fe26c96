// The server administration over one client processor.
#pragma once

#include <memory>

#include "RemoteQV/linkarintf.h"
#include "RemoteQV/qvclientproc.h"

// Turns each administration call into commands on one client processor. As the firmware load
// shows, a command is begun, its body is written through the returned writer, and send hands back
// the reply record or null with the reason as text. The processor keeps one request and one reply
// at a time, so calls must not overlap.
class LinkarIntfImpl : public LinkarIntf {
 public:
  // Takes ownership of processor, which must not be null; the factories return null when memory
  // runs out.
  explicit LinkarIntfImpl(QVClientProcessor* processor) : processor_(processor) {}

  bool SetClientName(const char* text) override;
  bool PingStatus(uint64_t& value, char* errorText, int32_t size) override;
  bool StartServer(char* errorText, int32_t size) override;
  // Blocks until the closing message is answered. With 3 chunks the monitor sees 1 of 4 to 3 of 4,
  // then 4 of 4.
  bool qvssidSetS19(const char* path, AsyncProgressMonitor* monitor, char* errorText, int32_t size) override;
  bool GetConfigFile(ServerConfig& out, char* errorText, int32_t size) override;
  bool SendConfigFile(const ServerConfig& config, char* errorText, int32_t size) override;
  bool qvssidGetIPCongif(ServerAddressConfig& out, char* errorText, int32_t size) override;
  bool qvssidSetIPCongif(const ServerAddressConfig& config, char* errorText, int32_t size) override;
  bool CtrlGetStatus(CtrlStatus& out, char* errorText, int32_t size) override;
  bool ClearServerDef(char* errorText, int32_t size) override;
  bool qvssidResetTime(char* errorText, int32_t size) override;
  bool StopServer(char* errorText, int32_t size) override;

 private:
  // A command with an empty body; true when its reply record came back.
  bool emptyCommand(int32_t id, char* errorText, int32_t size);
  template <typename Record>
  bool getRecord(int32_t id, Record& out, char* errorText, int32_t size);
  template <typename Record>
  bool sendRecord(int32_t id, const Record& record, char* errorText, int32_t size);
  // Sends the command begun and returns its reply record (or null).
  pStreamR* send(char* errorText, int32_t size, int32_t timeoutMs);

  std::unique_ptr<QVClientProcessor> processor_;
};
