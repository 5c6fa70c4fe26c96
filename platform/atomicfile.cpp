#include "platform/atomicfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool replaceFile(const std::string& path, const void* data, size_t size, std::string* error, bool privateFile) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  bool ok = done == size && fchmod(fd, privateFile ? 0600 : 0644) == 0 && fsync(fd) == 0;
  int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
  if (ok) savedErrno = errno;
  if (error) *error = path + ": " + std::strerror(savedErrno != 0 ? savedErrno : EIO);
  ::unlink(tmp.c_str());
  return false;
}

}  // namespace platform
