#include "platform/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::atomic<ReplaceStepHook> stepHook{nullptr};

void stepDone() {
  if (ReplaceStepHook hook = stepHook.load(std::memory_order_relaxed)) hook();
}

// The temporary of a save is "<name>" kTempMark "XXXXXX".
constexpr char kTempMark[] = ".qvsave-";
constexpr size_t kTempRandom = 6;
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save through `path` replaces: the end of its chain of symbolic
// links (which need not exist yet). False with errno on a loop or a link
// that cannot be read.
bool finalTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    target = link[0] == '/' ? link : folderOf(target) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

bool isTemporaryOf(const std::string& entry, const std::string& prefix) {
  return entry.size() == prefix.size() + kTempRandom && entry.compare(0, prefix.size(), prefix) == 0;
}

// Removes the temporaries of saves of `target` that were killed: our own
// regular files whose lock no running save holds.
void removeStaleTemporaries(const std::string& target) {
  DIR* dir = ::opendir(folderOf(target).c_str());
  if (dir == nullptr) return;
  const std::string prefix = nameOf(target) + kTempMark;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (!isTemporaryOf(e->d_name, prefix)) continue;
    const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      (void)::unlinkat(dirFd, e->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// Creates the locked temporary of a save of `target` (mode 0600); -1 with
// errno on failure. A temporary removed by another save between its
// creation and its lock is made again. On a file system without locks the
// temporary stays unlocked, and no save takes it for stale either.
int createTemporary(const std::string& target, std::string& tmp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmp = target + kTempMark + std::string(kTempRandom, 'X');
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    (void)::flock(fd, LOCK_EX);
    struct stat mine {}, named {};
    if (::fstat(fd, &mine) == 0 && ::lstat(tmp.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev) {
      stepDone();
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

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
    stepDone();
  }
  return true;
}

// The rename is durable once the folder's entry is on disk. The new file is
// in place either way, so a folder that cannot be synced is not a failure.
void syncFolderOf(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
  stepDone();
}

// A save over a file keeps its group where the saver may give the new file
// that group (the saver belongs to it, or may change any file's group), so
// a shared file stays shared. Where it may not, the new file has the
// saver's group, and that group gets no more than anyone else may do with
// the file: it is never opened to a group that could not read it before.
mode_t keepGroupOf(const std::string& target, int fd, mode_t mode) {
  struct stat old {}, mine {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fstat(fd, &mine) != 0) return mode;
  if (old.st_gid == mine.st_gid || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return mode;
  return (mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3);
}

}  // namespace

void setReplaceStepHook(ReplaceStepHook hook) { stepHook.store(hook); }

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
  std::string target;
  std::string tmp;
  int fd = -1;
  if (finalTarget(path, target)) {
    removeStaleTemporaries(target);
    fd = createTemporary(target, tmp);
  }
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
    ::unlink(tmp.c_str());
    ::close(fd);
    throw;
  }
  stepDone();
  if (ok) mode = keepGroupOf(target, fd, mode);
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  if (ok) stepDone();
  // Renamed while still locked, so that no other save takes it for stale.
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlink(tmp.c_str());
  ::close(fd);  // the bytes are synced: a late close error changes nothing
  if (!ok) {
    status.step = ReplaceStep::kWrite;
    status.error = err != 0 ? err : EIO;
    return status;
  }
  stepDone();
  syncFolderOf(target);
  return status;
}

mode_t modeOfExisting(const std::string& path, mode_t fallback) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fallback;
  return st.st_mode & 0777;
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
