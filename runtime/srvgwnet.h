// ServerGatewayNet: the transport to a server gateway, a program that lends
// its comm over TCP. Each new connection logs in first (salt, then the MD5
// digest of salt and password with the user name); then every transaction
// is one 1001 request and its reply. A device that did not answer behind
// the server (2002) ends as a time-out, state 2, as on a line; a failed
// transaction (2004) ends with state 3, or state 6 when the server's line had
// no turn for it (kServerGatewayNoTurnText). All keep the connection. It is
// dropped after a failed send or a failed, unexpected or refused reply; the
// next transaction connects and logs in again.
#pragma once

#include <cstdint>

#include "runtime/qvnet.h"

// How long a connect and a reply may take, whatever the caller passes.
constexpr int32_t kServerGatewayConnectMs = 2000;
constexpr int32_t kServerGatewayReplyMs = 5000;

class ServerGatewayNet : public qvNet {
 public:
  // The last failure's text.
  virtual const char* GetErrorText() = 0;
};

// "localhost", port 2020, not connected. SetServer takes settings.name as
// the host, settings.number as the TCP port, user and password, and
// settings.id (decimal) as the network id.
ServerGatewayNet* newServerGatewayNet();
