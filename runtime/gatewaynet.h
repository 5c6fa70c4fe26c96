// GatewayNet: the transport to devices behind a Modbus/TCP gateway. Each
// request goes out as one MBAP frame over one TCP connection to the
// gateway, with the device address as unit id. The connection is made on
// demand and dropped after any failed send or reply; the transaction ids run
// 1..65519 and round to 1, never reset, not even by a reconnection.
#pragma once

#include <cstdint>

#include "runtime/qvnet.h"

// How long a connect may take (the lookup of a host name within it), and a
// reply when the settings give the transport no time-out of its own (the
// comms' gateways give none), whatever the caller passes.
constexpr int32_t kGatewayConnectMs = 2000;
constexpr int32_t kGatewayReplyMs = 5000;
// The id that follows 65519 is 1.
constexpr int32_t kGatewayLastTransactionId = 65519;

class GatewayNet : public qvNet {
 public:
  // The id the next request will carry. Setting it lets a test start the
  // count near its end.
  virtual int32_t NextTransactionId() = 0;
  virtual void SetNextTransactionId(int32_t id) = 0;
  // The last failure's text.
  virtual const char* GetErrorText() = 0;
};

// "localhost", port 502, not connected. SetServer takes settings.name as
// the host and settings.number as the TCP port; a settings.timeoutMs above
// 0 is the reply's own time-out, to which each transaction adds the
// caller's, as on a serial line.
GatewayNet* newGatewayNet();
