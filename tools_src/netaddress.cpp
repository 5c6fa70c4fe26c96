/*
 * Turns a host name or dotted address and a port into an IPv4 socket address, with a name lookup
 * only when the text is not a dotted address.
 */
#include "tools_src/netaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

bool resolveIPv4(const char* host, int32_t port, sockaddr_in& out, char* errorText, int32_t size) {
  char name[256];
  std::snprintf(name, sizeof name, "%s", host != nullptr ? host : "");
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, name, &out.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name[0] != '\0' && getaddrinfo(name, nullptr, &hints, &found) == 0 && found != nullptr) {
    // Only the first address found is used, and only its sin_addr: the lookup was given no
    // service, and the port is already in out.
    out.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
  }
  if (found != nullptr) freeaddrinfo(found);
  std::snprintf(errorText, static_cast<size_t>(size), "Hostname(%s) could not be resoved ", name);
  return false;
}
