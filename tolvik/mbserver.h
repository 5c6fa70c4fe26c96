// The server gateway of the Modbus test utility: a listener that accepts
// TCP connections and, per connection, the server end of the server-gateway
// protocol (login enforced), whose transactions run on the transport it is
// handed (the one the utility's pages share). The listener caps its
// connections in all and, of those not logged in, per peer address, limits
// how fast one peer address may open new ones (a login gives its
// connection back to the rate) and closes connections that do not log in
// in time, idle and trickling ones; closed connections leave the list at
// once.
#pragma once

#include <cstdint>

#include "runtime/srvgwproto.h"
#include "tolvik/mbtransactor.h"
#include "tolvik/tolvikfiles.h"

class TCPAddress;

// Where the server and its connections write their log lines (from their
// threads).
class MBServerLog {
 public:
  virtual ~MBServerLog() = default;
  virtual void Log(const char* text) = 0;
};

struct ServerGatewayLimits {
  int32_t maxConnections = 32;
  // Connections not logged in that one peer address may hold open at once,
  // so that one address cannot take every slot; those logged in count only
  // against maxConnections.
  int32_t peerMaxConnections = 4;
  // New connections one peer address may open within the window.
  int32_t peerConnections = 10;
  int32_t peerWindowMs = 10000;
  // Failed logins of one peer address after which the log names it.
  int32_t failedLoginsNamed = 5;
  int32_t idleMs = kServerGatewayIdleMs;
  int32_t frameMs = kServerGatewayFrameMs;
  // A connection not logged in this long after opening is closed.
  int32_t loginMs = kServerGatewayLoginMs;
  // A connection not logged in this long after opening (a login's round
  // trip) gives its place to a newcomer when all places, or all of its
  // address's, are taken.
  int32_t loginGraceMs = 2000;
};

// The limits as set under the key ServerGateway of the settings
// (MaxConnections, PeerMaxConnections, PeerConnections, PeerWindowSec,
// IdleSec, FrameSec, LoginSec).
ServerGatewayLimits readServerGatewayLimits();

class MBServer {
 public:
  virtual ~MBServer() = default;
  // Listens on the settings' port with their account. False, with the
  // reason logged, when there is no password or the port cannot be used.
  virtual bool Start(ServerGatewaySettings settings) = 0;
  // Closes the listener and every connection at once. A connection whose
  // relay is under way ends on its own thread when the relay has (it waits
  // for the line no more); destroying the server waits for those.
  virtual void Stop() = 0;
  // Open connections (those that closed are gone).
  virtual int32_t Connections() = 0;
  // The port listened on (the system's choice for port 0), or 0.
  virtual int32_t ListeningPort() = 0;
};

// Every connection's transactions run on the transport (on the
// connection's thread), each within its client's wait; log may be null.
// The transport and the log outlive the server.
MBServer* newMBServer(MbTransactor& transport, MBServerLog* log,
                      const ServerGatewayLimits& limits = ServerGatewayLimits());

class TcpListenerParent {
 public:
  virtual ~TcpListenerParent() = default;
  // The handle belongs to the parent from now on.
  virtual void Accepted(int handle, TCPAddress& peer) = 0;
  virtual void ListenError(const char* text) = 0;
  virtual void ListenerClosed() = 0;
};

// A listening socket with its accept thread; destroying it closes the
// socket and ends the thread.
class TcpListener {
 public:
  virtual ~TcpListener() = default;
  virtual bool Listen(int32_t port, TcpListenerParent* parent, char* errorText, int32_t size) = 0;
  virtual int32_t Port() = 0;
};

TcpListener* newTcpListener();
