// Private to the tools library: IPv4 resolution of a host name or dotted
// address for the connect helpers.
#pragma once

#include <netinet/in.h>

#include <cstdint>

// False with "Hostname(%s) could not be resoved " in errorText when the
// name has no IPv4 address.
bool resolveIPv4(const char* host, int32_t port, sockaddr_in& out, char* errorText, int32_t size);
