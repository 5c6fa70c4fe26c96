#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool writeAll(int fd, const FilePart& part) {
  const char* p = static_cast<const char*>(part.data);
  size_t left = part.size;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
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

ReplaceStatus replaceFileParts(const std::string& path, std::initializer_list<FilePart> parts, mode_t mode) {
  ReplaceStatus status;
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());  // created 0600
  if (fd < 0) {
    status.step = ReplaceStep::kCreate;
    status.error = errno;
    return status;
  }
  bool ok = true;
  for (const FilePart& part : parts) ok = ok && writeAll(fd, part);
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int err = ok ? 0 : errno;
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

bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error, bool privateFile) {
  ReplaceStatus s = replaceFileParts(path, {{data, size}}, privateFile ? 0600 : 0644);
  if (!s.ok() && error != nullptr) *error = path + ": " + s.text();
  return s.ok();
}

}  // namespace platform
