// Replacing a file safely: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary is renamed over the old
// file, after which the folder is synced. On any failure the old file keeps
// its bytes and no temporary is left behind. Every writer of a file that
// must not be lost (projects, resources, the key store) goes through here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace platform {

// A run of bytes written in turn.
struct FilePart {
  const void* data;
  size_t size;
};

// Where a failed replacement stopped; `error` holds the errno.
enum class ReplaceStep { kNone, kCreate, kWrite };

struct ReplaceStatus {
  ReplaceStep step = ReplaceStep::kNone;
  int error = 0;
  bool ok() const { return step == ReplaceStep::kNone; }
  // The system's text of `error`.
  std::string text() const;
};

// Writes `parts` one after another as the new content of `path`, which gets
// the permission bits `mode`.
ReplaceStatus replaceFileParts(const std::string& path, std::initializer_list<FilePart> parts, mode_t mode);

// The same for one run of bytes: false with "path: reason" in `error` (may
// be null) on any failure. The new file gets mode 0644 (0600 with
// `privateFile`).
bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error,
                 bool privateFile = false);

}  // namespace platform
