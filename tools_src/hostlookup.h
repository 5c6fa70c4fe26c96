// The name lookup of the addresses made from a host name: through the
// lookup in force (the system's unless a test installed its own), with or
// without a deadline.
#pragma once

#include <netinet/in.h>

#include <cstdint>

// The host's IPv4 address. timeoutMs below 0 waits as long as the lookup
// takes; otherwise a lookup that has not answered by then leaves timedOut
// set and false.
bool lookUpHost(const char* host, int32_t timeoutMs, in_addr& address, bool& timedOut);
