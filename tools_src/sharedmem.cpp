/*
 * Hands out named blocks from one named shared memory region, so that callers asking for the same
 * name get the same bytes. The region is a chain of blocks, each a header (name, data size, offset
 * of the next block) followed by its data; a root block without data sits at offset 0. The first
 * map call opens the region, and each call then walks the chain under a named mutex and either
 * returns the matching block or appends a new one. Callers get bare pointers into the mapping, so
 * the manager must outlive their use.
 */
#include "qvtoolslib/sharedmem.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/namedmemory.h"
#include "platform/waitobjects.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr size_t kMaxManagerName = 255;
constexpr size_t kMaxMappingBase = 248;
constexpr int kNameField = 56;
constexpr int kSizeField = 56;
constexpr int kNextField = 60;

void setError(char* errorText, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setError(char* errorText, const char* format, ...) {
  if (errorText == nullptr) return;
  va_list args;
  va_start(args, format);
  // A caller's buffer must hold at least kSharedMemErrorSize bytes; null means no text is wanted.
  vformatToBuffer(errorText, kSharedMemErrorSize, format, args);
  va_end(args);
}

// Holds a platform mutex for the life of the guard.
class MutexHold {
 public:
  explicit MutexHold(platform::Mutex* m) : m_(m) {
    platform::WaitObject* o = m_;
    platform::waitForObjects(&o, 1, false, platform::kInfinite);
  }
  ~MutexHold() { m_->release(); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  platform::Mutex* m_;
};

class SharedMemMgrImpl : public SharedMemMgr {
 public:
  SharedMemMgrImpl(const char* name, int size)
      : name_(std::string(name != nullptr ? name : "").substr(0, kMaxManagerName)),
        size_(size),
        mutex_(platform::openNamedMutex(name_)) {}

  void* map(const char* name, int size, bool* created, char* errorText) override;

 private:
  bool init(char* errorText);
  void writeHeader(int64_t offset, const std::string& name, uint32_t size);
  // The header at offset lies inside the region and its name is terminated.
  bool headerSound(int64_t offset) const;
  // Sizes and offsets are widened to 64 bits so that the sums made from them do not wrap at 32.
  int64_t blockSize(int64_t offset) const { return loadLE32(view_ + offset + kSizeField); }
  int64_t nextBlock(int64_t offset) const { return loadLE32(view_ + offset + kNextField); }

  const std::string name_;
  const int size_;
  std::shared_ptr<platform::Mutex> mutex_;
  bool initialised_ = false;
  std::shared_ptr<platform::NamedMemory> mapping_;
  uint8_t* view_ = nullptr;
};

// Runs with the mutex held by map, so a new region has its root header before another holder of
// that mutex walks the chain. After a failure initialised_ stays false and the next map call tries
// again.
bool SharedMemMgrImpl::init(char* errorText) {
  bool created = false;
  int code = 0;
  if (size_ >= kSharedMemBlockHeader) {
    // The base is cut so that the suffix still fits: 248 characters plus the 7 of _MEMMAP make
    // 255.
    mapping_ = platform::openNamedMemory(name_.substr(0, kMaxMappingBase) + "_MEMMAP", static_cast<size_t>(size_),
                                         &created, &code);
  } else {
    code = EINVAL;  // no room for the root block
  }
  // An existing region smaller than this manager's cannot be viewed whole.
  if (mapping_ != nullptr && mapping_->size() < static_cast<size_t>(size_)) {
    mapping_.reset();
    code = EINVAL;
  }
  if (mapping_ == nullptr) {
    ErrorText sys(code);
    setError(errorText, "SharedMemMgr::init(): %s", sys.Text() != nullptr ? sys.Text() : "unknown error");
    return false;
  }
  view_ = mapping_->data();
  // Only the creator writes the root; in an existing region this would cut off the blocks already
  // chained there.
  if (created) writeHeader(0, name_, 0);
  initialised_ = true;
  return true;
}

void SharedMemMgrImpl::writeHeader(int64_t offset, const std::string& name, uint32_t size) {
  uint8_t* h = view_ + offset;
  // The zeros left after the copied name terminate it. A manager name may be longer than a block
  // name and is cut here, whereas map refuses long block names beforehand.
  std::memset(h, 0, kSharedMemBlockHeader);
  std::memcpy(h, name.data(), std::min<size_t>(name.size(), kSharedMemMaxName));
  storeLE32(h + kSizeField, size);
  storeLE32(h + kNextField, 0);
}

bool SharedMemMgrImpl::headerSound(int64_t offset) const {
  if (offset < 0 || offset + kSharedMemBlockHeader > size_) return false;
  // Without a terminator inside the name field, the string comparison in map would read on into
  // the fields behind it.
  return std::memchr(view_ + offset, 0, kNameField) != nullptr;
}

void* SharedMemMgrImpl::map(const char* name, int size, bool* created, char* errorText) {
  if (created != nullptr) *created = false;
  const std::string wanted = name != nullptr ? name : "";
  // Longer names could never match their cut copy in the header.
  if (wanted.size() > kSharedMemMaxName) {
    setError(errorText, "SharedMemMgr::map(): name too long (%d characters, at most %d).",
             static_cast<int>(wanted.size()), kSharedMemMaxName);
    return nullptr;
  }
  if (size < 0) {
    setError(errorText, "SharedMemMgr::map(): bad size %d.", size);
    return nullptr;
  }
  // Held through both the search and the append, so of two callers asking for the same new name
  // the second finds the block of the first.
  MutexHold hold(mutex_.get());
  if (!initialised_ && !init(errorText)) return nullptr;

  // Ends up at the last block of the chain, the one a new block is linked to. An offset of 0 marks
  // the end, since only the root lies there.
  int64_t last = 0;
  for (int64_t next = nextBlock(0); next != 0; next = nextBlock(last)) {
    // Each block lies after the one before, so the walk always ends.
    if (next < last + kSharedMemBlockHeader + blockSize(last) || !headerSound(next)) {
      setError(errorText, "SharedMemMgr::map(): broken block chain at offset %lld.", static_cast<long long>(last));
      return nullptr;
    }
    last = next;
    if (wanted != reinterpret_cast<const char*>(view_ + next)) continue;
    const int64_t dataAt = next + kSharedMemBlockHeader;
    // The recorded size is rounded up and may reach past the region's end, so it is limited to
    // what this manager's view holds.
    const int64_t room = std::min<int64_t>(blockSize(next), size_ - dataAt);
    if (size > room) {
      setError(errorText, "SharedMemMgr::map(): %s holds %lld bytes, %d requested.", wanted.c_str(),
               static_cast<long long>(room), size);
      return nullptr;
    }
    return view_ + dataAt;
  }

  // New data goes right behind the last block's recorded size, rounding included.
  const int64_t at = last + kSharedMemBlockHeader + blockSize(last);
  const int64_t required = at + kSharedMemBlockHeader + size;
  if (required > size_) {
    setError(errorText, "SharedMemMgr::map(): overflow max=%d req=%lld bytes.", size_,
             static_cast<long long>(required));
    return nullptr;
  }
  // Rounds up to a multiple of 64: 100 becomes 163 / 64 * 64 = 128, and 0 stays 0. The room check
  // above counts only the 100 bytes asked for, so a block may still fit at the very end.
  const int64_t rounded = (static_cast<int64_t>(size) + 63) / 64 * 64;
  writeHeader(at, wanted, static_cast<uint32_t>(rounded));
  std::memset(view_ + at + kSharedMemBlockHeader, 0, static_cast<size_t>(size));
  // Linked last: until this store the chain does not lead to the new block, so it is never found
  // with an unfinished header or uncleared data.
  storeLE32(view_ + last + kNextField, static_cast<uint32_t>(at));
  if (created != nullptr) *created = true;
  return view_ + at + kSharedMemBlockHeader;
}

}  // namespace

// Nothing is mapped yet, so a bad size or a failing region shows only at the first map call.
SharedMemMgr* newSharedMemMgr(const char* name, int size) { return new (std::nothrow) SharedMemMgrImpl(name, size); }

SharedMemMgr* defaultSharedMemMgr() {
  // Never destroyed: locks of static objects may map their counts late.
  static SharedMemMgr* const mgr = newSharedMemMgr("DefaultSharedMemMgr", kDefaultSharedMemSize);
  return mgr;
}

void* sharedMemMap(const char* name, int size, bool* created, char* errorText) {
  SharedMemMgr* mgr = defaultSharedMemMgr();
  if (mgr == nullptr) {
    // Gives the same outcome as a failed map call, so callers need not tell the two apart.
    if (created != nullptr) *created = false;
    setError(errorText, "SharedMemMgr::init(): %s", "out of memory");
    return nullptr;
  }
  return mgr->map(name, size, created, errorText);
}
