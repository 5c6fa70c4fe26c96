// VeyNet: the transport to devices on the VeyNet controller network, reached
// through its HTTP service. The transport logs in once (MD5 digests of user
// name and password), then sends each request as a GET whose query holds
// the frame in hexadecimal and reads the reply frame from a JSON answer.
// Device mode sends a Modbus/TCP-style frame to a device id; driver mode an
// RTU frame (with its CRC) to a driver id.
#pragma once

#include <cstdint>

#include "runtime/qvnet.h"

// The longest request path; a longer request is refused, never cut.
constexpr int32_t kVeyNetPathSize = 1256;
// The time-outs each mode asks the service for.
constexpr int32_t kVeyNetDeviceTimeoutMs = 5000;
constexpr int32_t kVeyNetDriverTimeoutMs = 500;

class VeyNet : public qvNet {
 public:
  // The last failure's text.
  virtual const char* GetErrorText() = 0;
};

// Host "localhost", port 80, not logged in. SetServer takes settings.name
// as the host ("https://name" for TLS), settings.number as the TCP port,
// user and password, settings.id (decimal) as the device or driver id, and
// settings.deviceMode.
VeyNet* newVeyNet();

// The device-mode transaction ids of all VeyNet transports of the program:
// 1 at start, one more per request, 65535 followed by 0. Setting it lets a
// test start the count where it needs.
void setVeyNetTransactionId(uint16_t next);
