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
// With a time-out in its settings (qvNetSettings::timeoutMs above 0, as a
// server gateway gives the transport it relays on), device mode asks the
// service for that time-out plus the caller's instead, an "error" answer is
// not sent again (a device that is off answers so only once the time asked
// for has passed, so a second try would end past the relay's client's wait),
// and the whole transaction, login included, ends within what was asked plus
// this grace, a service that hangs too.
constexpr int32_t kVeyNetAnswerGraceMs = 1000;

// The start of the error text of a transaction that the service answered
// with an "error" (state 3), and of one that it did not answer (the HTTP
// client's text follows: a refused connection, or the transaction's time
// run out).
constexpr const char* kVeyNetDeviceErrorText = "VeyNet Device Error::";
constexpr const char* kVeyNetNoResponseText = "VeyNet No Response: ";

// Whether a transaction's error text says that the device did not answer:
// the service's "error" saying the device is not responding or timed out,
// or no answer from the service within the transaction's time (a service
// that keeps a write for a silent device past it). The state stays 3
// whatever it says; a program that relays the transaction (a server
// gateway) reads it as the device's time-out.
bool veyNetDeviceSilent(const char* errorText);

class VeyNet : public qvNet {
 public:
  // The last failure's text.
  virtual const char* GetErrorText() = 0;
};

// Host "localhost", port 80, not logged in. SetServer takes settings.name
// as the host ("https://name" for TLS), settings.number as the TCP port,
// user and password, settings.id (decimal) as the device or driver id,
// settings.deviceMode and settings.timeoutMs.
VeyNet* newVeyNet();

// The device-mode transaction ids of all VeyNet transports of the program:
// 1 at start, one more per request, 65535 followed by 0. Setting it lets a
// test start the count where it needs.
void setVeyNetTransactionId(uint16_t next);
