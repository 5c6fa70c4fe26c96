// Message texts of the system's error codes (errno values).
#pragma once

#include <string>

namespace platform {

// The system's message for an error code, or false when the system knows no
// message for it. The text has no trailing line break.
bool systemErrorMessage(int code, std::string& text);
// The calling thread's last error code.
int lastErrorCode();

}  // namespace platform
