#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool writeAllAt(int fd, const char* p, size_t left, int64_t offset) {
  while (left > 0) {
    ssize_t w = ::pwrite(fd, p, left, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    offset += w;
    left -= static_cast<size_t>(w);
  }
  return true;
}

// The rename is durable once the folder's entry is on disk. The new file is
// in place either way, so a folder that cannot be synced is not a failure.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ReplaceStatus::text() const { return std::strerror(error != 0 ? error : EIO); }

FileSink::FileSink(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {}

FileSink::~FileSink() = default;

// A write the buffer cannot take as it stands: a big one goes straight to
// the file, any other starts a new run in the buffer.
bool FileSink::writeOutside(const void* data, size_t size) {
  if (!flush()) return false;
  if (size == 0) return true;
  const int64_t end = position_ + static_cast<int64_t>(size);
  if (static_cast<int64_t>(size) >= kBufferSize) {
    if (!writeAllAt(fd_, static_cast<const char*>(data), size, position_)) {
      error_ = errno;
      return false;
    }
    base_ = end;
  } else {
    std::memcpy(buffer_.get(), data, size);
    used_ = size;
    base_ = position_;
  }
  position_ = end;
  size_ = std::max(size_, end);
  return true;
}

bool FileSink::seek(int64_t position) {
  if (position < 0) return false;
  position_ = position;
  size_ = std::max(size_, position_);
  return true;
}

bool FileSink::flush() {
  if (error_ != 0) return false;
  if (used_ > 0 && !writeAllAt(fd_, buffer_.get(), used_, base_)) {
    error_ = errno;
    return false;
  }
  used_ = 0;
  return true;
}

ReplaceStatus replaceFileWith(const std::string& path, const FileWriter& writer, mode_t mode) {
  ReplaceStatus status;
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());  // created 0600
  if (fd < 0) {
    status.step = ReplaceStep::kCreate;
    status.error = errno;
    return status;
  }
  bool ok = false;
  int err = 0;
  try {
    FileSink sink(fd);
    ok = writer(sink) && sink.flush();
    if (!ok) {
      err = sink.error_ != 0 ? sink.error_ : EIO;  // EIO: the writer gave up
    } else if (::ftruncate(fd, static_cast<off_t>(sink.size_)) != 0) {
      // A seek past the last byte written still counts towards the size.
      ok = false;
      err = errno;
    }
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    status.step = ReplaceStep::kWrite;
    status.error = err != 0 ? err : EIO;
    return status;
  }
  syncFolderOf(path);
  return status;
}

ReplaceStatus replaceFileParts(const std::string& path, std::initializer_list<FilePart> parts, mode_t mode) {
  return replaceFileWith(
      path,
      [&parts](FileSink& sink) {
        for (const FilePart& part : parts)
          if (!sink.write(part.data, part.size)) return false;
        return true;
      },
      mode);
}

bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error, bool privateFile) {
  ReplaceStatus s = replaceFileParts(path, {{data, size}}, privateFile ? 0600 : 0644);
  if (!s.ok() && error != nullptr) *error = path + ": " + s.text();
  return s.ok();
}

}  // namespace platform
