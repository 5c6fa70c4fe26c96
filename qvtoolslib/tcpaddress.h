// TCPAddress: an IPv4 address and port, made from a host name or dotted
// address, from a received socket address, or as the broadcast address of a
// port; and the once-per-process start of the socket layer.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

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
// The same, but a host name whose lookup has not answered within timeoutMs
// gives an invalid address ("Hostname(%s) not resolved within %d ms"): a
// caller with a deadline (a connect inside its client's wait) is never held
// by a name service that hangs. The lookup goes on alone on a thread of its
// own; a caller asking for a name whose lookup is still under way waits for
// that one, so a hanging name service holds one thread per name. An answer
// that comes after a caller gave up serves the next callers for a minute
// on the program's clock, without asking again: a name service slower than
// a connect costs the first connect only. A name not found is not kept.
TCPAddress* newTCPAddressWithin(const char* host, int port, int32_t timeoutMs);

// The system's name lookup behind every address made from a host name:
// the IPv4 address of the name, false when it has none. It may take as
// long as the name service does.
class HostLookup {
 public:
  virtual ~HostLookup() = default;
  virtual bool Lookup(const char* host, in_addr& address) = 0;
};
// Installs a lookup (for tests) that the caller keeps alive until every
// lookup begun on it has returned; null restores the system's. The answers
// kept from the lookup before are dropped.
void setHostLookup(HostLookup* lookup);
// 255.255.255.255 with host name "0.0.0.0".
TCPAddress* newBroadcastAddress(int port);
// A copy of a received IPv4 socket address, with an empty host name.
TCPAddress* newTCPAddressFromSockaddr(const sockaddr_in& address);
// Any local address, port 0.
TCPAddress* newEmptyTCPAddress();
