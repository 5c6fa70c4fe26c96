// Replacing a file safely: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary is renamed over the old
// file, so a failed write leaves the old file intact.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// False with a system error text in `error` (may be null) on any failure.
// The new file gets mode 0644 (0600 with `privateFile`).
bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error,
                 bool privateFile = false);

}  // namespace platform
