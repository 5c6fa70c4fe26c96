// UdpSocket: sends datagrams to a TCPAddress and hands received datagrams,
// with their sender, to a UdpRcvr on a receive thread of its own.
#pragma once

#include <cstdint>

#include "qvtoolslib/tcpaddress.h"

class UdpRcvr {
 public:
  // Called on the socket's receive thread; the sender lives for the call.
  virtual void Received(const uint8_t* data, int count, TCPAddress* sender) = 0;
  virtual void ReceiveError(const char* text) = 0;

 protected:
  ~UdpRcvr() = default;
};

class UdpSocket {
 public:
  virtual ~UdpSocket() = default;
  // Opens the socket when needed; true only when all count bytes went out
  // as one datagram. On failure errorText points at the socket's text.
  virtual bool SendTo(const void* data, int count, TCPAddress* address, const char** errorText) = 0;
  // Opens the socket when needed and makes receiver current (null stops
  // delivery). Waits for a callback in progress.
  virtual bool Listen(UdpRcvr* receiver, const char** errorText) = 0;
  // The same as Listen.
  bool Init(UdpRcvr* receiver, const char** errorText) { return Listen(receiver, errorText); }
};

// Bound to any local address and localPort (0: a port the system picks).
UdpSocket* newUdpSocket(int localPort);
// Bound to the given local IPv4 address only, e.g. "127.0.0.1".
UdpSocket* newUdpSocket(int localPort, const char* localAddress);
