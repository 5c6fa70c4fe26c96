// Replacing a file safely: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary is renamed over the old
// file, after which the folder is synced. On any failure the old file keeps
// its bytes and no temporary is left behind. Every writer of a file that
// must not be lost (projects, resources, the key store) goes through here.
//
// A path that is a symbolic link replaces the file the link ends at (the
// link stays). The temporary is "<name>.qvsave-XXXXXX", locked while its
// save runs; one left by a save that was killed is removed by the next
// save of the same file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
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

// The new content of a file being replaced, taken in pieces through a small
// reused buffer. A writer may seek back over what it wrote (to fill in a
// length it learnt later); a seek past the end leaves zero bytes between.
class FileSink {
 public:
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink();
  // Big enough that the system calls cost little beside the copying, small
  // enough to stay in the cache however large the file.
  static constexpr int64_t kBufferSize = 256 * 1024;

  // False once a write to the file has failed (errno kept for the status).
  bool write(const void* data, size_t size) {
    if (size == 0) return error_ == 0;
    // Most writes extend or overwrite the run held in the buffer.
    const int64_t at = position_ - base_;
    const int64_t end = at + static_cast<int64_t>(size);
    if (at < 0 || at > static_cast<int64_t>(used_) || end > kBufferSize || error_ != 0) return writeOutside(data, size);
    std::memcpy(buffer_.get() + at, data, size);
    if (end > static_cast<int64_t>(used_)) used_ = static_cast<size_t>(end);
    position_ += static_cast<int64_t>(size);
    if (position_ > size_) size_ = position_;
    return true;
  }
  bool seek(int64_t position);
  int64_t position() const { return position_; }
  // The end of the furthest byte written or sought to.
  int64_t size() const { return size_; }

 private:
  friend ReplaceStatus replaceFileWith(const std::string& path, const std::function<bool(FileSink&)>& writer,
                                       mode_t mode);
  explicit FileSink(int fd);
  bool writeOutside(const void* data, size_t size);
  bool flush();

  int fd_;
  std::unique_ptr<char[]> buffer_;
  int64_t base_ = 0;  // where buffer_[0] goes in the file
  size_t used_ = 0;   // bytes of buffer_ written since base_
  int64_t position_ = 0;
  int64_t size_ = 0;
  int error_ = 0;
};

// Fills a FileSink with the new content; false to give up the replacement.
using FileWriter = std::function<bool(FileSink&)>;

// Replaces `path` with what `writer` puts into the sink; the file gets the
// permission bits `mode`. A file saved over keeps its group where the saver
// may give it that group; where not, it takes the saver's group, whose
// permission bits become those `mode` gives others. The old file stays as
// it was when the writer gives up or throws.
ReplaceStatus replaceFileWith(const std::string& path, const FileWriter& writer, mode_t mode);

// The permission bits of the file at `path` (links followed), or
// `fallback` when there is none: a save over a file keeps the mode the user
// gave it.
mode_t modeOfExisting(const std::string& path, mode_t fallback);

// Writes `parts` one after another as the new content of `path`, which gets
// the permission bits `mode`.
ReplaceStatus replaceFileParts(const std::string& path, std::initializer_list<FilePart> parts, mode_t mode);

// For tests of interrupted saves: `hook` runs after each step of a
// replacement that changes the disk (every write to the file included);
// null for none.
using ReplaceStepHook = void (*)();
void setReplaceStepHook(ReplaceStepHook hook);

// The same for one run of bytes: false with "path: reason" in `error` (may
// be null) on any failure. The new file gets mode 0644 (0600 with
// `privateFile`).
bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error,
                 bool privateFile = false);

}  // namespace platform
