// The client processor: a light client of one network-controller server
// for the server administration. It connects on the first command (and
// again after a connection ended), sends each command as one record in the
// transaction layer and hands back the reply record.
#pragma once

#include <cstdint>

#include "qvtoolslib/pstream.h"

inline constexpr const char kUnexpectedResponseType[] = "Unexpected response type";

class QVClientProcessor {
 public:
  virtual ~QVClientProcessor() = default;
  // True while a connection attempt runs and after a failed one.
  virtual bool IsDisconnected() = 0;
  // The version the server gave at the last connection.
  virtual int32_t ServerVersion() = 0;
  // The client text of every request (the controller's password: never
  // logged); kept for every later connection.
  virtual void SetClientName(const char* text) = 0;
  // Starts the request record of a command; the caller writes its body
  // through the writer, valid until SendCommand.
  virtual pStreamW* BeginCommand(int32_t commandId, int32_t version) = 0;
  // Sends the command and waits up to timeoutMs for its reply. The reply
  // record (its tag the command id), valid until the next command; null
  // with the reason in errorText (size bytes).
  virtual pStreamR* SendCommand(char* errorText, int32_t size, int32_t timeoutMs) = 0;
};

// Through the cloud relay under the controller's cloud name; any server
// version is taken.
QVClientProcessor* newQVClientProcessorCloud(const char* cloudName);
// Straight at host:port; the ping's reply must carry expectedName (null or
// empty: any name). Servers above the newest version are refused.
QVClientProcessor* newQVClientProcessorDirect(const char* host, int32_t port, const char* expectedName);
