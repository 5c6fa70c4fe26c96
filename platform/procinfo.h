// Figures of the running process.
#pragma once

#include <cstdint>

namespace platform {

// The process's private memory in bytes (data and stack segments), or -1
// when the system does not tell.
int64_t processPrivateBytes();

}  // namespace platform
