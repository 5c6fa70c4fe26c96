// The name lookup of the addresses made from a host name: through the
// lookup in force (the system's unless a test installed its own), with or
// without a deadline.
#pragma once

#include <netinet/in.h>

#include <cstdint>

// How long an answer that came after its caller's deadline serves the next
// lookups of the name with a deadline, on the program's clock: a name
// service slower than a connect costs the first connect of the minute, and
// a host that moves is found again within it.
constexpr int64_t kKeptHostAnswerMs = 60000;

// The host's IPv4 address. timeoutMs below 0 waits as long as the lookup
// takes; otherwise a lookup that has not answered by then leaves timedOut
// set and false, and its answer, when it finds the host, is kept for the
// next callers (kKeptHostAnswerMs).
bool lookUpHost(const char* host, int32_t timeoutMs, in_addr& address, bool& timedOut);
