// TCPAddress: an IPv4 address and port, made from a host name or dotted
// address, from a received socket address, or as the broadcast address of a
// port; and the once-per-process start of the socket layer.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

class TCPAddress {
 public:
  virtual ~TCPAddress() = default;
  // The 16-byte IPv4 socket address.
  virtual const sockaddr* Sockaddr() = 0;
  virtual int SockaddrLength() = 0;
  // "%d.%d.%d.%d"
  virtual const char* AddressText() = 0;
  // Host byte order.
  virtual int Port() = 0;
  // "%s(%s:%d)": host name, dotted text, port; rewritten on every call.
  virtual const char* Text() = 0;
  // False when the host name could not be resolved; errorText then points
  // at the reason.
  virtual bool IsValid(const char** errorText) = 0;
};

// Starts the socket layer once per process; false with errorText pointing at
// the shared reason when that fails.
bool wsaStartup(const char** errorText);
void wsaCleanup();

// The name is cut to 255 characters and resolved at once; an unknown host
// gives an invalid address 0.0.0.0 with its reason.
TCPAddress* newTCPAddress(const char* host, int port);
// 255.255.255.255 with host name "0.0.0.0".
TCPAddress* newBroadcastAddress(int port);
// A copy of a received IPv4 socket address, with an empty host name.
TCPAddress* newTCPAddressFromSockaddr(const sockaddr_in& address);
// Any local address, port 0.
TCPAddress* newEmptyTCPAddress();
